#pragma once
// The built-in SMDR decoder: cuts an exchange's call-data text into lines, matches each line
// against the instance's sixteen line formats and packs the fields a matching format locates into
// a 32-byte record of the recorder's own form, queued in the instance's decoder ring (TEmu). The
// collector pops the ring with K5PopEvent, so text and recorder records decode alike.
//
// Lines are taken only while the ring has room for every record one line can give; bytes that
// arrive meanwhile wait in the decoder state and are taken as the ring empties. Runs on the
// collector thread only.
#include <cstddef>
#include <cstdint>

#include "core/URozRecEx.h"
#include "k5/URejInst.h"

namespace orv {

// Bytes of the configuration image the decoder reads: the port table, the sixteen formats and
// the line's characters and option bytes.
inline constexpr std::size_t kK5SmdrImageBytes = 4128;

// A completed line in the decoder's character ring: first character and length (0 = 256).
struct TSmdrLine {
  std::uint8_t Start = 0;
  std::uint8_t Len = 0;
};

// Results of K5PopEvent.
inline constexpr int kK5PopReady = 0;      // a call record is ready
inline constexpr int kK5PopNone = -1;      // the ring is empty, or its record is no call record
inline constexpr int kK5PopUnusable = -2;  // a record was taken but is unusable

// Takes the oldest record of the instance's decoder ring (resuming waiting bytes first when it
// is empty) and decodes it.
int K5PopEvent(std::uint8_t inst, TRozRecEx& record);

// Feeds received bytes to the instance's decoder (0-8). While the instance's ASCII registration
// is on they are first appended to "K5@_SMDR" + instance letter + ".LOG" in the data folder.
// Returns the number of bytes taken (decoded now or kept to wait); bytes beyond the waiting
// room are refused.
std::size_t K5SmdrFeed(std::uint8_t inst, const std::uint8_t* data, std::size_t count);
// Decodes waiting bytes while the ring has room; the collector's pop calls it when the ring is
// empty.
void K5SmdrResume(std::uint8_t inst);

// The same on a given state and image (at least kK5SmdrImageBytes of the image), for the
// decoder's own tests, fuzzing and benchmarks; nothing is logged.
std::size_t K5SmdrFeedImage(TEmu& emu, const std::uint8_t* image, const std::uint8_t* data,
                            std::size_t count);

// The line assembler: takes one character; true when a line is complete (then in line).
bool K5SmdrAddChar(TEmu& emu, const std::uint8_t* image, std::uint8_t c, TSmdrLine& line);
// The matcher: at most one record per format into the ring. The caller makes sure the ring has
// room for them (K5SmdrRecordsPerLine).
void K5SmdrParseLine(TEmu& emu, const std::uint8_t* image, const TSmdrLine& line);
// How many records one line can give: the formats in use that register a record.
int K5SmdrRecordsPerLine(const std::uint8_t* image);

}  // namespace orv
