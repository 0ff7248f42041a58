#pragma once
// How the server reaches a K6 module, as the module's active kind says. A unit of kind 'R' is
// reached over a serial port or the LAN by a link thread of its own (TK6Comm), which the supervisor
// starts, watches and restarts (TK6LinkUnit). The x86 variant reaches the modules of every other
// kind directly over USB, from the supervisor's round, without a thread of their own; it lives
// above this library (x86/) and installs its object here once at start-up, before any engine
// thread runs (SetK6UsbModules). The supervisor's steps, the channel operations and the slot
// preparation call a module through this one interface and never ask how it is reached:
// K6ModuleOf is the one place that looks at the kind.
//
// One object serves every module reached its way; each call names the module (1-8) or the channel
// (1-256) it is for, already checked by the caller. What TK6Module itself does is what becomes of a
// module the build cannot reach (any kind but 'R' without the x86 variant): the calls do nothing,
// but for the few noted below, which are the same for every way.
//
// The record operations of kind 'P' (the file opens and closes at once, UChannelRecording.h) are
// the record layer's own and never reach a module; every other operation of a 'P' module does.
#include <cstdint>
#include <string>

#include "k6/URecordingSlots.h"

namespace orv {

class TK6;

class TK6Module {
 public:
  constexpr TK6Module() = default;
  virtual ~TK6Module() = default;
  TK6Module(const TK6Module&) = delete;
  TK6Module& operator=(const TK6Module&) = delete;

  // ---- The supervisor's steps, on its thread.
  // The start, once the module's status fields were reset: here the module's link is dropped
  // from the table of links, so no channel operation reaches a link of another kind.
  virtual void Start(TK6& supervisor, std::uint8_t module);
  // The round's visit of a module whose state is idle (kK6StateIdle).
  virtual void Serve(TK6& supervisor, std::uint8_t module);
  // A restart request (kK6StateRestartRequested): here, as for a unit, the link is restarted.
  virtual void Restart(TK6& supervisor, std::uint8_t module);
  // The stop, once the module's channels were stopped and its link ended.
  virtual void Stop(TK6& supervisor, std::uint8_t module);
  // Whether the supervisor may take its steady pause (kK6SteadyRoundSleepMs) after a round with
  // the module in this state: here, as for a unit, while it is running, down, idle or unused.
  virtual bool Steady(std::uint8_t state) const;

  // ---- The channel operations (ChannelRecOn, ..., UChannelRecording.h and UChannelLine.h), on
  // the caller's thread.
  virtual void RecOn(std::uint16_t channel);
  virtual void RecOff(std::uint16_t channel);
  virtual void RecOffWithInfo(std::uint16_t channel, const TMailRequest& request, std::uint8_t flag);
  virtual void LineCommand(std::uint16_t channel, std::uint8_t code);
  virtual void DialDtmf(std::uint16_t channel, const std::string& digits);
  virtual void PlayOn(std::uint16_t channel, const std::string& fileName);
  // Here: on an "RW" channel without a playback running, the playing flag drops.
  virtual void PlayOff(std::uint16_t channel);

  // ---- The slot table and the direct discovery, asked of the modules the build reaches
  // directly (K6UsbModules).
  // The slots prepared at the server's creation (PrepareK6Instances); here each slot with an
  // identity is set to start at its identity and kind.
  virtual void PrepareInstances();
  // ScanK6UsbD2xx and QueryK6UsbD2xx (UK6Instances.h); here -1 at once.
  virtual std::int32_t ScanUnits();
  virtual std::int32_t QueryUnit(std::uint8_t module);
};

// A unit of kind 'R' on its link thread. Its supervisor steps are the supervisor's (UK6.cpp), its
// channel operations go out as the link's commands (UChannelRecording.cpp, UChannelLine.cpp).
class TK6LinkUnit final : public TK6Module {
 public:
  constexpr TK6LinkUnit() = default;

  void Start(TK6& supervisor, std::uint8_t module) override;
  void RecOn(std::uint16_t channel) override;
  void RecOff(std::uint16_t channel) override;
  void RecOffWithInfo(std::uint16_t channel, const TMailRequest& request, std::uint8_t flag) override;
  void LineCommand(std::uint16_t channel, std::uint8_t code) override;
  void DialDtmf(std::uint16_t channel, const std::string& digits) override;
  void PlayOn(std::uint16_t channel, const std::string& fileName) override;
  void PlayOff(std::uint16_t channel) override;
};

// The module of slot 1-8 by its active kind: 'R' the unit on its link thread, any other kind the
// modules the build reaches directly; a slot out of range is one the build cannot reach.
TK6Module& K6ModuleOf(std::uint8_t module);
// The modules reached directly: those installed, or TK6Module's own behaviour.
TK6Module& K6UsbModules();
// Installs the modules reached directly (nullptr: none). The object stays for the life of the
// process (its owner keeps it alive).
void SetK6UsbModules(TK6Module* modules);

}  // namespace orv
