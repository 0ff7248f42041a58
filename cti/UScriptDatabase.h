#pragma once
// The database objects of each channel's script (channels 1-256): a connection, a data set (the
// rows of the last statement that returned rows, with its current row) and the worker of a
// running asynchronous statement. None exist at start. The database statements create, move and
// free them on the engine thread; the operands read the data set, on the engine thread and on
// client threads (remote reads of variables); the engine's end sequence frees them.
//
// Each channel's objects sit behind a lock of their own, held by everyone who reads or changes
// them for the whole of that use, so a client read never meets a data set that is being freed.
// The lock is never held while another lock is taken, except the worker's own bounded wait in
// FreeScriptDatabase. While a worker runs, the connection is the worker's: nobody else uses it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "billing/USqlConnection.h"
#include "billing/USqlThread.h"
#include "platform/Mutex.h"

namespace orv {

struct TScriptDatabase {
  std::unique_ptr<TSqlConnection> Connection;
  std::unique_ptr<TSqlQuery> DataSet;
  std::size_t Row = 0;  // the current row of the data set
  TSqlQuerySlot Worker;

  // The worker has been started and has not been collected yet.
  bool WorkerBusy() const { return Worker != nullptr; }
  // "is_sql": a connection that is open (or is the running worker's).
  bool ConnectionUp() const { return Connection && (WorkerBusy() || Connection->Connected()); }
  // The operands read the data set only with both objects there.
  bool HasRows() const { return Connection && DataSet; }
  std::size_t FieldCount() const { return HasRows() ? DataSet->FieldCount() : 0; }
  std::size_t RowCount() const { return HasRows() ? DataSet->RecordCount() : 0; }
  // Field f of the current row as the server sent it (Windows-1250); nullopt for a null value, a
  // field at or above the field count or no current row.
  std::optional<std::string> Field(std::size_t f) const;
};

namespace detail {
struct ScriptDatabaseSlot {
  Mutex Lock{lock_ranks::kScriptDatabase};
  TScriptDatabase Db GUARDED_BY(Lock);
};
// Null for a channel out of range.
ScriptDatabaseSlot* GetScriptDatabaseSlot(std::uint16_t channel);
}  // namespace detail

// Runs fn(TScriptDatabase&) under the channel's lock and returns its result; for a channel out of
// range fn is not run and the result is a value-initialised one.
template <class Fn>
auto WithScriptDatabase(std::uint16_t channel, Fn&& fn) {
  using R = decltype(fn(std::declval<TScriptDatabase&>()));
  detail::ScriptDatabaseSlot* slot = detail::GetScriptDatabaseSlot(channel);
  if (slot == nullptr) {
    if constexpr (std::is_void_v<R>) return;
    else return R{};
  }
  MutexLock g(slot->Lock);
  return fn(slot->Db);
}

// Frees the channel's objects: the worker first (waiting up to timeoutMs for a running one), then
// the data set and the connection (disconnected). False when the worker is still running: it
// keeps the connection, and both stay until a later call.
bool FreeScriptDatabase(std::uint16_t channel, std::uint32_t timeoutMs);

}  // namespace orv
