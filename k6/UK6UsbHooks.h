#pragma once
// The K6 modules that the x86 variant reaches directly over USB (every kind letter but 'R') have
// no link thread: the supervisor runs their state steps itself, and the channel operations talk
// to them with frames of their own. Those bodies live in platform/x86 (above this library) and
// are handed down here once at start-up, before any engine thread runs; without them (the default
// build) the supervisor and the channel operations keep their behaviour for other kinds: nothing.
//
// The table is installed once and stays for the life of the process (its owner keeps it alive).
#include <cstdint>
#include <string>

#include "k6/URecordingSlots.h"

namespace orv {

class TK6;

struct TK6UsbBodies {
  // Supervisor states of a module (1-8) whose active kind is not 'R': 0 after the common part of
  // the start, 1 one service pass, 3 the reopen; the extra of state 2 after the channels stopped.
  void (*StartInstance)(TK6& supervisor, std::uint8_t module) = nullptr;
  void (*Service)(TK6& supervisor, std::uint8_t module) = nullptr;
  void (*Reopen)(TK6& supervisor, std::uint8_t module) = nullptr;
  void (*Stop)(TK6& supervisor, std::uint8_t module) = nullptr;
  // Channel operations (channel 1-256) for a channel of such a module.
  void (*RecOn)(std::uint16_t channel) = nullptr;
  void (*RecOff)(std::uint16_t channel) = nullptr;
  void (*RecOffWithInfo)(std::uint16_t channel, const TMailRequest& request,
                         std::uint8_t code) = nullptr;
  void (*LineCommand)(std::uint16_t channel, std::uint8_t code) = nullptr;
  void (*DialDtmf)(std::uint16_t channel, const std::string& digits) = nullptr;
  void (*PlayOn)(std::uint16_t channel, const std::string& fileName) = nullptr;
  void (*PlayOff)(std::uint16_t channel) = nullptr;
  // The slot preparation of the server's creation and the direct discovery of the units.
  void (*PrepareInstances)() = nullptr;
  std::int32_t (*ScanUnits)() = nullptr;
  std::int32_t (*QueryUnit)(std::uint8_t module) = nullptr;
};

// Installs the bodies (nullptr: none).
void SetK6UsbBodies(const TK6UsbBodies* bodies);
// The installed bodies, or nullptr.
const TK6UsbBodies* K6UsbBodies();

// Whether a module's active kind letter is served by the USB bodies (every kind but 'R', while
// bodies are installed).
bool K6ModuleOnUsb(std::uint8_t module);

}  // namespace orv
