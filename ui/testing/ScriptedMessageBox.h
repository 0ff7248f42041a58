#pragma once
// The message boxes of a test: while one of these exists, every box a form shows (the timed box
// and the standard box) and every box the engine shows through core's ShowMessageBox is recorded
// here instead of drawn, and answered from a queue the test fills, or, when the queue is empty,
// as its time-out would answer it (the default result). Timed boxes still pass through core, so
// the one-box rule holds: a box asked for while another is open returns 0 and is not recorded.
//
//   ScriptedMessageBox boxes;
//   boxes.Answer(kIdNo);                      // the next box is answered "Nie"
//   form.Button17->click();
//   ASSERT_EQ(boxes.Shown().size(), 1u);
//   EXPECT_EQ(boxes.Shown()[0].text, "...");  // byte for byte
//   EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconInformation);
//
// Create it on the GUI thread; its destructor removes it (core is then left without a box, as
// in a test program that installed none).
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "ui/common/MessageService.h"

namespace orv {

struct ShownBox {
  BoxKind kind = BoxKind::Timed;
  QString caption;
  QString text;
  std::uint32_t flags = 0;
  std::uint32_t timeoutMs = 0;  // 0 for the standard box
  int defaultResult = 0;        // the standard box: its first button
  int result = 0;               // what the box answered
  bool posted = false;          // asked from a worker: the worker got the default at once
  bool unanswered = false;      // no time-out and nothing queued: a person would still be asked

  std::uint32_t Icon() const { return flags & kMbIconMask; }
  std::uint32_t Buttons() const { return flags & kMbButtonsMask; }
};

class ScriptedMessageBox final : public MessageService {
 public:
  ScriptedMessageBox();
  ~ScriptedMessageBox() override;
  ScriptedMessageBox(const ScriptedMessageBox&) = delete;
  ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

  // Queues the answer of the next box shown (kIdOk, kIdYes, kIdNo, kIdCancel).
  void Answer(int result);
  // Called with each box as it is shown, before it answers (for example to take a screenshot
  // of the form behind it, or to ask for a second box while this one is open).
  void OnShow(std::function<void(const ShownBox&)> hook);

  // Every box shown, in order. Thread-safe copy.
  std::vector<ShownBox> Shown() const;
  // Boxes that had no time-out and found the answer queue empty.
  int Unanswered() const;
  // Forgets what was shown and the answers still queued.
  void Clear();

  // MessageService
  int Timed(const QString& text, const QString& caption, std::uint32_t flags,
            std::uint32_t timeoutMs, int defaultResult) override;
  int Standard(const QString& text, const QString& caption, std::uint32_t flags) override;

 private:
  class CoreUi;
  int Record(ShownBox box);

  mutable std::mutex lock_;
  std::deque<int> answers_;
  std::vector<ShownBox> shown_;
  std::function<void(const ShownBox&)> hook_;
  CoreUi* core_;
};

}  // namespace orv
