#include "platform/AudioOutput.h"

#include <alsa/asoundlib.h>

#include <cstdio>

namespace orv {
namespace {

// Two seconds of device buffer: one second playing, the next one queued behind it, so whole
// seconds written as the previous one starts play without a gap.
constexpr unsigned kAlsaLatencyUs = 2'000'000;

class TAlsaOutput final : public TAudioOutput {
 public:
  explicit TAlsaOutput(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~TAlsaOutput() override {
    (void)snd_pcm_drop(pcm_);
    (void)snd_pcm_close(pcm_);
  }

  bool Write(const std::uint8_t* data, std::uint32_t len) override {
    std::uint32_t done = 0;
    for (int tries = 0; done < len && tries < 3; ++tries) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data + done, len - done);
      if (n >= 0) {
        done += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n == -EAGAIN) break;  // full: the rest is dropped, as a listener would hear it
      // An underrun (the listener fell a second behind) or a suspend: recover and write again.
      if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
    }
    return done > 0;
  }

  bool Busy() const override {
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
    if (avail < 0) return false;  // an underrun: Write recovers it
    return avail < static_cast<snd_pcm_sframes_t>(kAudioOutputRate);
  }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<TAudioOutput> OpenAlsaOutput(const std::string& device) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_A_LAW, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         kAudioOutputRate, 1, kAlsaLatencyUs) < 0) {
    (void)snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<TAlsaOutput>(pcm);
}

bool SoundCardPresent() {
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

std::unique_ptr<TAudioOutput> OpenAudioOutput() {
  // Without a card ALSA's "default" cannot open either; asking it would only fill stderr.
  if (!SoundCardPresent()) return nullptr;
  return OpenAlsaOutput("default");
}

}  // namespace orv
