#include "cti/UScriptIo.h"

// Placeholders until the statements land: each fails on the general path.
namespace orv {

TStepEnd ScriptSmsOut(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptSql(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptMorvel(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptIoControl(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptLogPrint(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptInfo(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptDebugPrint(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptSaveStr(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptLoadStr(std::string_view) { return TStepEnd::Fail; }
TStepEnd ScriptFileDelete(std::string_view) { return TStepEnd::Fail; }
std::string ScriptDatabaseError(std::uint16_t) { return {}; }

}  // namespace orv
