// The client session's readers of outside bytes: the line framing over look-ahead windows of
// every size, count lines and key records. None may read outside its input, and the framing
// must give back exactly the lines between the CR LFs.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/UConvert.h"
#include "server/UClientSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the window size (1 to 511), the rest is the stream.
  const std::size_t window = 1 + data[0] % orv::kLineLookAhead;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t at = 0;
  std::string line;
  std::size_t lineStart = 0;
  while (at < stream.size()) {
    const std::string_view look = stream.substr(at, window);
    const orv::TLineStep step = orv::ClientLineStep(line, look);
    if (step.Take == 0 || step.Take > look.size() || step.Keep > step.Take) __builtin_trap();
    if (step.DropCr) line.pop_back();
    line.append(look.data(), step.Keep);
    at += step.Take;
    if (step.Ends) {
      // The line is the stream up to its first CR LF.
      const auto crlf = stream.find("\r\n", lineStart);
      if (crlf == std::string_view::npos || stream.substr(lineStart, crlf - lineStart) != line ||
          at != crlf + 2)
        __builtin_trap();
      line.clear();
      lineStart = at;
    }
  }
  (void)orv::StrToInt64Val(stream);
  std::uint8_t record[16];
  (void)orv::ParseClientKeyRecord(stream, record);
  return 0;
}
