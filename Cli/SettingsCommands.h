#pragma once

#include <string>
#include <vector>

namespace fv::cli {

// feedVoltaCli settings [--json]: the fields of setting.conf by name, one "key value" line each (or one
// JSON object); the proxy password is never printed. kWrongArguments for arguments it does not take.
int RunSettingsCommand(const std::vector<std::string>& args);

// feedVoltaCli set KEY VALUE (two arguments, counted by the caller): changes one field and writes
// setting.conf as the program saves it.
int RunSetCommand(const std::vector<std::string>& args);

} // namespace fv::cli
