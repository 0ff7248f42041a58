#pragma once
// Per-channel parameters of the guarded DTMF detector, set by the channel scripts and read by the
// channel's link thread. Each field is an atomic of its own: a reader may see one field of an
// update before another, which the detector tolerates (each field is a threshold on its own).
#include <cstdint>

namespace orv {

inline constexpr int kDspParamChannels = 256;

struct TDspParams {
  float drange;        // share of the strongest DTMF energy a tone must reach to count
  float vrange;        // largest guard energy allowed, as a share of the strongest DTMF energy
  float dthresh;       // smallest DTMF energy that can make a digit
  float vthresh;       // kept for the scripts; it does not change the digits reported
  std::uint8_t sdigi;  // blocks a digit must last before it is reported
};

inline constexpr TDspParams kDefaultDspParams{0.1f, 0.2f, 3000.0f, 1000000.0f, 2};

// Channel 1..256. Out of range: Get gives the defaults, the setters do nothing and say false.
TDspParams GetDspParams(int channel);
bool SetDspParams(int channel, const TDspParams& params);
bool SetDspDrange(int channel, float value);
bool SetDspVrange(int channel, float value);
bool SetDspDthresh(int channel, float value);
bool SetDspVthresh(int channel, float value);
bool SetDspSdigi(int channel, std::uint8_t value);

// Every channel back to the defaults (the table starts with them; start-up may call this again).
void ResetDspParams();

}  // namespace orv
