/*
 * Routes message boxes through one replaceable service: Messages returns the registered object, or
 * the built-in one while none is set. The built-in service hands timed boxes to core's
 * ShowMessageBox and builds a standard box as a modal QMessageBox. There the flag bits choose the
 * icon and the buttons, and the clicked button is mapped back to core's result code.
 */
#include "ui/common/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace orv {
namespace {

// The answer when no box can be shown: kIdYes for the two button sets that begin with "Tak", kIdOk
// for the rest.
int FirstButton(std::uint32_t flags) {
  const std::uint32_t b = flags & kMbButtonsMask;
  return b == kMbYesNo || b == kMbYesNoCancel ? kIdYes : kIdOk;
}

class ProgramMessages final : public MessageService {
 public:
  int Timed(const QString& text, const QString& caption, std::uint32_t flags,
            std::uint32_t timeoutMs, int defaultResult) override {
    return ShowMessageBox(text.toStdString(), caption.toStdString(), flags, timeoutMs,
                          defaultResult);
  }

  int Standard(const QString& text, const QString& caption, std::uint32_t flags) override {
    if (!qApp || QThread::currentThread() != qApp->thread()) return FirstButton(flags);
    QMessageBox box;
    box.setWindowTitle(caption);
    // Lines end in CR LF, or in a lone CR as some of the original texts have them.
    box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    switch (flags & kMbIconMask) {
      case kMbIconError: box.setIcon(QMessageBox::Critical); break;
      case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
      case kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
      case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    struct Button {
      int result;
      const char* text;
      QMessageBox::ButtonRole role;
    };
    static constexpr Button kOk{kIdOk, "OK", QMessageBox::AcceptRole};
    static constexpr Button kCancel{kIdCancel, "Anuluj", QMessageBox::RejectRole};
    static constexpr Button kYes{kIdYes, "Tak", QMessageBox::YesRole};
    static constexpr Button kNo{kIdNo, "Nie", QMessageBox::NoRole};
    std::vector<Button> buttons;
    switch (flags & kMbButtonsMask) {
      case kMbOkCancel: buttons = {kOk, kCancel}; break;
      case kMbYesNoCancel: buttons = {kYes, kNo, kCancel}; break;
      case kMbYesNo: buttons = {kYes, kNo}; break;
      default: buttons = {kOk}; break;
    }
    // Pairs each button with its result in the order shown. It cannot end up empty, since unknown
    // button flags give a lone OK, so front and back are valid below.
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const Button& b : buttons)
      made.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.result);
    box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    box.exec();
    for (const auto& [button, result] : made)
      if (box.clickedButton() == button) return result;
    // Closed without a button (Escape where the box has no Cancel): the last button's answer.
    return made.back().second;
  }
};

ProgramMessages g_program;
std::atomic<MessageService*> g_service{nullptr};

}  // namespace

MessageService& Messages() {
  // Pairs with the release store in SetMessageService: a thread that sees the new pointer also
  // sees the object as it was set up before registration.
  MessageService* s = g_service.load(std::memory_order_acquire);
  return s != nullptr ? *s : g_program;
}

void SetMessageService(MessageService* service) {
  g_service.store(service, std::memory_order_release);
}

}  // namespace orv
