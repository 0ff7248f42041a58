#pragma once
// The server's data module: created by the start-up after the system window, freed first at
// shut-down. Its creation switches the key reader's outputs off, loads and converts the settings
// files, puts defaults into missing folders, binds the client listener, prepares the K6 instances
// and starts recording when Autostart is on. Its timers drive the housekeeping (the timers' own
// work is added to Timer1Timer and its siblings).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/DateTime.h"
#include "platform/Mutex.h"

namespace orv {

class TClientListener;

inline constexpr char kListenerBusyMessage[] = "Błąd uruchomienia serwera TCP, zajęty port.";
inline constexpr std::uint32_t kServerMessageTimeoutMs = 30000;
inline constexpr int kAlarmRingSize = 16;

class TServer {
 public:
  TServer();   // DataModuleCreate
  ~TServer();  // DataModuleDestroy
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // Remote-desktop pointer position and scale, used by the session's remote-desktop commands
  // (one session at a time drives them).
  std::atomic<std::int32_t> RX{0}, RY{0};
  std::atomic<float> XCor{0}, YCor{0};

  // The ring of alarm, reset and ready lines, with its write and read indexes (0-15); the timers
  // write it and the sessions read it, each under AlarmsLock.
  Mutex AlarmsLock{lock_ranks::kServerAlarms};
  std::array<std::string, kAlarmRingSize> Alarms GUARDED_BY(AlarmsLock);
  std::uint8_t Alarm_Wr GUARDED_BY(AlarmsLock) = 0;
  std::uint8_t Alarm_Rd GUARDED_BY(AlarmsLock) = 0;

  // Time of the last status report; the creation time at first.
  TDateTime GetRunTimeTotal() const { return runTimeTotal_.load(); }
  void SetRunTimeTotal(TDateTime t) { runTimeTotal_.store(t); }

  // Timer 1 runs from the end of the creation until the destruction begins.
  bool Timer1Enabled() const { return timer1Enabled_.load(); }

  // The client listener: binds the configured port when the TCP server switch is on and it is
  // not bound yet (the first timer retries a failed bind with this). True when it is bound.
  bool BindListener();
  bool ListenerActive() const;
  // The bound port, 0 when not bound.
  std::uint16_t ListenerPort() const;
  // Stops accepting; sessions in progress are left to end by themselves.
  void DeactivateListener();
  // The first timer's listener step: nothing while the listener's state and port are what the
  // settings say; otherwise it is closed and, with the switch on, bound again on the configured
  // port (a failed bind shows the busy-port message, and the next tick tries again).
  void CheckListener();

 private:
  std::atomic<TDateTime> runTimeTotal_{0};
  std::atomic<bool> timer1Enabled_{false};
  mutable Mutex listenerLock_{lock_ranks::kServerListener};
  std::unique_ptr<TClientListener> TCPServer1 GUARDED_BY(listenerLock_);
};

}  // namespace orv
