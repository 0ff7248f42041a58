#include "core/UMessage.h"

#include <atomic>

#include "core/UFiles.h"

namespace orv {
namespace {

std::atomic<MessageBoxUi*> g_ui{nullptr};
// The one-box rule. Only the GUI thread opens boxes, so a plain flag there would do; atomic so that
// a test or a stray caller cannot make it a data race.
std::atomic<bool> g_open{false};

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

void SetMessageBoxUi(MessageBoxUi* ui) { g_ui.store(ui, std::memory_order_release); }

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                   std::uint32_t timeoutMs, int defaultResult) {
  MessageBoxUi* ui = g_ui.load(std::memory_order_acquire);
  if (!ui) return defaultResult;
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
