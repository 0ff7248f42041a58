#include "ui/testing/RecordingEngineOps.h"

namespace orv {

RecordingEngineOps::RecordingEngineOps() { SetEngineOperations(this); }

RecordingEngineOps::~RecordingEngineOps() { SetEngineOperations(nullptr); }

std::vector<std::string> RecordingEngineOps::Calls() const {
  std::lock_guard l(lock_);
  std::vector<std::string> out;
  for (const auto& c : calls_) out.push_back(c.second);
  return out;
}

std::vector<std::string> RecordingEngineOps::CallsOf(std::string_view op) const {
  std::lock_guard l(lock_);
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (c.first.starts_with(op)) out.push_back(c.second);
  return out;
}

int RecordingEngineOps::Count(std::string_view op) const {
  std::lock_guard l(lock_);
  int n = 0;
  for (const auto& c : calls_) n += c.first == op ? 1 : 0;
  return n;
}

void RecordingEngineOps::Clear() {
  std::lock_guard l(lock_);
  calls_.clear();
}

void RecordingEngineOps::SetResult(std::string_view op, std::int64_t result) {
  std::lock_guard l(lock_);
  results_.insert_or_assign(std::string(op), result);
}

void RecordingEngineOps::QueueResult(std::string_view op, std::int64_t result) {
  std::lock_guard l(lock_);
  queued_[std::string(op)].push_back(result);
}

void RecordingEngineOps::PassThrough(std::string_view op, bool on) {
  std::lock_guard l(lock_);
  if (on) through_.insert(std::string(op));
  else if (auto it = through_.find(op); it != through_.end()) through_.erase(it);
}

std::int64_t RecordingEngineOps::Invoke(const EngineCall& call,
                                        const std::function<std::int64_t()>& real) {
  bool runReal = false;
  std::int64_t result = call.fakeResult;
  {
    std::lock_guard l(lock_);
    std::string op(call.op);
    calls_.emplace_back(op, op + "(" + call.args + ")");
    if (auto q = queued_.find(call.op); q != queued_.end() && !q->second.empty()) {
      result = q->second.front();
      q->second.pop_front();
    } else if (auto r = results_.find(call.op); r != results_.end()) {
      result = r->second;
    } else {
      runReal = through_.contains(call.op);
    }
  }
  // The real operation runs outside the lock: it may take long and call back into the window.
  return runReal ? real() : result;
}

}  // namespace orv
