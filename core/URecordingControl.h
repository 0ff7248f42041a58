#pragma once
// Per-channel recording control values of the recording state block that the recording processor,
// the K6 supervisor, the ISDN decoders and the channel scripts share: the recording-requested flag,
// the file idle deadline, the call release time and the hold marks of the module channels.
//
// Memory only, zero when the process starts. Bytes and tick counts are atomics read and written
// without a lock; date-times are copied under RecordingStateLock(). Numbers out of range are
// refused: a getter gives 0, a setter changes nothing.
#include <cstdint>

#include "core/DateTime.h"

namespace orv {

inline constexpr std::uint8_t kModuleChannelCount = 32;

// Zeroes every value of this header (program start; tests).
void ClearRecordingControl();

// Channel 1-256: the flag a start request sets and every stop clears (the scripts read it).
std::uint8_t GetChannelRecording(std::uint16_t channel);
void SetChannelRecording(std::uint16_t channel, std::uint8_t v);

// Channel 1-256: 32-bit tick by which the open file expects audio again (now + 30 s at each open
// and each audio block).
std::uint32_t GetRecIdleDeadline(std::uint16_t channel);
void SetRecIdleDeadline(std::uint16_t channel, std::uint32_t tick);

// Channel 1-256: 32-bit tick at which the ringing of an analogue channel counts as ended.
std::uint32_t GetChannelRingDeadline(std::uint16_t channel);
void SetChannelRingDeadline(std::uint16_t channel, std::uint32_t tick);

// Channel 1-256: until when a released ISDN call waits for its call record (0 = none).
TDateTime GetCallReleaseTime(std::uint16_t channel);
void SetCallReleaseTime(std::uint16_t channel, TDateTime t);

// Hold mark of module 1-8, module channel 1-32: its expiry, its value and a second byte (an
// escalation count of the card recovery).
TDateTime GetModuleChannelHoldUntil(std::uint8_t module, std::uint8_t channel);
void SetModuleChannelHoldUntil(std::uint8_t module, std::uint8_t channel, TDateTime t);
std::uint8_t GetModuleChannelHoldValue(std::uint8_t module, std::uint8_t channel);
void SetModuleChannelHoldValue(std::uint8_t module, std::uint8_t channel, std::uint8_t v);
std::uint8_t GetModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel);
void SetModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel, std::uint8_t v);
void IncModuleChannelHoldFlag(std::uint8_t module, std::uint8_t channel);

}  // namespace orv
