#pragma once
// Sound output for local live listening: 8-bit A-law, 8,000 Hz, mono, written a second at a time,
// through ALSA. A machine without a sound card, or whose card cannot be opened, has no output:
// listening is then refused, so nobody is told that a channel plays when nothing can be heard
// (tests put an output of their own in its place).
//
// Results: Write gives true when the output took the audio, false when it refused it (closed,
// device gone). Busy gives true while the output holds more than it can take another second of.
// Neither call blocks.
#include <cstdint>
#include <memory>
#include <string>

namespace orv {

class TAudioOutput {
 public:
  virtual ~TAudioOutput() = default;
  // Queues len bytes of A-law audio.
  [[nodiscard]] virtual bool Write(const std::uint8_t* data, std::uint32_t len) = 0;
  // True while what was written still plays (another second would not fit).
  virtual bool Busy() const = 0;
};

inline constexpr std::uint32_t kAudioOutputRate = 8000;

// The ALSA device of that name, for A-law playback; nullptr when it cannot be opened.
std::unique_ptr<TAudioOutput> OpenAlsaOutput(const std::string& device);
// True when ALSA sees at least one sound card.
bool SoundCardPresent();
// The default output: ALSA's "default" device where a card exists and it opens; nullptr
// otherwise.
std::unique_ptr<TAudioOutput> OpenAudioOutput();

}  // namespace orv
