#pragma once
// The one timed message box through which every message reaches the operator. The engine only
// sees this function; the window lives in ui/, which registers itself at start-up. Only one box is
// shown at a time: a request while one is open returns 0 at once.
//
// A thread other than the GUI thread never waits on the GUI thread: a box that only informs (OK
// only) is posted to it and journalled, and the caller gets its default result at once; a
// question asked from such a thread gets its default result at once.
#include <cstdint>
#include <string>

namespace orv {

// Flags, as the callers pass them: buttons in the low three bits, the icon above.
inline constexpr std::uint32_t kMbOk = 0;
inline constexpr std::uint32_t kMbOkCancel = 1;
inline constexpr std::uint32_t kMbYesNoCancel = 3;
inline constexpr std::uint32_t kMbYesNo = 4;
inline constexpr std::uint32_t kMbButtonsMask = 7;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbIconKey = 0x80;
inline constexpr std::uint32_t kMbIconMask = 0xF0;

// Results.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

struct MessageBoxRequest {
  std::string text;     // lines separated by CR LF
  std::string caption;
  std::uint32_t flags = 0;
  std::uint32_t timeoutMs = 0;  // 0: no time-out
  int defaultResult = 0;        // the result when the time-out ends the box
};

// What ui/ provides.
class MessageBoxUi {
 public:
  virtual ~MessageBoxUi() = default;
  // True on the thread that owns the windows.
  virtual bool IsGuiThread() const = 0;
  // Shows the box modally; called on the GUI thread only. Returns the button's result, or the
  // default result when the time-out ends it.
  virtual int ShowModal(const MessageBoxRequest& request) = 0;
  // Queues a box to be shown on the GUI thread later; must not wait.
  virtual void Post(const MessageBoxRequest& request) = 0;
  // Closes the box that is open, if any, with its default result. Any thread; must not wait (the
  // box closes on the GUI thread).
  virtual void CloseOpen() {}
};

// Registers the window side (nullptr: none; boxes then return their default result at once).
// The object must stay until it is unregistered.
void SetMessageBoxUi(MessageBoxUi* ui);

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                   std::uint32_t timeoutMs, int defaultResult);

// While the process stops, nobody is there to answer: every box returns its default result at
// once, and turning this on closes the open box with its default. The engine's stop request sets
// it; the end of the shut-down clears it.
void SetMessageBoxesStopping(bool stopping);
// True while a box is open (its modal loop runs on the GUI thread).
bool MessageBoxOpen();

}  // namespace orv
