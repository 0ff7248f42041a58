#pragma once
// The script statements that reach outside the channel: SMS, the channel's own database
// connection, the relay box, the parallel port, the script log, the info text, the debug print
// and the three small file statements. Each takes the program line from its keyword on (the
// conditions already removed) and acts on the current script channel.
#include <cstdint>
#include <string>
#include <string_view>

#include "cti/UScriptStep.h"

namespace orv {

TStepEnd ScriptSmsOut(std::string_view line);      // "sms_out("
TStepEnd ScriptSql(std::string_view line);         // every line that begins "sql_"
TStepEnd ScriptMorvel(std::string_view line);      // "morvel("
TStepEnd ScriptIoControl(std::string_view line);   // "iocontrol1($"
TStepEnd ScriptLogPrint(std::string_view line);    // "logprint("
TStepEnd ScriptInfo(std::string_view line);        // "info("
TStepEnd ScriptDebugPrint(std::string_view line);  // "debugprint("
TStepEnd ScriptSaveStr(std::string_view line);     // "save_str("
TStepEnd ScriptLoadStr(std::string_view line);     // "load_str("
TStepEnd ScriptFileDelete(std::string_view line);  // "file_delete("

// The database error text of the channel's last failed database statement (empty when the
// failure had none, such as a missing connection); the failure path quotes it.
std::string ScriptDatabaseError(std::uint16_t channel);

}  // namespace orv
