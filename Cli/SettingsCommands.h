#pragma once

#include <string>
#include <vector>

namespace fv::cli {

// feedVoltaCli settings [--json]: the fields of setting.conf by name, one "key value" line each (or one
// JSON object); the proxy password is never printed.
int RunSettingsCommand(const std::vector<std::string>& args);

// feedVoltaCli set KEY VALUE: changes one field and writes setting.conf as the program saves it.
int RunSetCommand(const std::vector<std::string>& args);

} // namespace fv::cli
