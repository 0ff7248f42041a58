// Every conversion that reads text from outside (settings, client commands, records): none may
// read outside its input or its output buffer, whatever the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/UConvert.h"
#include "core/UFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  (void)orv::StrToInt64Val(s);
  std::int32_t v;
  (void)orv::TryStrToIntStrict(s, v);
  (void)orv::StrToCurrDot(s);
  (void)orv::StrToBool01(s);
  (void)orv::MMSSToSeconds(s);
  std::uint16_t a, b, c;
  (void)orv::ParseDateYMonD(s, a, b, c);
  std::uint8_t out[16];
  orv::HexToBytes(s, out, 16);
  orv::StrToMac(out, s);
  orv::StrToIPv4(out, s);
  orv::StrToIPv6(out, s);
  (void)orv::IPv4Unpad(s);
  (void)orv::IPv4StrToDWord(s);
  (void)orv::BCDToNumber(s);
  const std::string packed = orv::NumberToBCD(s);
  (void)orv::BCDToNumber(packed);
  const std::size_t half = s.size() / 2;
  (void)orv::FuzzyCompare(s.substr(0, half), s.substr(half));
  std::uint8_t rec[16];
  if (orv::HexToKeyRecord(s, rec) && s.size() == 16) {
    // A valid id reads back in upper case.
    std::string upper = s;
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 32);
    if (orv::KeyRecordToHex(rec) != upper) __builtin_trap();
  }
  return 0;
}
