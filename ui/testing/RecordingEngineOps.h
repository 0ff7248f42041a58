#pragma once
// The engine operations of a test: while one of these exists, every operation a form calls
// through EngineOps() is written into its trace ("StartRecording(1)", "WriteK6UnitConfig(3)")
// and answered from the test's script instead of run, unless the test lets it through.
//
//   RecordingEngineOps ops;
//   ops.QueueResult("StartRecording", kStartNoRecordingsFolder);  // the next start is refused
//   form.Button1->click();
//   EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartRecording(0)"}));
//
// Answers, in this order: a queued result of the operation; a result set for it; a real run
// (PassThrough); the operation's own default (EngineOps.h; 0, or "done" for the module requests).
#include <cstdint>
#include <map>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/EngineOps.h"

namespace orv {

class RecordingEngineOps final : public EngineOperations {
 public:
  RecordingEngineOps();            // puts itself in place
  ~RecordingEngineOps() override;  // puts the engine's back

  // The calls so far, "Name(args)", in order.
  std::vector<std::string> Calls() const;
  // The calls of one operation, or of those whose name starts with the prefix.
  std::vector<std::string> CallsOf(std::string_view op) const;
  int Count(std::string_view op) const;
  void Clear();

  void SetResult(std::string_view op, std::int64_t result);
  void QueueResult(std::string_view op, std::int64_t result);
  // Runs the real operation (still recorded), for operations whose effect the test wants.
  void PassThrough(std::string_view op, bool on = true);

 protected:
  std::int64_t Invoke(const EngineCall& call, const std::function<std::int64_t()>& real) override;

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> calls_;  // op, "op(args)"
  std::map<std::string, std::int64_t, std::less<>> results_;
  std::map<std::string, std::deque<std::int64_t>, std::less<>> queued_;
  std::set<std::string, std::less<>> through_;
};

}  // namespace orv
