#pragma once
// Test pieces for the D-channel decoders: frames written as hex text, a fixture that resets the
// blocks the decoders read and write (and puts the settings back), that runs every K6 module with
// kind 'R' so a recording start or stop is a recorded unit command, and that feeds frames of a
// basic- or primary-rate line. Header only: used by the decoders' tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/UChannelState.h"
#include "core/UIsdnCallTable.h"
#include "core/URecFile.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UIsdnTrace.h"
#include "k6/ULapd.h"
#include "k6/URecordingSlots.h"
#include "tests/support/TestSupport.h"

namespace orv::isdntest {

// "02 01 00 02" -> bytes; blanks are ignored.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (const char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(ch))
                      ? ch - '0'
                      : std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

// Frames as hex text: the address of a TEI (SAPI 0, C/R set), a control field, the message.
inline std::string TeiAddress(std::uint8_t tei) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned a = static_cast<unsigned>(tei) << 1 | 1;
  return std::string("02 ") + kHex[a >> 4] + kHex[a & 15] + " ";
}
// An I frame (N(S) 0, N(R) 1) carrying `message`.
inline std::string IFrame(std::uint8_t tei, std::string_view message) {
  return TeiAddress(tei) + "00 02 " + std::string(message);
}
// A UI frame carrying `message`.
inline std::string UiFrame(std::uint8_t tei, std::string_view message) {
  return TeiAddress(tei) + "03 " + std::string(message);
}
// A U frame of another kind (control octet as hex).
inline std::string UFrame(std::uint8_t tei, std::string_view control) {
  return TeiAddress(tei) + std::string(control);
}

// The unit's record-on ('+') and record-off ('-') commands, as the recording layer sent them.
struct UnitLog {
  std::mutex m;
  std::vector<std::pair<char, std::uint16_t>> sent;
};
inline UnitLog& Units() {
  static UnitLog log;
  return log;
}
inline void UnitOn(std::uint16_t ch) {
  std::lock_guard l(Units().m);
  Units().sent.push_back({'+', ch});
}
inline void UnitOff(std::uint16_t ch) {
  std::lock_guard l(Units().m);
  Units().sent.push_back({'-', ch});
}

class IsdnLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    Reset();
    SetRecBufferDir(buffer_.path());
    SetUnitRecordCommands(&UnitOn, &UnitOff);
  }
  void TearDown() override {
    // Files a test opened are closed as they are (the folder goes with the fixture).
    for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) {
      const std::int64_t h = GetRecFileHandle(ch);
      if (h > 0) (void)CloseRecFile(ch, h, false);
    }
    SetUnitRecordCommands(nullptr, nullptr);
    Reset();
    WriteRecordingSettings(saved_.data());
  }

  static void Reset() {
    InitSystemStatus();
    ClearRecordingState();
    ClearRecordingControl();
    ClearChannelState();
    ClearIsdnCallTables();
    ClearIsdnTraceBuffer();
    ClearRecordingSlotsUsed();
    for (std::uint8_t m = 1; m <= kK6ModuleCount; ++m) SetModuleActiveKind(m, kModuleKindUnit);
    SetDChannelTraceDir("");
    std::lock_guard l(Units().m);
    Units().sent.clear();
  }

  // The unit commands sent since the last call.
  static std::vector<std::pair<char, std::uint16_t>> TakeUnitCommands() {
    std::lock_guard l(Units().m);
    return std::exchange(Units().sent, {});
  }

  static std::uint8_t ModuleOf(std::uint16_t carrier) {
    return static_cast<std::uint8_t>((carrier - 1) / 32 + 1);
  }

  // A frame of a basic-rate line whose D-channel arrives on `carrier`.
  LapdResult Bri(std::string_view hex, std::uint8_t direction = 0, bool trace = false) {
    const auto bytes = Hex(hex);
    return DecodeLapdFrame(bytes, direction, trace, ModuleOf(briCarrier), briCarrier, false, true,
                           true);
  }
  // A frame of a primary-rate line of module `priModule`.
  LapdResult Pri(std::string_view hex, std::uint8_t direction = 0, bool trace = false) {
    const auto bytes = Hex(hex);
    return DecodeLapdFrame(bytes, direction, trace, priModule, priCarrier, true, false,
                           priUnitRecords);
  }

  // The trace text of one frame of the basic-rate line.
  std::string BriTrace(std::string_view hex, std::uint8_t direction = 0) {
    ClearIsdnTraceBuffer();
    (void)Bri(hex, direction, true);
    return TakeIsdnTraceBuffer(kIsdnTraceBufferLimit);
  }
  std::string PriTrace(std::string_view hex, std::uint8_t direction = 0) {
    ClearIsdnTraceBuffer();
    (void)Pri(hex, direction, true);
    return TakeIsdnTraceBuffer(kIsdnTraceBufferLimit);
  }

  // The lines of a trace text without the header line and the closing empty line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        out.push_back(text.substr(at));
        break;
      }
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    if (!out.empty() && out.front().rfind("New Message Size=", 0) == 0) out.erase(out.begin());
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

  // The call slot of a CRV in the entry holding `tei` on a carrier; false when there is none.
  static bool FindCall(std::uint16_t carrier, std::uint8_t tei, std::uint16_t crv, TIsdnCall& out,
                       int* entryOut = nullptr, int* slotOut = nullptr) {
    for (std::uint8_t e = 0; e < kIsdnTeiEntries; ++e) {
      if (GetIsdnTei(carrier, e) != tei) continue;
      for (std::uint8_t s = 0; s < kIsdnCallSlots; ++s) {
        if (GetIsdnCallCrv(carrier, e, s) != crv) continue;
        if (entryOut) *entryOut = e;
        if (slotOut) *slotOut = s;
        return ReadIsdnCall(carrier, e, s, out);
      }
    }
    return false;
  }

  test::ManualClock clock_;
  std::uint16_t briCarrier = 3;  // the pair 3 and 4 of module 1
  std::uint8_t priModule = 2;
  std::uint16_t priCarrier = 48;
  bool priUnitRecords = true;

 private:
  std::vector<std::uint8_t> saved_;
  test::TempDir buffer_;
};

}  // namespace orv::isdntest
