#pragma once
// The one way a form shows a message box. Two boxes exist: the timed box (core's ShowMessageBox,
// drawn by TWMessage: one box at a time, an optional time-out that answers the default, workers
// answered at once) and the standard application box (modal, no time-out). A form never makes a
// QMessageBox of its own: it calls ShowTimedBox or ShowStandardBox, and tests put a scripted
// service in place (ui/testing/ScriptedMessageBox.h) that records what was shown and answers.
//
// Flags and results are core's (core/UMessage.h): buttons kMbOk, kMbOkCancel, kMbYesNoCancel,
// kMbYesNo; icons kMbIconError, kMbIconQuestion, kMbIconWarning, kMbIconInformation; results kIdOk,
// kIdCancel, kIdYes, kIdNo. Texts are the forms' Qt strings; lines are separated by "\r\n".
#include <QString>
#include <cstdint>

#include "core/UMessage.h"

namespace orv {

enum class BoxKind : std::uint8_t { Timed, Standard };

class MessageService {
 public:
  virtual ~MessageService() = default;
  // The timed box: the pressed button's result, defaultResult when timeoutMs (0: none) runs
  // out, 0 at once when another timed box is already open.
  virtual int Timed(const QString& text, const QString& caption, std::uint32_t flags,
                    std::uint32_t timeoutMs, int defaultResult) = 0;
  // The standard box: the pressed button's result. Off the GUI thread it is not shown and
  // answers its first button (kIdOk or kIdYes).
  virtual int Standard(const QString& text, const QString& caption, std::uint32_t flags) = 0;
};

// The service in use: the one set by SetMessageService, else the program's own.
MessageService& Messages();
// nullptr puts the program's own back. The object must stay until it is unregistered.
void SetMessageService(MessageService* service);

inline int ShowTimedBox(const QString& text, const QString& caption, std::uint32_t flags,
                        std::uint32_t timeoutMs, int defaultResult) {
  return Messages().Timed(text, caption, flags, timeoutMs, defaultResult);
}
inline int ShowStandardBox(const QString& text, const QString& caption, std::uint32_t flags) {
  return Messages().Standard(text, caption, flags);
}

// What every window says when a file it was told to write could not be written: "Błąd zapisu
// pliku." under "Błąd" with the error icon, in the timed box (timeoutMs 0: until it is closed).
inline constexpr char kWriteErrorText[] = "Błąd zapisu pliku.";
inline void ShowWriteError(std::uint32_t timeoutMs = 0) {
  (void)ShowTimedBox(QString::fromUtf8(kWriteErrorText), QString::fromUtf8("Błąd"), kMbOk | kMbIconError,
                     timeoutMs, kIdOk);
}

}  // namespace orv
