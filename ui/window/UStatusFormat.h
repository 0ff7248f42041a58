#pragma once
// The texts and colours of the system window's status refresh, as pure functions of the values
// the refresh reads, so each rule can be tested on its own. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>

#include "core/DateTime.h"

namespace orv {

// 1023B, 1kB, 1MB, 4,6566GB: the quotient in general format, 5 significant digits.
std::string ByteCounterText(std::uint64_t bytes);
// 999, 1k, 1,2346M, 4,2950G.
std::string CommandCounterText(std::uint32_t count);
// Samples at 8,000 a second as hh:mm'ss" (hours may take more digits).
std::string SampleTimeText(std::uint32_t samples);
// Eight per-module values in decimal, joined by ",".
std::string ModuleListText(const std::array<std::uint32_t, 8>& values);

enum class StatusColour : std::uint8_t { Black, Blue, Red, Fuchsia, Lime, Green, ButtonFace };
// Drive fill per cent: below 76 blue, 76-90 fuchsia, above 90 red.
StatusColour DriveColour(std::uint8_t percent);
// A K6 module's state byte: blue for 1, 4 and 255, else red.
StatusColour ModuleStateColour(std::uint8_t state);

// The K5 link line ("Dane", ...); false when the state has no text (the label keeps its text).
bool K5LinkText(bool k5Enabled, std::int32_t state, std::string& text);
// The database line; false for a state without text.
bool SqlStateText(std::uint8_t state, std::string& text);
// The P7 line state of a channel ("Dzwonienie", "Temporyzacja", ...).
std::string P7LineStateText(std::uint8_t v);
// The state of the K5 line paired with a channel.
std::string K5LineStateText(std::uint8_t v);
// "R E 012 ", "_ _ 000 ".
std::string ScriptStateText(bool running, bool error, std::int32_t programCounter);

// Label28: link state and transmit synchronisation of modules 1-8 as two hex pairs, joined by ",";
// its hint by module kind.
struct ModuleSync {
  std::uint8_t kind;
  std::uint8_t linkState;
  std::uint8_t txSync;
};
std::string ModuleSyncText(const std::array<ModuleSync, 8>& modules);
std::string ModuleSyncHint(const std::array<ModuleSync, 8>& modules);

// Whether channel c is shown blue as part of the D-channel trace of channel t (0 = none), given
// the kind of the module owning c's block of 32 channels.
bool ChannelInTrace(int c, int t, std::uint8_t moduleKindOfC);

// View 3: the channel's pairing with the exchange.
std::string PairingText(std::uint8_t mode, int channel, const std::string& number,
                        std::uint8_t k5Line, const std::string& ctiLine);
// View 4: the TAPI/CTI column.
std::string CtiInfoText(std::uint8_t mode, const std::string& number, const std::string& ctiLine);
// View 4: the CRM call line.
struct CrmState {
  std::uint8_t direction;  // 1 incoming, 2 outgoing, else none
  std::string number;
  bool active;
  bool ringing;
  bool connected;
  TDateTime sinceChange;   // now - last state change
  std::int32_t lookup;     // contact look-up: -3, -2, -1, 0, or an id
};
std::string CrmLineText(const CrmState& s);

// The hint of Typ: the D-channel call data.
struct CallHintData {
  std::uint8_t bChannel;
  std::uint8_t tei;
  std::uint16_t crv;
  bool incoming;
  std::string called, calling, connected;
  bool isConnected;
};
std::string TypHintText(const CallHintData& d);

// View 1: the system phone's display label for phone model m on row r (1-16).
struct LcdLayout {
  bool known;  // false: a model the table does not list (nothing changes)
  const char* hint;
  int top, height, width, fontSize;
};
LcdLayout LcdLayoutFor(std::uint8_t model, int row);
std::string LcdText(std::uint8_t model, const std::array<std::string, 6>& lines);
// View 1: the phone's state bytes, keys and lamps.
struct PhoneStateData {
  std::uint8_t state[2];
  std::uint8_t keys[24];
  std::uint8_t intercom, ring, spPhone, autoAnswer, autoDial, fwdDnd, conf, message;
};
std::string PhoneStateText(const PhoneStateData& p);

}  // namespace orv
