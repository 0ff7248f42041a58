#include "billing/URecordingImage.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TRecFileHeader Opened(std::uint8_t format) {
  TRecFileHeader h{};
  h.SizeLimit = kRecFileSizeLimit;
  h.Used = kRecFileHeaderSize;
  h.WritePos = kRecFileHeaderSize;
  h.Format = format;
  return h;
}

// A file left by a process that ended while recording still has the header of its open: the
// audio that is there becomes the ring's content, in whole blocks of its format.
TEST(RingRepair, TheAudioThatIsThereBecomesTheRing) {
  struct Case {
    const char* name;
    TRecFileHeader header;
    std::uint64_t fileSize;
    bool ok;
    std::uint32_t used;
  };
  TRecFileHeader wrapped = Opened(0);
  wrapped.Wrapped = 1;
  wrapped.Used = kRecFileSizeLimit;
  wrapped.WritePos = 5000;
  TRecFileHeader badLimit = Opened(0);
  badLimit.SizeLimit = 77;
  TRecFileHeader badFormat = Opened(4);
  TRecFileHeader badWrap = Opened(0);
  badWrap.Wrapped = 2;
  const Case cases[] = {
      {"A-law, every byte", Opened(0), 18 + 12345, true, 18 + 12345},
      {"A-law level-normalised", Opened(3), 18 + 7, true, 18 + 7},
      {"GSM: whole 65-byte blocks", Opened(1), 18 + 65 * 10 + 40, true, 18 + 65 * 10},
      {"GSM normalised", Opened(2), 18 + 64, true, 18},
      {"nothing after the header", Opened(0), 18, true, 18},
      {"longer than the ring", Opened(0), kRecFileSizeLimit + 500ull, true, kRecFileSizeLimit},
      {"a wrapped ring keeps its header", wrapped, kRecFileSizeLimit, true, kRecFileSizeLimit},
      {"shorter than a header", Opened(0), 17, false, 0},
      {"another size limit", badLimit, 1000, false, 0},
      {"a format out of range", badFormat, 1000, false, 0},
      {"a wrap flag out of range", badWrap, 1000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecFileHeader h = c.header;
    ASSERT_EQ(RepairRingHeader(h, c.fileSize), c.ok);
    if (!c.ok) continue;
    // Packed fields are compared by value: the header has no aligned member to bind to.
    EXPECT_EQ(std::uint32_t{h.Used}, c.used);
    if (!h.Wrapped) {
      EXPECT_EQ(std::uint32_t{h.WritePos}, c.used);
      EXPECT_EQ(std::uint32_t{h.Total}, c.used - 18);
    }
    TRingPlan plan;
    EXPECT_TRUE(PlanRingCopy(h, false, 0, plan));
  }
  EXPECT_EQ(RingAudioSamples(0, 8000), 8000);
  EXPECT_EQ(RingAudioSamples(1, 65 * 25), 8000);
  EXPECT_EQ(RingAudioSamples(2, 64), 0);
}

}  // namespace
}  // namespace orv
