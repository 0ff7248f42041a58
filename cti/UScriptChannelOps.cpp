#include "cti/UScriptChannelOps.h"

#include <atomic>

namespace orv {
namespace {

constexpr TScriptChannelOps kNoOps{};
std::atomic<const TScriptChannelOps*> g_ops{nullptr};

}  // namespace

void SetScriptChannelOps(const TScriptChannelOps* ops) {
  g_ops.store(ops, std::memory_order_release);
}

const TScriptChannelOps& ScriptChannelOps() {
  const TScriptChannelOps* ops = g_ops.load(std::memory_order_acquire);
  return ops != nullptr ? *ops : kNoOps;
}

}  // namespace orv
