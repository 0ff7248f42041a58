#include "core/UMessage.h"

#include <atomic>

#include "core/UFiles.h"

namespace orv {
namespace {

std::atomic<MessageBoxUi*> g_ui{nullptr};
// The one-box rule. Only the GUI thread opens boxes, so a plain flag there would do; atomic so that
// a test or a stray caller cannot make it a data race.
std::atomic<bool> g_open{false};
std::atomic<bool> g_stopping{false};

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

void SetMessageBoxUi(MessageBoxUi* ui) { g_ui.store(ui, std::memory_order_release); }

void SetMessageBoxesStopping(bool stopping) {
  g_stopping.store(stopping);
  if (!stopping) return;
  if (MessageBoxUi* ui = g_ui.load(std::memory_order_acquire)) ui->CloseOpen();
}

bool MessageBoxOpen() { return g_open.load(); }

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                   std::uint32_t timeoutMs, int defaultResult) {
  MessageBoxUi* ui = g_ui.load(std::memory_order_acquire);
  if (!ui || g_stopping.load()) return defaultResult;
  const MessageBoxRequest req{text, caption, flags, timeoutMs, defaultResult};
  if (!ui->IsGuiThread()) {
    if ((flags & kMbButtonsMask) == kMbOk) {
      WriteOvlLog(OneLine(caption + ": " + text), 0);
      ui->Post(req);
    }
    return defaultResult;
  }
  bool expected = false;
  if (!g_open.compare_exchange_strong(expected, true)) return 0;
  const int result = ui->ShowModal(req);
  g_open.store(false);
  return result;
}

}  // namespace orv
