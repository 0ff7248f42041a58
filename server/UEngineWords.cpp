#include "server/UEngineWords.h"

#include <array>
#include <cstdint>

#include "core/UConvert.h"
#include "cti/UW8Programs.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "server/UChannelOperations.h"
#include "server/UEngineControl.h"
#include "server/UK6Registration.h"
#include "server/USaveSettings.h"

namespace orv {
namespace {

using sv = std::string_view;

constexpr char kOk[] = "OK";
constexpr char kError[] = "ERROR";

// The arguments after the word.
struct Args {
  sv Rest;
  std::int64_t N3() const { return StrToInt64Val(Rest.substr(0, 3)); }
  std::int64_t N3b() const { return Rest.size() > 3 ? StrToInt64Val(Rest.substr(3, 3)) : 0; }
  sv T() const { return Rest.size() > 3 ? Rest.substr(3) : sv(); }
  std::int64_t NR() const { return StrToInt64Val(Rest); }
  std::uint16_t Channel() const { return Narrow<std::uint16_t>(N3()); }
  std::uint8_t Module() const { return Narrow<std::uint8_t>(N3()); }
  std::uint8_t Second() const { return Narrow<std::uint8_t>(N3b()); }
  template <class T>
  static T Narrow(std::int64_t v) {
    return v < 0 || v > static_cast<std::int64_t>(static_cast<T>(-1)) ? T{0} : static_cast<T>(v);
  }
};

using Handler = std::string (*)(const Args&);
struct Word {
  sv Name;
  Handler Run;
};

std::string Ok() { return kOk; }

// In the order in which the words are tested; no word begins a later one.
constexpr Word kWords[] = {
    {"START", [](const Args& a) { return std::to_string(StartRecording(a.NR() != 0 ? 1 : 0)); }},
    {"PRIOR", [](const Args&) { ApplyPriorities(); return Ok(); }},
    {"STOP", [](const Args&) { StopRecording(); return Ok(); }},
    {"W8RST", [](const Args&) { RestartW8Engine(); return Ok(); }},
    {"RESET",
     [](const Args& a) {
       return std::to_string(DiscoverK6Units(Args::Narrow<std::uint8_t>(a.NR())));
     }},
    {"CLEAR", [](const Args&) { ResetSlotSettings(); return Ok(); }},
    {"WDOG", [](const Args&) { KickWatchdog(); return Ok(); }},
    {"STORE", [](const Args&) { (void)SaveAllSettings(); return Ok(); }},
    {"SYSRST", [](const Args& a) { (void)ResetRecorderModule(a.Module()); return Ok(); }},
    {"SYSRES", [](const Args& a) { RestartRecorderModule(a.Module()); return Ok(); }},
    {"RSTCRD", [](const Args& a) { (void)ResetRecorderCard(a.Module(), a.Second()); return Ok(); }},
    {"REICRD", [](const Args& a) { (void)ReinitRecorderCard(a.Module(), a.Second()); return Ok(); }},
    {"TSTCRD", [](const Args& a) { (void)TestRecorderCard(a.Module(), a.Second()); return Ok(); }},
    {"PIRRST", [](const Args& a) { (void)ResetPriReceiver(a.Module()); return Ok(); }},
    {"PITRST", [](const Args& a) { (void)ResetPriTransmitter(a.Module()); return Ok(); }},
    {"RECSTR", [](const Args& a) { StartChannelRecording(a.Channel()); return Ok(); }},
    {"RECSTP", [](const Args& a) { StopChannelRecording(a.Channel()); return Ok(); }},
    {"RECBRK", [](const Args& a) { BreakChannelRecording(a.Channel()); return Ok(); }},
    {"RECPAU", [](const Args& a) { ToggleChannelPause(a.Channel()); return Ok(); }},
    {"AUDLVL", [](const Args& a) { SetChannelAudioLevel(a.Channel()); return Ok(); }},
    {"PLYSTR",
     [](const Args& a) {
       // Only a plain name of the prompts folder: nothing that could reach another folder.
       if (!PlainFileName(a.T())) return std::string(kError);
       StartChannelPlayback(a.Channel(), std::string(a.T()));
       return Ok();
     }},
    {"PLYSTP", [](const Args& a) { StopChannelPlayback(a.Channel()); return Ok(); }},
    {"SNDDTM",
     [](const Args& a) {
       (void)SendChannelDtmf(a.Channel(), std::string(a.T()));
       return Ok();
     }},
    {"IDBGST", [](const Args& a) { SelectIsdnTraceChannel(a.Channel()); return Ok(); }},
    {"IDBGSP", [](const Args&) { StopIsdnTrace(); return Ok(); }},
    {"TAPSTR",
     [](const Args& a) { return std::string(StartLiveListen(a.Channel()) ? kOk : kError); }},
    {"TAPSTP", [](const Args&) { StopLiveListen(); return Ok(); }},
    {"W8PRGR", [](const Args& a) { ReloadChannelProgram(a.Channel()); return Ok(); }},
    {"SNDSYS", [](const Args& a) { SendChannelControl(a.Channel(), a.Second()); return Ok(); }},
    {"SDBSTR", [](const Args& a) { SelectSystemTraceChannel(a.Channel()); return Ok(); }},
    {"SDBSTP", [](const Args&) { StopSystemTrace(); return Ok(); }},
    {"DTMCLR", [](const Args& a) { ClearChannelDtmf(a.Channel()); return Ok(); }},
    {"W8DEBU", [](const Args& a) { SetW8DebugChannel(a.NR() != 0); return Ok(); }},
    {"W8ERCL", [](const Args& a) { ClearW8ChannelError(a.Channel()); return Ok(); }},
    {"W8STCL", [](const Args& a) { ClearW8ChannelState(a.Channel()); return Ok(); }},
    {"PRISTR", [](const Args& a) { EnablePriCard(a.Module()); return Ok(); }},
    {"PRISTP", [](const Args& a) { DisablePriCard(a.Module()); return Ok(); }},
    {"PRICNF", [](const Args& a) { RequestPriCardConfig(a.Module()); return Ok(); }},
    {"PRIPRG",
     [](const Args& a) {
       std::uint8_t block[14] = {};
       HexToBytes(a.T(), block, sizeof block);
       (void)ProgramPriCard(a.Module(), block);
       return Ok();
     }},
    {"USBPRG", [](const Args& a) { ProgramUsbCard(a.Module(), a.T()); return Ok(); }},
    {"RDBGST", [](const Args&) { StartRecMonitor(); return Ok(); }},
    {"RDBGSP", [](const Args&) { StopRecMonitor(); return Ok(); }},
    {"BDBGST", [](const Args&) { StartBilMonitor(); return Ok(); }},
    {"BDBGSP", [](const Args&) { StopBilMonitor(); return Ok(); }},
};
static_assert(std::size(kWords) == 44);

constexpr bool NoWordBeginsALaterOne() {
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    for (std::size_t j = i + 1; j < std::size(kWords); ++j)
      if (kWords[j].Name.substr(0, kWords[i].Name.size()) == kWords[i].Name) return false;
  return true;
}
static_assert(NoWordBeginsALaterOne());

}  // namespace

std::string ExecEngineCommand(std::string_view words) {
  for (const Word& w : kWords)
    if (words.substr(0, w.Name.size()) == w.Name) return w.Run(Args{words.substr(w.Name.size())});
  return kError;
}

}  // namespace orv
