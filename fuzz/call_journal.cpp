// The call journal as a damaged disk or a foreign file may leave it: the decoder reads only what
// the head and each item's size allow, never more entries than the tables hold, and what it
// decodes encodes back to a file it reads the same.
#include <cstdint>
#include <cstring>
#include <span>

#include "server/UCallJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  TCallJournalImage image;
  const bool ok = DecodeCallJournal(std::span<const std::uint8_t>(data, size), image);
  if (image.Pending.size() > kPendingCallSlots || image.Recordings.size() > kRecordingSlots ||
      image.Overflow.size() > kRecordingSlots || image.Finished.size() > kFinishedCallSlots ||
      image.Intake.size() > kK5IntakeSlots)
    __builtin_trap();
  if (ok) {
    TCallJournalImage again;
    if (!DecodeCallJournal(EncodeCallJournal(image), again)) __builtin_trap();
    if (again.Pending.size() != image.Pending.size() || again.Finished.size() != image.Finished.size() ||
        again.Intake.size() != image.Intake.size() || again.Sequence != image.Sequence)
      __builtin_trap();
  }
  return 0;
}
