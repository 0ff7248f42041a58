/*
 * Checks the command table, the number reader and the two receive functions without a socket.
 * PieceConn plays the connection and hands out its strings one at a time, so a test decides where
 * a line is cut. A wait with nothing left returns 0 at once, which the readers take as a timeout,
 * so no test really waits.
 */
#include "lumo/ULumoProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace orv {
namespace {

TEST(LumoProtocol, CommandWords) {
  struct Case {
    const char* line;
    TLumoCmd cmd;
  };
  // A trailing blank spoils DATACNT, which must be the whole line, while extra text after a prefix
  // word does no harm. Anything before the word spoils both kinds.
  const Case cases[] = {
      {"DATACNT", TLumoCmd::DataCnt},
      {"DATACNT ", TLumoCmd::None},
      {" DATACNT", TLumoCmd::None},
      {"datacnt", TLumoCmd::None},
      {"DATAGET256", TLumoCmd::DataGet},
      {"DATAGET", TLumoCmd::DataGet},
      {"DATACNF", TLumoCmd::DataCnf},
      {"DATACNFX", TLumoCmd::None},
      {"DATASET 1;2;3", TLumoCmd::DataSet},
      {"~~LUMORD", TLumoCmd::CnfRead},
      {"~~LUMORDxyz", TLumoCmd::CnfRead},
      {"x~~LUMORD", TLumoCmd::None},
      {"~~LUMOWR", TLumoCmd::CnfWrite},
      {"~~LUMOTSC", TLumoCmd::TestSer},
      {"~~LUMOCSC", TLumoCmd::CheckSer},
      {"~~LUMOTTC", TLumoCmd::TestTcpCli},
      {"~~LUMOCTC", TLumoCmd::CheckTcpCli},
      {"~~LUMOTTS", TLumoCmd::TestTcpSrv},
      {"~~LUMOCTS", TLumoCmd::CheckTcpSrv},
      {"~~LUMOTFC", TLumoCmd::TestFtpCli},
      {"~~LUMOCFC", TLumoCmd::CheckFtpCli},
      {"~~LUMOTFS", TLumoCmd::TestFtpSrv},
      {"~~LUMOCFS", TLumoCmd::CheckFtpSrv},
      {"~~LUMO", TLumoCmd::None},
      {"", TLumoCmd::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLumoCommand(c.line), c.cmd) << c.line;
}

TEST(LumoProtocol, Numbers) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // 2147483647 is the largest value taken and one more gives 0, while -2147483648 is still in
  // range. The twenty nines would overflow 64 bits if the reader did not stop early.
  const Case cases[] = {{"10", 10},       {" 256", 256},       {"+7", 7},   {"-3", -3},
                        {"", 0},          {"abc", 0},          {"12a", 0},  {"12 ", 0},
                        {"2147483647", 2147483647}, {"2147483648", 0}, {"-2147483648", -2147483648LL},
                        {"99999999999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(LumoNumber(c.text), c.value) << c.text;
}

// Bytes arriving in the given pieces; a wait sees only the pieces that came so far.
class PieceConn final : public ILumoConn {
 public:
  explicit PieceConn(std::vector<std::string> pieces) : pieces_(pieces.begin(), pieces.end()) {}
  // The next piece comes in only once buf_ is empty, so a peek never sees two pieces joined;
  // "DATACNT\r" and the "\n" after it reach the reader apart.
  int WaitReadable(std::uint32_t) override {
    if (!buf_.empty()) return 1;
    if (pieces_.empty()) return 0;
    buf_ += pieces_.front();
    pieces_.pop_front();
    return 1;
  }
  ssize_t PeekNow(void* b, std::size_t len) override {
    const std::size_t n = std::min(len, buf_.size());
    std::memcpy(b, buf_.data(), n);
    return static_cast<ssize_t>(n);
  }
  // Copies through PeekNow and then drops the same n bytes, so a take returns exactly what a peek
  // of that length showed.
  ssize_t RecvNow(void* b, std::size_t len) override {
    const ssize_t n = PeekNow(b, len);
    buf_.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  bool Send(const void*, std::size_t) override { return true; }
  std::string rest() const { return buf_; }

 private:
  std::deque<std::string> pieces_;
  std::string buf_;
};

TEST(LumoProtocol, LinesAcrossPieces) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    TLumoLineEnd last;  // how the last line ended
  };
  const Case cases[] = {
      {"one piece", {"DATACNT\r\n"}, {"DATACNT"}, TLumoLineEnd::Line},
      {"terminator later", {"DATA", "CNT", "\r\n"}, {"DATACNT"}, TLumoLineEnd::Line},
      {"CR and LF apart", {"DATACNT\r", "\nDATAGET5\r\n"}, {"DATACNT", "DATAGET5"},
       TLumoLineEnd::Line},
      {"CR and LF apart, empty", {"\r", "\n"}, {""}, TLumoLineEnd::Empty},
      {"two lines at once", {"A\r\nB\r\n"}, {"A", "B"}, TLumoLineEnd::Line},
      {"empty line", {"\r\n"}, {""}, TLumoLineEnd::Empty},
      {"never completed", {"DATACNT"}, {""}, TLumoLineEnd::TimedOut},
      {"nothing at all", {}, {""}, TLumoLineEnd::TimedOut},
      {"lone LF is data", {"A\nB\r\n"}, {"A\nB"}, TLumoLineEnd::Line},
  };
  for (const Case& c : cases) {
    PieceConn conn(c.pieces);
    TLumoLineEnd end = TLumoLineEnd::Closed;
    // One connection serves all lines of a case, so a reader that took bytes beyond a CR LF would
    // spoil the next line. How a line ended is checked for the last one only.
    for (const std::string& want : c.lines) EXPECT_EQ(LumoRecvLine(conn, 0, &end), want) << c.name;
    EXPECT_EQ(end, c.last) << c.name;
  }
}

TEST(LumoProtocol, OverlongLineIsRefused) {
  // 4696 letters are read in pieces of at most 511: after the ninth, 4599 are held, past the limit
  // of 4096, and the CR LF has not been seen yet.
  PieceConn conn({std::string(kLumoMaxLine + 600, 'A') + "\r\n"});
  TLumoLineEnd end = TLumoLineEnd::Line;
  EXPECT_EQ(LumoRecvLine(conn, 0, &end), "");
  EXPECT_EQ(end, TLumoLineEnd::TooLong);
}

TEST(LumoProtocol, ExactCountStopsWhenBytesRunOut) {
  PieceConn conn({"abc", "de"});
  char buf[8];
  // The first call needs both pieces and leaves the "e"; the second gets that one byte, then meets
  // a timeout and returns 1.
  EXPECT_EQ(LumoRecvExact(conn, buf, 4, 0), 4u);
  EXPECT_EQ(LumoRecvExact(conn, buf, 4, 0), 1u);
}

}  // namespace
}  // namespace orv
