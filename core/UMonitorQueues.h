#pragma once
// The three monitor packet queues of the K6 links: SIP, RTP and raw LAN frames. Created once by
// the start-up and kept for the life of the process, so no link thread can outlive them.
#include "core/USyncBuf.h"

namespace orv {

void CreateMonitorQueues();
TBufPacket16& SipMonitorQueue();
TBufPacket16& RtpMonitorQueue();
TBufPacket16& LanMonitorQueue();

}  // namespace orv
