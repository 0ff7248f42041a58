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

#include "billing/UFinishedCalls.h"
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
// An export output that cannot be written (Rozmowy.txt locked by another program, a read-only
// folder) is tried again on later ticks, at most this long, then the line is lost (the registers
// hold the call).
inline constexpr std::uint32_t kCallTextRetryMs = 500;
inline constexpr std::uint32_t kCallOutputRetryLimitMs = 60000;
// How long one call's output may spend writing the database spool out.
inline constexpr std::uint32_t kSqlDrainBudgetMs = 2000;
// The database events.
inline constexpr std::uint8_t kEventSqlFailed = 72;
inline constexpr std::uint8_t kEventSqlDone = 73;

// Bills, registers and outputs the call (changed in place), each step once. recording is all zero
// when the call has none; attribute 0 is none. The housekeeping runs the three steps below one by
// one instead, writing down after each how far it got.
void ProcessFinishedCall(TRozRecEx& call, const TRecordingSlot& recording, std::uint8_t attribute);

// Its first steps: billing, the attribute, the not-output mark, the attribute-15 bit. False when
// the call is neither registered nor output.
[[nodiscard]] bool PrepareFinishedCall(TRozRecEx& call, std::uint8_t attribute);
// The output by the automatic export mode, one try: true when done (or given up, as a full
// database spool gives up), false when a file could not be written and the output is to be tried
// again later. A database row goes into the spool; the caller writes the spool out
// (DrainSqlSpool), not while it holds CallRegisterLock. For a call the journal gave back after a restart (progress.Recovered) the last
// line of Rozmowy.txt and the spool's last row are compared first, so a restart repeats nothing.
// The description file of mode 1 is named once, in progress.OutputName.
[[nodiscard]] bool OutputFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                                      TFinishedProgress& progress);
// Appends one line to the text file, whole or not at all: a write that does not go through is cut
// back, and a half line at the file's end (another writer cut short) is removed first. With
// checkTail a file whose last line already is this line is left as it is (true).
[[nodiscard]] bool AppendCallTextLine(const std::string& path, const std::string& line,
                                      bool checkTail);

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


}  // namespace orv
