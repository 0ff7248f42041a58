#pragma once
// Call records built by the channel scripts: program records ("roz_out", "roz_in", "roz_outb",
// "roz_inb", "roz_kom(") and client login and logout records ("def_crm_..."), 512-byte TRozRecEx
// images handed to the K5 collector's pending call-record queue, where they are paired, billed and
// stored like a recorder's records.
//
// A record that finds the queue full is held for its channel (up to kHeldScriptRecords) and queued
// before anything else at the channel's next step; one beyond that is dropped and journalled. The
// system's call counter counts the records the queue took. The holding runs on the engine thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/URozRecEx.h"

namespace orv {

// Call kinds of the records built here.
inline constexpr std::uint8_t kScriptRecordOut = 0;
inline constexpr std::uint8_t kScriptRecordIn = 1;
inline constexpr std::uint8_t kScriptRecordOutB = 2;
inline constexpr std::uint8_t kScriptRecordInB = 3;
inline constexpr std::uint8_t kScriptRecordComment = 13;
inline constexpr std::uint8_t kScriptRecordLogin = 18;
inline constexpr std::uint8_t kScriptRecordLogout = 19;

inline constexpr std::size_t kHeldScriptRecords = 16;

// "Program=" + the channel with at least two digits + one blank.
std::string ScriptRecordLineName(std::uint16_t channel);

// A program record of the channel from its script's call-record fields; comment is the text of a
// kind-13 record.
void BuildProgramCallRecord(TRozRecEx& record, std::uint16_t channel, std::uint8_t kind,
                            const std::string& comment);
// A login (18) or logout (19) record of the channel for the login name.
void BuildLoginRecord(TRozRecEx& record, std::uint16_t channel, std::uint8_t kind,
                      const std::string& login);
// The login name of the key's account (through the channel operations); empty for none.
std::string LoginNameForKey(const std::string& keyId);

// Queues the record for the channel (records held for the channel go first). True when the queue
// took it, false when it is held or was dropped.
bool QueueScriptCallRecord(std::uint16_t channel, const TRozRecEx& record);
// Queues the channel's held records in order while the queue takes them.
void FlushHeldScriptRecords(std::uint16_t channel);
std::size_t HeldScriptRecordCount(std::uint16_t channel);
// Drops every held record (engine end, tests).
void ClearHeldScriptRecords();

}  // namespace orv
