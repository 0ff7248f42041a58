#include "k6/UK6Globals.h"

#include <mutex>

namespace orv {
namespace {
std::array<std::atomic<bool>, 8> g_reconfig{};
std::mutex g_audioMutex;
std::array<TK6AudioChannelState, 256> g_audio{};
}  // namespace

void ClearK6ReconfigFlags() {
  for (auto& f : g_reconfig) f.store(false);
}

bool GetK6ReconfigFlag(int module) {
  return module >= 1 && module <= 8 && g_reconfig[module - 1].load();
}

void SetK6ReconfigFlag(int module, bool on) {
  if (module >= 1 && module <= 8) g_reconfig[module - 1].store(on);
}

void InitK6AudioState() {
  std::lock_guard l(g_audioMutex);
  for (auto& c : g_audio) {
    c = TK6AudioChannelState{};
    c.Limit = 80000;
    c.Value = 120;
    c.Time = 0.0;
    c.Tone = TToneParams{0.1f, 0.2f, 3000.0f, 1000000.0f, 2};
  }
}

TK6AudioChannelState GetK6AudioChannelState(int channel) {
  if (channel < 1 || channel > 256) return {};
  std::lock_guard l(g_audioMutex);
  return g_audio[channel - 1];
}

}  // namespace orv
