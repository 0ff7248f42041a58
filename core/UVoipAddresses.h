#pragma once
// The six addresses of a VoIP channel (its control stream's and its voice's MAC, IPv4 and IPv6
// address), listed once: the module's configuration entry carries them in this order and the
// window's copy of a channel's settings takes them whole.
#include "core/URecordingSettings.h"

namespace orv {

inline constexpr const record::Field* const kChannelVoipAddressFields[] = {
    &kChannelVoipCtlMac,   &kChannelVoipCtlIp4,   &kChannelVoipCtlIp6,
    &kChannelVoipAudioMac, &kChannelVoipAudioIp4, &kChannelVoipAudioIp6,
};

}  // namespace orv
