/*
 * Keeps four float settings and one byte setting per channel in a static table, which threads read
 * and write through atomics instead of a mutex. Every access finds its entry through Slot, which
 * rejects channel numbers outside the table. Readers then get the defaults, while setters store
 * nothing and return false.
 */
#include "k6/dsp/DspParams.h"

#include <atomic>

namespace orv {

namespace {

struct TDspParamsSlot {
  std::atomic<float> drange{kDefaultDspParams.drange};
  std::atomic<float> vrange{kDefaultDspParams.vrange};
  std::atomic<float> dthresh{kDefaultDspParams.dthresh};
  std::atomic<float> vthresh{kDefaultDspParams.vthresh};
  std::atomic<std::uint8_t> sdigi{kDefaultDspParams.sdigi};
};

// Relaxed order makes each load or store whole but orders no other memory, so a new value must not
// be used as a signal that other data is ready.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Constant-initialised: the defaults are in place before any thread runs.
constinit TDspParamsSlot DspParams[kDspParamChannels];

// Channels count from 1: channel 1 is entry 0, kDspParamChannels is the last entry, and 0 gives
// null.
TDspParamsSlot* Slot(int channel) {
  if (channel < 1 || channel > kDspParamChannels) return nullptr;
  return &DspParams[channel - 1];
}

}  // namespace

// The five loads are separate, so a read during SetDspParams can mix old and new fields.
TDspParams GetDspParams(int channel) {
  const TDspParamsSlot* s = Slot(channel);
  if (!s) return kDefaultDspParams;
  return {s->drange.load(kRelaxed), s->vrange.load(kRelaxed), s->dthresh.load(kRelaxed),
          s->vthresh.load(kRelaxed), s->sdigi.load(kRelaxed)};
}

// Values are stored as given, with no range check.
bool SetDspParams(int channel, const TDspParams& p) {
  TDspParamsSlot* s = Slot(channel);
  if (!s) return false;
  s->drange.store(p.drange, kRelaxed);
  s->vrange.store(p.vrange, kRelaxed);
  s->dthresh.store(p.dthresh, kRelaxed);
  s->vthresh.store(p.vthresh, kRelaxed);
  s->sdigi.store(p.sdigi, kRelaxed);
  return true;
}

bool SetDspDrange(int channel, float value) {
  TDspParamsSlot* s = Slot(channel);
  if (s) s->drange.store(value, kRelaxed);
  return s != nullptr;
}
bool SetDspVrange(int channel, float value) {
  TDspParamsSlot* s = Slot(channel);
  if (s) s->vrange.store(value, kRelaxed);
  return s != nullptr;
}
bool SetDspDthresh(int channel, float value) {
  TDspParamsSlot* s = Slot(channel);
  if (s) s->dthresh.store(value, kRelaxed);
  return s != nullptr;
}
bool SetDspVthresh(int channel, float value) {
  TDspParamsSlot* s = Slot(channel);
  if (s) s->vthresh.store(value, kRelaxed);
  return s != nullptr;
}
bool SetDspSdigi(int channel, std::uint8_t value) {
  TDspParamsSlot* s = Slot(channel);
  if (s) s->sdigi.store(value, kRelaxed);
  return s != nullptr;
}

// Goes channel by channel, so concurrent readers may see some channels reset before others.
void ResetDspParams() {
  for (int c = 1; c <= kDspParamChannels; ++c) SetDspParams(c, kDefaultDspParams);
}

}  // namespace orv
