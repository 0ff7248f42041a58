/*
 * Keeps one process-wide pointer to the installed operations table and substitutes an all-null
 * table when there is none, so callers test single slots and never the table itself.
 */
#include "cti/UScriptChannelOps.h"

#include <atomic>

#include "core/ULogSys.h"

namespace orv {
namespace {

constexpr TScriptChannelOps kNoOps{};
std::atomic<const TScriptChannelOps*> g_ops{nullptr};

}  // namespace

void SetScriptChannelOps(const TScriptChannelOps* ops) {
  // Pairs with the acquire load below: a reader that sees the pointer also sees the slots filled
  // before it.
  g_ops.store(ops, std::memory_order_release);
}

const TScriptChannelOps& ScriptChannelOps() {
  const TScriptChannelOps* ops = g_ops.load(std::memory_order_acquire);
  return ops != nullptr ? *ops : kNoOps;
}

void ReportEngineEvent(std::uint8_t no, std::uint32_t par0, std::uint16_t par1,
                       const std::string& par2) {
  if (const auto f = ScriptChannelOps().ReportEvent) f(no, par0, par1, par2);
  else ReportSystemEvent(no, par0, par1, par2);
}

}  // namespace orv
