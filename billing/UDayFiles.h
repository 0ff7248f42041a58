#pragma once
// Day recording files: every stored call recording is one WAV image appended to
// Rec_yyyy_mm_dd.K6Q of the call's date in the first of the three recordings folders whose drive
// has room (0 main, 1 and 2 spare), or to the export day file RemRec_yyyy_mm_dd.K6Q. The call
// record then names the image by RecSize, RecPos and RecPosEx. Day files are append-only and have
// no header.
//
// The store runs on the main thread (register housekeeping) and holds CallRegisterLock itself.
// The client procedures below it take no lock: the client command server holds CallRegisterLock
// around a size query, a delete and the opening of a slice (whose bytes it sends without it: day
// files are only appended to).
//
// Day and slice names come from clients and are checked before anything is built from them: a
// day name is exactly the folder digit 0-2 and a valid date as eight digits yyyymmdd; a slice
// name adds exactly 32 hexadecimal digits (16 of the offset, 16 of the length). Anything else
// names no file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "core/URozRecEx.h"
#include "k6/URecordingSlots.h"

namespace orv {

// How a call's audio is stored.
enum class StoreMode : std::uint8_t {
  Store = 0,   // into the day file of the first recordings folder with room
  Export = 1,  // into the export day file; the call record also goes to the export call file
  Drop = 2,    // the audio and the call are dropped
};

enum class StoreResult : std::uint8_t {
  NoRecording,  // the call has no recording: output as it is
  Stored,       // the image is in a day file and the call names it: output
  Exported,     // image and record are in the export files: output without audio
  Failed,       // the audio could not be stored (journalled in LogSys.Log): output without
                // audio, the local recording file is kept
  Dropped,      // too short for the channel, or mode Drop: not output, local file deleted
  NoAudio,      // the recording holds no audio: output without audio, local file deleted
  Unwritable,   // there is room, but no day file could be written (a read-only or forbidden
                // folder): nothing stored or claimed, the local file kept; try again later
  NotNoted,     // the caller could not note where the image was to go (TStoreAhead): nothing
                // stored or claimed, the local file kept; try again later
};

// Whether the call is to be registered and output after the store (the 1 or 0 of the store).
// Unwritable counts as output (without audio) for a caller that does not try again.
inline bool CallIsOutput(StoreResult r) { return r != StoreResult::Dropped; }

// The LogSys.Log lines of a failed store.
inline constexpr char kLogLocalOpenFailed[] = "Error -> TK6 Open";
inline constexpr char kLogLocalReadFailed[] = "Error -> TK6 Read";
inline constexpr char kLogDayFileCreateFailed[] = "Error -> K6Q Create";
inline constexpr char kLogDayFileWriteFailed[] = "Error -> K6Q Write";
inline constexpr char kLogExportCallFailed[] = "Error -> RemRoz Write";
inline constexpr char kLogSharedWavFailed[] = "Error -> WAV Create";

// Recordings shorter than this (header included) mark their channel for the card recovery.
inline constexpr std::uint32_t kShortRecordingBytes = 256;

// Where a store writes its image: the day file of recordings folder 0-2 or the export day file
// of the call's date, from an offset (the file's size before the image).
enum : std::uint8_t {
  kImageNowhere = 0,
  kImageDayFolder = 1,  // + the recordings folder 0-2
  kImageExportDay = 4,
};
struct TImagePlace {
  std::uint8_t At = kImageNowhere;
  std::uint64_t Offset = 0;
};

// The caller's write-ahead for a store (the register housekeeping with its call journal), so a
// process that ends in the middle of a store leaves no second image behind.
struct TStoreAhead {
  // Where a run that ended before it could note the outcome was about to write. When that file
  // holds, from there, the first bytes of this very image (all of it, or as far as the run got,
  // and nothing else), the image is completed and named there instead of written again; the
  // export call file's record is then not appended again either when it is its last one.
  TImagePlace Noted;
  // Called under CallRegisterLock once the place is chosen, before the first byte is written
  // (not when the image goes where it was noted). False, the place could not be noted: nothing
  // is written and the store ends with NotNoted.
  std::function<bool(const TImagePlace&)> Note;
};

// Moves the recording's audio from its local ring file into a day file as one WAV image and sets
// the call's RecSize, RecPos and RecPosEx (0xFFFFFFFF, 0, 0 when the call keeps no audio). On the
// main thread; takes CallRegisterLock for the copy and again for the rename of the shared copy and
// the deletion of the local file. Nothing is claimed that was not written: a failed read or write
// cuts the target back to the image's offset. Without removeLocal the local file stays where the
// result says it is deleted: the caller writes the outcome down first and deletes it then.
// On the data folder's drive the room of the registers' reserve stays free (UDiskReserve.h).
[[nodiscard]] StoreResult StoreCallRecording(TRozRecEx& call, const TRecordingSlot& recording,
                                             StoreMode mode, bool removeLocal = true,
                                             const TStoreAhead* ahead = nullptr);

// ---- client procedures ----------------------------------------------------------------------

struct TDayName {
  int Folder = 0;  // 0-2
  int Year = 0, Month = 0, Day = 0;
};
struct TSliceName {
  TDayName Day;
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
};

// "F" + "yyyymmdd": false for anything but those nine characters with F 0-2 and a real date.
[[nodiscard]] bool ParseDayName(std::string_view name, TDayName& out);
// The day name + 16 + 16 hexadecimal digits (41 characters).
[[nodiscard]] bool ParseSliceName(std::string_view name, TSliceName& out);
// The day file a parsed name stands for; empty when its folder is not set.
std::string DayNameFile(const TDayName& day);

// Appends the day (yyyymmdd) of every file of recordings folder 0-2 named like
// "Rec_????_??_??.K6Q" (letter case aside), in the order the folder listing gives them.
// Nothing for another folder number or an unset folder.
void ListRecordingDays(std::vector<std::string>& list, int folder);

// Size of the named day file; 0 for a bad name, an unset folder or a file that cannot be opened.
std::int64_t RecordingDaySize(std::string_view dayName);

struct TRecordingSlice {
  int Handle = -1;          // read-only, positioned at the offset; the caller closes it
  std::int64_t Length = 0;  // bytes to read: the request cut to the end of the file
};
// Opens the slice named; Handle -1 and Length 0 for a bad name, an unset folder or a file that
// cannot be opened. An offset at or past the end gives an open handle with Length 0.
[[nodiscard]] TRecordingSlice OpenRecordingSlice(std::string_view sliceName);

// Deletes the named day file: true when deleted.
bool DeleteRecordingDay(std::string_view dayName);

// Free bytes of the drive of recordings folder 0-2; 0 for another number or an unset folder.
std::uint64_t RecordingDiskFree(int folder);

// The text of recordings folder 0-2 (empty when not set or another number).
std::string RecordingFolder(int folder);

}  // namespace orv
