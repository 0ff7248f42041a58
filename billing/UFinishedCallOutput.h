#pragma once
// The last step of a finished call: ProcessFinishedCall prices it, appends it to the registers and
// writes it where the automatic export mode says (a description file, Rozmowy.txt, the database
// with or without its audio, or a readably named WAV file in the sharing folder). It runs on the
// main thread from the register housekeeping, once per call. FormatCallSummary makes the one-line
// summary of the notification mail.
//
// The text outputs are written in Windows-1250. The line builders below are pure, so the formats
// are tested without files.
#include <cstdint>
#include <string>

#include "core/URozRecEx.h"
#include "k6/URecordingSlots.h"

namespace orv {

// The automatic export modes.
enum : std::uint8_t {
  kExportNone = 0,
  kExportDescription = 1,  // shared-folder WAV copy plus one description file per call
  kExportTabText = 2,      // a TAB-separated line in Rozmowy.txt, with the recording key
  // 3 and 4, the database without and with the audio: kExportSqlCalls, kExportSqlCallsAndAudio
  kExportWavName1 = 5,     // the shared WAV copy renamed to channel, number and time
  kExportCommaText = 6,    // a comma-separated line in Rozmowy.txt, without the recording key
  kExportWavName2 = 7,     // the same as 5 with the extension before the number
};

inline constexpr char kCallTextFileName[] = "Rozmowy.txt";
// Rozmowy.txt locked by another program: this many tries this far apart, then the line is lost.
inline constexpr int kCallTextTries = 120;
inline constexpr std::uint32_t kCallTextRetryMs = 500;
// Database attempts per call.
inline constexpr int kSqlInsertAttempts = 3;
// The database events.
inline constexpr std::uint8_t kEventSqlFailed = 72;
inline constexpr std::uint8_t kEventSqlDone = 73;

// Bills, registers and outputs the call (changed in place). recording is all zero when the call
// has none; attribute 0 is none.
void ProcessFinishedCall(TRozRecEx& call, const TRecordingSlot& recording, std::uint8_t attribute);

// " yyyy-mm-dd  hh:mm  ccc  hh:mm'ss\" ": the summary line of the notification mail (UTF-8).
std::string FormatCallSummary(const TRozRecEx& call);

// ---- pure builders (Windows-1250 out) ---------------------------------------------------------

// A value as the description file writes money and VAT: a blank or "-", one digit, ".", 14
// digits, "E", the exponent's sign and 4 digits (23 characters).
std::string FormatScientific23(double value);
// The description line (mode 1) or the Rozmowy.txt line (modes 2 and 6, with its CR LF).
// sharedWav is the shared-folder WAV name of field 19 (mode 1 only; empty when none).
std::string BuildCallTextLine(const TRozRecEx& call, std::uint8_t mode,
                              const std::string& sharedWav);
// The name (without folder) the WAV copy takes in modes 5 and 7. The number parts keep 0-9, A-Z,
// a-z, "+", "*", "#", "^", "_" and "-"; anything else becomes "_", so a number from the exchange
// or from SIP can never make a path.
std::string ExportWavName(const TRozRecEx& call, std::uint16_t channel, std::uint8_t mode);

// Tests replace the pause between the tries on Rozmowy.txt (nullptr: sleep).
using CallTextPause = void (*)(std::uint32_t ms);
void SetCallTextPause(CallTextPause pause);

}  // namespace orv
