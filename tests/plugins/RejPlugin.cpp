// A record plug-in for the collector tests ("Rej.dll"): RejAddRoz keeps each record it is given
// and RejGetRoz hands them back in order with Notatka "REJ", so a test sees both ways. Written
// from the entry points alone; the record is handled as 512 raw bytes at its documented offsets.
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {
constexpr std::size_t kRecord = 512;
constexpr std::size_t kNotatka = 178;  // short string of 32
std::mutex g_mutex;
std::deque<std::vector<std::uint8_t>> g_records;
int g_opens = 0, g_closes = 0, g_adds = 0;
}  // namespace

extern "C" {
std::int32_t RejOpen() {
  std::lock_guard<std::mutex> g(g_mutex);
  ++g_opens;
  return 0;
}
std::int32_t RejAddRoz(void* rec, std::uint8_t) {
  std::lock_guard<std::mutex> g(g_mutex);
  ++g_adds;
  const auto* b = static_cast<const std::uint8_t*>(rec);
  g_records.emplace_back(b, b + kRecord);
  return 0;
}
std::int32_t RejGetRoz(void* rec, std::uint8_t) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (g_records.empty()) return -1;
  auto* b = static_cast<std::uint8_t*>(rec);
  std::memcpy(b, g_records.front().data(), kRecord);
  g_records.pop_front();
  b[kNotatka] = 3;
  std::memcpy(b + kNotatka + 1, "REJ", 3);
  return 0;
}
std::int32_t RejClose() {
  std::lock_guard<std::mutex> g(g_mutex);
  ++g_closes;
  return 0;
}
// For the tests: how often each entry point ran.
void RejTestCounts(int* opens, int* adds, int* closes) {
  std::lock_guard<std::mutex> g(g_mutex);
  *opens = g_opens;
  *adds = g_adds;
  *closes = g_closes;
}
}
