#include "cti/UScriptDatabase.h"

#include "core/URecordingState.h"

namespace orv {
namespace {

detail::ScriptDatabaseSlot gSlots[kChannelCount];

}  // namespace

namespace detail {
ScriptDatabaseSlot* GetScriptDatabaseSlot(std::uint16_t channel) {
  return ValidChannel(channel) ? &gSlots[channel - 1] : nullptr;
}
}  // namespace detail

std::optional<std::string> TScriptDatabase::Field(std::size_t f) const {
  if (!HasRows() || f >= DataSet->FieldCount() || Row >= DataSet->RecordCount()) return std::nullopt;
  return DataSet->Value(Row, f);
}

bool FreeScriptDatabase(std::uint16_t channel, std::uint32_t timeoutMs) {
  return WithScriptDatabase(channel, [&](TScriptDatabase& db) {
    if (db.Worker && !FinishQueryThread(db.Worker, timeoutMs)) return false;
    db.DataSet.reset();
    db.Row = 0;
    if (db.Connection) {
      db.Connection->Disconnect();
      db.Connection.reset();
    }
    return true;
  });
}

}  // namespace orv
