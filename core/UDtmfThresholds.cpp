#include "core/UDtmfThresholds.h"

#include <atomic>

namespace orv {
namespace {

std::atomic<float> g_thresholds[kDtmfThresholdCount] = {
    kDtmfThresholdDefaults[0], kDtmfThresholdDefaults[1], kDtmfThresholdDefaults[2],
    kDtmfThresholdDefaults[3], kDtmfThresholdDefaults[4], kDtmfThresholdDefaults[5]};

std::atomic<float>& Slot(TDtmfThreshold which) {
  return g_thresholds[static_cast<int>(which) % kDtmfThresholdCount];
}

}  // namespace

float GetDtmfThreshold(TDtmfThreshold which) { return Slot(which).load(std::memory_order_relaxed); }
void SetDtmfThreshold(TDtmfThreshold which, float value) {
  Slot(which).store(value, std::memory_order_relaxed);
}
void ResetDtmfThresholds() {
  for (int i = 0; i < kDtmfThresholdCount; ++i)
    g_thresholds[i].store(kDtmfThresholdDefaults[i], std::memory_order_relaxed);
}

}  // namespace orv
