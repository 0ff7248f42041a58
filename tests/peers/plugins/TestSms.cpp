// A test SMS plug-in with the three entry points of the server's SMS plug-in ABI. It sends nothing:
// every call goes to a log, its UTF-16 texts as hexadecimal code units ("[0041 0142]"), which
// TestSmsLog hands out; TestSmsSetStartResult sets what SMSStart returns (0 unless set).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gMutex;
std::string gLog;
std::int32_t gStartResult = 0;

std::string Units(const char16_t* t) {
  std::string s = "[";
  for (; t && *t; ++t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%04x", s.size() > 1 ? " " : "", static_cast<unsigned>(*t));
    s += buf;
  }
  return s + "]";
}

}  // namespace

extern "C" {

void TestSmsSetStartResult(std::int32_t r) {
  std::lock_guard g(gMutex);
  gStartResult = r;
}

int TestSmsLog(char* out, int size) {
  std::lock_guard g(gMutex);
  if (out && size > 0) {
    const std::size_t n = gLog.size() < static_cast<std::size_t>(size - 1) ? gLog.size() : size - 1;
    std::memcpy(out, gLog.data(), n);
    out[n] = '\0';
  }
  return static_cast<int>(gLog.size());
}

std::int32_t SMSStart(std::uint8_t port, std::int32_t mode, const char16_t* text) {
  std::lock_guard g(gMutex);
  gLog += "SMSStart " + std::to_string(port) + " " + std::to_string(mode) + " " + Units(text) + "\n";
  return gStartResult;
}

std::int32_t SMSSend(const char16_t* number, const char16_t* text) {
  std::lock_guard g(gMutex);
  gLog += "SMSSend " + Units(number) + " " + Units(text) + "\n";
  return 0;
}

void SMSStop() {
  std::lock_guard g(gMutex);
  gLog += "SMSStop\n";
}

}  // extern "C"
