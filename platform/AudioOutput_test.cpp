#include "platform/AudioOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

TEST(AudioOutput, DefaultIsNeverMissing) {
  // On a machine without a sound card (a server, this CI) the output is the silent sink: it takes
  // every second and is never busy, so listening runs as it would with a card.
  auto out = OpenAudioOutput();
  ASSERT_NE(out, nullptr);
  if (!SoundCardPresent()) {
    const std::vector<std::uint8_t> second(kAudioOutputRate, 0xD5);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(out->Write(second.data(), kAudioOutputRate));
      EXPECT_FALSE(out->Busy());
    }
  }
}

TEST(AudioOutput, AlsaTakesALawSeconds) {
  // ALSA's null device needs no card: the A-law set-up and the non-blocking writes run for real.
  auto out = OpenAlsaOutput("null");
  ASSERT_NE(out, nullptr);
  const std::vector<std::uint8_t> second(kAudioOutputRate, 0x55);
  EXPECT_FALSE(out->Busy());
  EXPECT_TRUE(out->Write(second.data(), kAudioOutputRate));
  EXPECT_EQ(OpenAlsaOutput("no-such-device-here"), nullptr);
}

}  // namespace
}  // namespace orv
