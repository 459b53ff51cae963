#pragma once

#include <string>
#include <vector>

namespace fv::cli {

// feedVoltaCli settings [--json]: the fields of setting.conf by name, one "key value" line each (or one
// JSON object); the proxy password is never printed. kWrongArguments for arguments it does not take.
int RunSettingsCommand(const std::vector<std::string>& args);

class CollectedMessages;

// feedVoltaCli set KEY VALUE (two arguments, counted by the caller): changes one field and stores it as the
// window's "Options" does, refusing what the window refuses (automatic update with "Clear all feeds" as
// default mode). custom_sort switches the order as "sort" does; auto_update 1 gives the channels of "Clear
// all feeds" the default mode, and auto_update and auto_interval make the schedule again.
int RunSetCommand(const std::vector<std::string>& args, const CollectedMessages& messages);

} // namespace fv::cli
