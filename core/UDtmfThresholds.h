#pragma once
// The DTMF detector thresholds shared by all channels: the scripts set them ("dsp_dtmf_t_hold="
// and the others) on the engine thread while the K6 link threads read them. Each is one atomic
// single-precision value, so a reader sees a value whole, old or new.
#include <array>
#include <cstdint>
#include <string_view>

namespace orv {

enum class TDtmfThreshold : std::uint8_t { THold, RTwist, NTwist, PeakR, PeakC, TotEn };
inline constexpr int kDtmfThresholdCount = 6;

// The values the program starts with and "dsp_dtmf_reset" restores.
inline constexpr std::array<float, kDtmfThresholdCount> kDtmfThresholdDefaults = {
    80000000.0f, 2.5f, 6.3f, 6.3f, 6.3f, 42.0f};

float GetDtmfThreshold(TDtmfThreshold which);
void SetDtmfThreshold(TDtmfThreshold which, float value);
// Every threshold back to its default.
void ResetDtmfThresholds();

}  // namespace orv
