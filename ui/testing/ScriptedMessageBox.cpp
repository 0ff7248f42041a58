#include "ui/testing/ScriptedMessageBox.h"

#include <QApplication>
#include <QThread>

namespace orv {

class ScriptedMessageBox::CoreUi final : public MessageBoxUi {
 public:
  explicit CoreUi(ScriptedMessageBox& owner) : owner_(owner) {}
  bool IsGuiThread() const override {
    return qApp != nullptr && QThread::currentThread() == qApp->thread();
  }
  int ShowModal(const MessageBoxRequest& r) override {
    ShownBox b;
    b.kind = BoxKind::Timed;
    b.caption = QString::fromStdString(r.caption);
    b.text = QString::fromStdString(r.text);
    b.flags = r.flags;
    b.timeoutMs = r.timeoutMs;
    b.defaultResult = r.defaultResult;
    return owner_.Record(b);
  }
  void Post(const MessageBoxRequest& r) override {
    ShownBox b;
    b.kind = BoxKind::Timed;
    b.caption = QString::fromStdString(r.caption);
    b.text = QString::fromStdString(r.text);
    b.flags = r.flags;
    b.timeoutMs = r.timeoutMs;
    b.defaultResult = r.defaultResult;
    b.result = r.defaultResult;
    b.posted = true;
    std::lock_guard l(owner_.lock_);
    owner_.shown_.push_back(b);
  }

 private:
  ScriptedMessageBox& owner_;
};

ScriptedMessageBox::ScriptedMessageBox() : core_(new CoreUi(*this)) {
  SetMessageService(this);
  SetMessageBoxUi(core_);
}

ScriptedMessageBox::~ScriptedMessageBox() {
  SetMessageBoxUi(nullptr);
  SetMessageService(nullptr);
  delete core_;
}

void ScriptedMessageBox::Answer(int result) {
  std::lock_guard l(lock_);
  answers_.push_back(result);
}

void ScriptedMessageBox::OnShow(std::function<void(const ShownBox&)> hook) {
  std::lock_guard l(lock_);
  hook_ = std::move(hook);
}

std::vector<ShownBox> ScriptedMessageBox::Shown() const {
  std::lock_guard l(lock_);
  return shown_;
}

int ScriptedMessageBox::Unanswered() const {
  std::lock_guard l(lock_);
  int n = 0;
  for (const ShownBox& b : shown_) n += b.unanswered ? 1 : 0;
  return n;
}

void ScriptedMessageBox::Clear() {
  std::lock_guard l(lock_);
  shown_.clear();
  answers_.clear();
}

int ScriptedMessageBox::Record(ShownBox box) {
  std::function<void(const ShownBox&)> hook;
  {
    std::lock_guard l(lock_);
    hook = hook_;
  }
  // The hook runs while the box is "open", outside the lock, so it may ask for another box.
  if (hook) hook(box);
  std::lock_guard l(lock_);
  if (!answers_.empty()) {
    box.result = answers_.front();
    answers_.pop_front();
  } else {
    box.result = box.defaultResult;
    box.unanswered = box.timeoutMs == 0;
  }
  shown_.push_back(box);
  return box.result;
}

int ScriptedMessageBox::Timed(const QString& text, const QString& caption, std::uint32_t flags,
                              std::uint32_t timeoutMs, int defaultResult) {
  return ShowMessageBox(text.toStdString(), caption.toStdString(), flags, timeoutMs, defaultResult);
}

int ScriptedMessageBox::Standard(const QString& text, const QString& caption,
                                 std::uint32_t flags) {
  ShownBox b;
  b.kind = BoxKind::Standard;
  b.caption = caption;
  b.text = text;
  b.flags = flags;
  const std::uint32_t buttons = flags & kMbButtonsMask;
  b.defaultResult = buttons == kMbYesNo || buttons == kMbYesNoCancel ? kIdYes : kIdOk;
  if (qApp == nullptr || QThread::currentThread() != qApp->thread()) {
    b.result = b.defaultResult;
    b.posted = true;
    std::lock_guard l(lock_);
    shown_.push_back(b);
    return b.result;
  }
  return Record(b);
}

}  // namespace orv
