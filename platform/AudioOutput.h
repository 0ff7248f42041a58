#pragma once
// Sound output for local live listening: 8-bit A-law, 8,000 Hz, mono, written a second at a time.
// ALSA where the machine has a sound card, otherwise a silent sink that takes the audio and drops
// it, so listening behaves the same on a server without sound.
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
// A sink that takes everything and plays nothing.
std::unique_ptr<TAudioOutput> MakeSilentAudioOutput();
// True when ALSA sees at least one sound card.
bool SoundCardPresent();
// The default output: ALSA's "default" device where a card exists and it opens, else silent.
// Never nullptr.
std::unique_ptr<TAudioOutput> OpenAudioOutput();

}  // namespace orv
