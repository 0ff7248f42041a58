/*
 * Turns the bytes of a session into request lines, commands and numbers, keeping no state between
 * calls. LumoRecvLine peeks first and then takes no more than one line, so bytes behind its CR LF
 * stay in the connection for the next line or for LumoRecvExact. ParseLumoCommand and LumoNumber
 * work on text alone and answer None or 0 for what they do not accept.
 */
#include "lumo/ULumoProtocol.h"

#include <array>

namespace orv {
namespace {

// With wholeLine the line must equal the word, so "DATACNT " gives None; without it only the start
// is compared, so "DATAGET256" matches with its 256 left behind the word.
struct CommandWord {
  std::string_view word;
  bool wholeLine;
  TLumoCmd cmd;
};

// In the order the checks run; the first match wins.
constexpr std::array<CommandWord, 16> kCommands{{
    {"DATACNT", true, TLumoCmd::DataCnt},
    {"DATAGET", false, TLumoCmd::DataGet},
    {"DATACNF", true, TLumoCmd::DataCnf},
    {"DATASET", false, TLumoCmd::DataSet},
    {"~~LUMORD", false, TLumoCmd::CnfRead},
    {"~~LUMOWR", false, TLumoCmd::CnfWrite},
    {"~~LUMOTSC", false, TLumoCmd::TestSer},
    {"~~LUMOCSC", false, TLumoCmd::CheckSer},
    {"~~LUMOTTC", false, TLumoCmd::TestTcpCli},
    {"~~LUMOCTC", false, TLumoCmd::CheckTcpCli},
    {"~~LUMOTTS", false, TLumoCmd::TestTcpSrv},
    {"~~LUMOCTS", false, TLumoCmd::CheckTcpSrv},
    {"~~LUMOTFC", false, TLumoCmd::TestFtpCli},
    {"~~LUMOCFC", false, TLumoCmd::CheckFtpCli},
    {"~~LUMOTFS", false, TLumoCmd::TestFtpSrv},
    {"~~LUMOCFS", false, TLumoCmd::CheckFtpSrv},
}};

}  // namespace

TLumoCmd ParseLumoCommand(std::string_view line) {
  for (const CommandWord& c : kCommands) {
    if (c.wholeLine ? line == c.word : line.substr(0, c.word.size()) == c.word) return c.cmd;
  }
  return TLumoCmd::None;
}

std::int64_t LumoNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    // Tested after each digit, so v cannot overflow however long the text is. The bound is one
    // above the positive limit to let -2147483648 through; the check after the sign turns
    // +2147483648 into 0.
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return v;
}

std::string LumoRecvLine(ILumoConn& c, std::uint32_t waitMs, TLumoLineEnd* end) {
  TLumoLineEnd ignored;
  TLumoLineEnd& how = end != nullptr ? *end : ignored;
  std::string text;
  char buf[511];
  for (;;) {
    const int ready = c.WaitReadable(waitMs);
    if (ready != 1) {
      how = ready == 0 ? TLumoLineEnd::TimedOut : TLumoLineEnd::Closed;
      return {};
    }
    // Set ahead for the early returns below, where the stream ended, failed or gave less than was
    // peeked.
    how = TLumoLineEnd::Closed;
    const ssize_t n = c.PeekNow(buf, sizeof(buf));
    if (n <= 0) return {};
    const auto len = static_cast<std::size_t>(n);
    // A CR taken with the previous piece may meet its LF at the start of this one.
    if (!text.empty() && text.back() == '\r' && buf[0] == '\n') {
      if (c.RecvNow(buf, 1) != 1) return {};
      text.pop_back();
      how = text.empty() ? TLumoLineEnd::Empty : TLumoLineEnd::Line;
      return text;
    }
    std::size_t stop = len;
    for (std::size_t i = 0; i + 1 < len; ++i) {
      if (buf[i] == '\r' && buf[i + 1] == '\n') {
        stop = i;
        break;
      }
    }
    // Without a CR LF the whole piece is taken, a trailing CR included, which the check above can
    // then pair with an LF that opens the next piece.
    const std::size_t take = stop == len ? len : stop + 2;
    if (c.RecvNow(buf, take) != static_cast<ssize_t>(take)) return {};
    text.append(buf, stop);
    if (stop != len) {
      how = text.empty() ? TLumoLineEnd::Empty : TLumoLineEnd::Line;
      return text;
    }
    if (text.size() > kLumoMaxLine) {
      how = TLumoLineEnd::TooLong;
      return {};
    }
  }
}

std::size_t LumoRecvExact(ILumoConn& c, void* buf, std::size_t len, std::uint32_t waitMs) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t got = 0;
  while (got < len) {
    // A timeout, an error and the end of the stream look alike to the caller: a count below len.
    if (c.WaitReadable(waitMs) != 1) break;
    const ssize_t n = c.RecvNow(p + got, len - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace orv
