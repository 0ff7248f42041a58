#include "core/UMonitorQueues.h"

#include <cassert>
#include <memory>

namespace orv {
namespace {
// Intentionally never freed: threads that still hold a reference at exit must not find them gone.
TBufPacket16* g_sip = nullptr;
TBufPacket16* g_rtp = nullptr;
TBufPacket16* g_lan = nullptr;
}  // namespace

void CreateMonitorQueues() {
  if (g_sip) return;
  g_sip = new TBufPacket16(32768, 128, true);
  g_rtp = new TBufPacket16(32768, 128, true);
  g_lan = new TBufPacket16(65536, 256, true);
}

TBufPacket16& SipMonitorQueue() {
  assert(g_sip);
  return *g_sip;
}
TBufPacket16& RtpMonitorQueue() {
  assert(g_rtp);
  return *g_rtp;
}
TBufPacket16& LanMonitorQueue() {
  assert(g_lan);
  return *g_lan;
}

}  // namespace orv
