#pragma once
// What the channel scripts and the W8 engine ask of the recording engine, the K5 collector and the
// accounts, which sit above or beside this library: a table of function slots that the server
// fills at start-up with the real operations (server/UScriptChannelOpsServer.h) and that the tests
// fill with a recording fake. An empty slot does nothing: an operation that returns a result then
// gives the failure value (false, an empty text), so the engine still runs without a server (the
// statements end as their Parts say they end on a channel without such hardware).
//
// The table is read on the engine thread; it is installed before the engine starts and stays
// until after it has ended (the registration is owned by its installer).
#include <cstdint>
#include <string>

#include "core/UChannelState.h"
#include "core/URozRecEx.h"

namespace orv {

// The per-channel parameters of the DTMF detector that scripts set.
enum class TDtmfParam : std::uint8_t { Drange, Vrange, Dthresh, Vthresh };

struct TScriptChannelOps {
  // Line command codes: 128 release, 129 seize, 145-153 flash; 0x10-0x1C the digit codes.
  void (*LineCommand)(std::uint16_t channel, std::uint8_t code) = nullptr;
  // DTMF digits (Windows-1250 text of at most 255 bytes) sent on the channel.
  void (*DialDtmf)(std::uint16_t channel, const std::string& digits) = nullptr;
  // Plays a file (a full path) on the channel; stops the playback.
  void (*PlayOn)(std::uint16_t channel, const std::string& path) = nullptr;
  void (*PlayOff)(std::uint16_t channel) = nullptr;
  void (*RecOn)(std::uint16_t channel) = nullptr;
  void (*RecOff)(std::uint16_t channel) = nullptr;
  void (*RecOffWithInfo)(std::uint16_t channel, const TScriptEmail& email,
                         std::uint8_t flag) = nullptr;
  void (*RecBreak)(std::uint16_t channel) = nullptr;
  void (*RecClear)(std::uint16_t channel) = nullptr;
  // Ring count, DTMF digits, caller number and name.
  void (*ClearAnalogInfo)(std::uint16_t channel) = nullptr;
  // The channel's built prompt file "Temp_NN.wav": each builder writes it whole (a new file, so a
  // playback of the previous one keeps its own); false when it could not be written.
  bool (*CreateEmptyPromptFile)(std::uint16_t channel) = nullptr;
  bool (*AppendPromptFile)(const std::string& name, std::uint16_t channel) = nullptr;
  bool (*BuildCharPromptFile)(const std::string& text, std::uint16_t channel,
                              const std::string& suffix) = nullptr;
  bool (*BuildNumberPromptFile)(std::int32_t number, std::uint16_t channel,
                                const std::string& suffix) = nullptr;
  bool (*BuildAmountPromptFile)(std::int64_t amount, std::uint16_t channel) = nullptr;
  // The path of the channel's built prompt file.
  std::string (*PromptBuildFileName)(std::uint16_t channel) = nullptr;
  // The DTMF detector parameters of one channel.
  void (*SetDtmfParam)(std::uint16_t channel, TDtmfParam param, float value) = nullptr;
  void (*SetDtmfSdigi)(std::uint16_t channel, std::uint8_t value) = nullptr;
  // The pending call-record queue of the K5 collector (recorder instance 1); false when full.
  bool (*QueueCallRecord)(const TRozRecEx& record) = nullptr;
  // The login of the account a key id (16 hexadecimal digits) belongs to: the installer's for a
  // service key, otherwise the first account holding that key; empty for none.
  std::string (*LoginNameForKey)(const std::string& keyId) = nullptr;
  // The display text of K6 module 1-8 (the statement "disp_lcd("); empty: no display.
  void (*WriteModuleText)(std::uint8_t module, const std::string& text) = nullptr;
  // Where the engine's and the scripts' system events go; empty: the system event log.
  void (*ReportEvent)(std::uint8_t no, std::uint32_t par0, std::uint16_t par1,
                      const std::string& par2) = nullptr;
};

// Installs the table (nullptr: none). The caller keeps it alive while it is installed.
void SetScriptChannelOps(const TScriptChannelOps* ops);
// The installed table; an all-empty one when none is.
const TScriptChannelOps& ScriptChannelOps();
// A system event of the engine or a script, through ReportEvent (ReportSystemEvent without one).
void ReportEngineEvent(std::uint8_t no, std::uint32_t par0, std::uint16_t par1,
                       const std::string& par2);

}  // namespace orv
