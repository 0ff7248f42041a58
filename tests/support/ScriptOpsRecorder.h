/*
 * Captureless callbacks reach the live recorder through one static pointer, so only one recorder
 * should exist at a time. The constructor sets that pointer, fills the table of callbacks and
 * installs it; the destructor takes the table out again. Callbacks that stand for an action append
 * to one shared trace, which keeps their order across channels, while call records and events go
 * to lists of their own and lookups leave no trace.
 */
#pragma once
// A recording stand-in for the scripts' channel operations (cti/UScriptChannelOps.h): every call
// is written to a compact trace ("line 3 129", "play 3 /x/Temp_03.wav"), call records are kept
// whole (or refused while the queue is "full"), the prompt builders answer true and note what they
// would build, and system events are kept. Installed while it lives.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cti/UScriptChannelOps.h"

namespace orv::test {

class ScriptOpsRecorder {
 public:
  struct Event {
    std::uint8_t no;
    std::uint32_t par0;
    std::uint16_t par1;
    std::string par2;
  };

  ScriptOpsRecorder() {
    // Set before the table is installed, so that the first callback already finds its recorder.
    Self() = this;
    ops_.LineCommand = [](std::uint16_t c, std::uint8_t code) { Note("line", c, std::to_string(code)); };
    ops_.DialDtmf = [](std::uint16_t c, const std::string& d) { Note("dtmf", c, d); };
    ops_.PlayOn = [](std::uint16_t c, const std::string& p) { Note("play", c, p); };
    ops_.PlayOff = [](std::uint16_t c) { Note("playoff", c, ""); };
    ops_.RecOn = [](std::uint16_t c) { Note("recon", c, ""); };
    ops_.RecOff = [](std::uint16_t c) { Note("recoff", c, ""); };
    ops_.RecOffWithInfo = [](std::uint16_t c, const TScriptEmail& e, std::uint8_t flag) {
      // The separating space stays even when the recipient is empty, so channel 3 with flag 1 then
      // reads "recoffmail 3  1" with two spaces.
      Note("recoffmail", c, e.To.Get() + " " + std::to_string(flag));
    };
    ops_.RecBreak = [](std::uint16_t c) { Note("recbreak", c, ""); };
    ops_.RecClear = [](std::uint16_t c) { Note("recclear", c, ""); };
    ops_.ClearAnalogInfo = [](std::uint16_t c) { Note("clranalog", c, ""); };
    // The module number takes the place of the channel here: "lcd 2 text" is module 2.
    ops_.WriteModuleText = [](std::uint8_t m, const std::string& t) { Note("lcd", m, t); };
    // The comma operator records the call first and then yields true as the callback's result.
    ops_.CreateEmptyPromptFile = [](std::uint16_t c) { return Note("empty", c, ""), true; };
    ops_.AppendPromptFile = [](const std::string& n, std::uint16_t c) {
      return Note("append", c, n), true;
    };
    ops_.BuildCharPromptFile = [](const std::string& t, std::uint16_t c, const std::string& s) {
      return Note("chars", c, t + "|" + s), true;
    };
    ops_.BuildNumberPromptFile = [](std::int32_t n, std::uint16_t c, const std::string& s) {
      return Note("number", c, std::to_string(n) + "|" + s), true;
    };
    ops_.BuildAmountPromptFile = [](std::int64_t a, std::uint16_t c) {
      return Note("amount", c, std::to_string(a)), true;
    };
    ops_.PromptBuildFileName = [](std::uint16_t c) { return "Temp_" + std::to_string(c) + ".wav"; };
    ops_.SetDtmfParam = [](std::uint16_t c, TDtmfParam p, float v) {
      // The parameter is written as its enumerator's number and the value with six decimals: 1.5
      // for enumerator 0 on channel 3 gives "dsp 3 0=1.500000".
      Note("dsp", c, std::to_string(static_cast<int>(p)) + "=" + std::to_string(v));
    };
    ops_.SetDtmfSdigi = [](std::uint16_t c, std::uint8_t v) { Note("sdigi", c, std::to_string(v)); };
    ops_.QueueCallRecord = [](const TRozRecEx& r) {
      // A refused record is not kept and leaves nothing in the trace either; only the false answer
      // shows it.
      if (Self()->queueFull) return false;
      Self()->records.push_back(r);
      return true;
    };
    ops_.LoginNameForKey = [](const std::string& key) {
      const auto it = Self()->logins.find(key);
      return it == Self()->logins.end() ? std::string() : it->second;
    };
    ops_.ReportEvent = [](std::uint8_t no, std::uint32_t p0, std::uint16_t p1, const std::string& p2) {
      Self()->events.push_back({no, p0, p1, p2});
    };
    SetScriptChannelOps(&ops_);
  }
  ~ScriptOpsRecorder() {
    // Cleared only after the table is uninstalled, because the callbacks dereference this pointer
    // without a check.
    SetScriptChannelOps(nullptr);
    Self() = nullptr;
  }
  // The installed table and the static pointer both hold addresses inside this object, so a copy
  // would not be the one in use.
  ScriptOpsRecorder(const ScriptOpsRecorder&) = delete;
  ScriptOpsRecorder& operator=(const ScriptOpsRecorder&) = delete;

  // The events of one number.
  std::vector<Event> EventsOf(std::uint8_t no) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.no == no) out.push_back(e);
    return out;
  }

  std::vector<std::string> calls;
  std::vector<TRozRecEx> records;
  std::vector<Event> events;
  std::map<std::string, std::string> logins;
  bool queueFull = false;

 private:
  static ScriptOpsRecorder*& Self() {
    // A static local of an inline member is one object for the whole program, so the header needs
    // no definition in a source file.
    static ScriptOpsRecorder* self = nullptr;
    return self;
  }
  static void Note(const char* what, std::uint16_t c, const std::string& arg) {
    std::string s = std::string(what) + " " + std::to_string(c);
    // An empty argument adds no trailing space: "recon 3", not "recon 3 ".
    if (!arg.empty()) s += " " + arg;
    Self()->calls.push_back(s);
  }

  TScriptChannelOps ops_;
};

}  // namespace orv::test
