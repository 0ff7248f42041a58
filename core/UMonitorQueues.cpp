#include "core/UMonitorQueues.h"

#include <mutex>

namespace orv {
namespace {
// Intentionally never freed: threads that still hold a reference at exit must not find them gone.
TBufPacket16* g_sip = nullptr;
TBufPacket16* g_rtp = nullptr;
TBufPacket16* g_lan = nullptr;
}  // namespace

void CreateMonitorQueues() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_sip = new TBufPacket16(32768, 128, true);
    g_rtp = new TBufPacket16(32768, 128, true);
    g_lan = new TBufPacket16(65536, 256, true);
  });
}

// A monitor window may open before the engine has made the queues (the window without a server
// run): it then finds them empty instead of nothing.
TBufPacket16& SipMonitorQueue() {
  CreateMonitorQueues();
  return *g_sip;
}
TBufPacket16& RtpMonitorQueue() {
  CreateMonitorQueues();
  return *g_rtp;
}
TBufPacket16& LanMonitorQueue() {
  CreateMonitorQueues();
  return *g_lan;
}

}  // namespace orv
