#pragma once
// The Lumo line protocol: requests are lines ending in CR LF; replies are lines, except the raw
// bytes of DATAGET and the record of ~~LUMORD. Matching is case-sensitive; DATACNT and DATACNF
// must be the whole line, every other command only has to begin it.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

enum class TLumoCmd : std::uint8_t {
  None,         // no reply
  DataCnt,      // "DATACNT": bytes queued
  DataGet,      // "DATAGET" n: the oldest n bytes
  DataCnf,      // "DATACNF": "0;0;0;0"
  DataSet,      // "DATASET": "OK"
  CnfRead,      // "~~LUMORD": "818" and the record
  CnfWrite,     // "~~LUMOWR": a length line and the record
  TestSer,      // "~~LUMOTSC"
  CheckSer,     // "~~LUMOCSC"
  TestTcpCli,   // "~~LUMOTTC"
  CheckTcpCli,  // "~~LUMOCTC"
  TestTcpSrv,   // "~~LUMOTTS"
  CheckTcpSrv,  // "~~LUMOCTS"
  TestFtpCli,   // "~~LUMOTFC"
  CheckFtpCli,  // "~~LUMOCFC"
  TestFtpSrv,   // "~~LUMOTFS"
  CheckFtpSrv,  // "~~LUMOCFS"
};

// A request longer than this ends the session: nothing the clients send comes near it.
inline constexpr std::size_t kLumoMaxLine = 4096;

// The command of a request line (without its CR LF).
TLumoCmd ParseLumoCommand(std::string_view line);

// A decimal whole number as the protocol takes one (leading blanks and a sign allowed, nothing
// after the digits, within 32 bits); 0 for any other text.
std::int64_t LumoNumber(std::string_view text);

// The byte stream of one session, so the session runs over a socket or, in the fuzz target,
// over bytes in memory.
class ILumoConn {
 public:
  virtual ~ILumoConn() = default;
  // 1 when bytes (or the end) are waiting, 0 after timeoutMs, <0 on error.
  virtual int WaitReadable(std::uint32_t timeoutMs) = 0;
  // Looks at / takes up to len waiting bytes without waiting: >0, 0 at the end, <0 error.
  virtual ssize_t PeekNow(void* buf, std::size_t len) = 0;
  virtual ssize_t RecvNow(void* buf, std::size_t len) = 0;
  // Sends all bytes; false when that failed.
  virtual bool Send(const void* data, std::size_t len) = 0;
};

// How a request line ended.
enum class TLumoLineEnd : std::uint8_t {
  Line,      // a line with text
  Empty,     // CR LF alone
  Closed,    // the stream ended or failed first
  TimedOut,  // a wait for more ran out first
  TooLong,   // it grew past kLumoMaxLine
};

// Reads one request line, waiting up to waitMs for each piece. Empty unless *end (when given)
// is Line.
std::string LumoRecvLine(ILumoConn& c, std::uint32_t waitMs, TLumoLineEnd* end = nullptr);

// Takes exactly len bytes, waiting up to waitMs for each piece; returns how many came.
std::size_t LumoRecvExact(ILumoConn& c, void* buf, std::size_t len, std::uint32_t waitMs);

}  // namespace orv
