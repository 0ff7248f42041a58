#include "platform/AudioOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

TEST(AudioOutput, NoCardIsNoOutput) {
  // On a machine without a sound card (a server, this CI) there is no output to listen through:
  // the caller is told so and can refuse listening, rather than play into nothing.
  auto out = OpenAudioOutput();
  if (!SoundCardPresent()) {
    EXPECT_EQ(out, nullptr);
  } else if (out != nullptr) {
    const std::vector<std::uint8_t> second(kAudioOutputRate, 0xD5);
    EXPECT_TRUE(out->Write(second.data(), kAudioOutputRate));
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
