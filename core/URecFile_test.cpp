#include "core/URecFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "core/UCrc32.h"
#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using ::testing::HasSubstr;

std::vector<std::string> gJournalLines;
void CaptureJournal(const std::string& line) { gJournalLines.push_back(line); }

class RecFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gJournalLines.clear();
    SetRecFileJournal(&CaptureJournal);
  }
  void TearDown() override { SetRecFileJournal(&WriteLogSys); }

  // The header image's fields as plain values: the packed record's own fields may be misaligned,
  // so the checks never bind a reference to them.
  struct Fields {
    std::uint32_t SizeLimit, Used, WritePos;
    std::uint8_t Wrapped;
    std::uint32_t Total;
    std::uint8_t Format;
  };
  static Fields Header(std::uint16_t ch) {
    TRecFileHeader h{};
    EXPECT_TRUE(ReadRecFileHeader(ch, h));
    return Fields{h.SizeLimit, h.Used, h.WritePos, h.Wrapped, h.Total, h.Format};
  }
};

// The audio stream the tests write: byte i of the stream is i mod 251, so any stretch of it can be
// recomputed by the reader without the writer's help.
std::vector<std::uint8_t> Stream(std::uint64_t from, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  unsigned b = static_cast<unsigned>(from % 251);
  for (std::size_t k = 0; k < n; ++k) {
    v[k] = static_cast<std::uint8_t>(b);
    if (++b == 251) b = 0;
  }
  return v;
}

// Opens a recording file as the recording processor does: header image, create, header at 0.
int OpenRecording(const std::string& path, std::uint16_t ch, std::uint8_t format) {
  EXPECT_TRUE(InitRecFileHeader(ch, format));
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(WriteRecFileHeader(ch, fd));
  return fd;
}

// Closing: the header again at 0, then the handle.
void CloseRecording(int fd, std::uint16_t ch) {
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  ASSERT_TRUE(WriteRecFileHeader(ch, fd));
  ::close(fd);
}

// Appends stream bytes [from, from + n) in pieces of at most 4 MiB.
void AppendStream(int fd, std::uint16_t ch, std::uint64_t from, std::uint64_t n) {
  constexpr std::size_t kPiece = 4u << 20;
  // One piece of the stream from byte 0, plus a period: any piece is a window into it.
  static const std::vector<std::uint8_t> pattern = Stream(0, kPiece + 251);
  while (n > 0) {
    const std::size_t len = n < kPiece ? static_cast<std::size_t>(n) : kPiece;
    const std::uint8_t* bytes = pattern.data() + from % 251;
    ASSERT_TRUE(AppendRecFileData(ch, fd, bytes, static_cast<std::uint32_t>(len)));
    from += len;
    n -= len;
  }
}

// The independent reader: decodes the 18-byte header with Python's struct module, reads the
// ring's audio back in the order it was written (after a wrap: from the write position to the end
// of the valid audio, then from the start of the audio area up to the write position) and prints
// the header fields, the file size, the audio length and zlib's CRC-32 of that audio.
std::string RecFileReader() { return test::SourceDir() + "core/testdata/rec_file_reader.py"; }

// Runs the reader and checks its audio against the stream that ends at byte `total` of what was
// written; returns the header fields and the file size as the reader printed them.
std::string ReadBack(const std::string& path) {
  std::string out;
  EXPECT_EQ(test::RunPythonFile(RecFileReader(), {path}, &out), 0);
  std::istringstream in(out);
  std::uint64_t sizeLimit = 0, used = 0, pos = 0, wrapped = 0, total = 0, fmt = 0, fileSize = 0,
                length = 0, crc = 0;
  in >> sizeLimit >> used >> pos >> wrapped >> total >> fmt >> fileSize >> length >> crc;
  EXPECT_FALSE(in.fail()) << out;
  EXPECT_EQ(length, used - kRecFileHeaderSize) << "the file holds less audio than its header says";
  EXPECT_GE(fileSize, used);
  std::uint32_t expect = 0;
  constexpr std::size_t kPiece = 1u << 22;
  for (std::uint64_t from = total - length; from < total; from += kPiece) {
    const auto piece = Stream(from, static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, total - from)));
    expect = Crc32Update(expect, piece.data(), piece.size());
  }
  EXPECT_EQ(crc, expect) << "the audio read back is not what was written";
  std::ostringstream fields;
  fields << sizeLimit << ' ' << used << ' ' << pos << ' ' << wrapped << ' ' << total << ' ' << fmt
         << ' ' << fileSize;
  return fields.str();
}

TEST_F(RecFileTest, InitialHeaderBytesForEachFormat) {
  for (std::uint8_t fmt = 0; fmt <= 3; ++fmt) {
    SCOPED_TRACE(static_cast<int>(fmt));
    ASSERT_TRUE(InitRecFileHeader(12, fmt));
    TRecFileHeader h{};
    ASSERT_TRUE(ReadRecFileHeader(12, h));
    std::uint8_t raw[18];
    std::memcpy(raw, &h, 18);
    // 65,000,018 = 0x03DFD252; used 18; write position 18; wrapped 0; total 0; format.
    const std::uint8_t expect[18] = {0x52, 0xD2, 0xDF, 0x03, 18, 0, 0, 0, 18, 0, 0, 0,
                                     0,    0,    0,    0,    0,  fmt};
    EXPECT_EQ(std::memcmp(raw, expect, 18), 0);
    EXPECT_EQ(GetRecFileFormat(12), fmt);
  }
  EXPECT_FALSE(InitRecFileHeader(12, 4));
  EXPECT_FALSE(InitRecFileHeader(0, 0));
  EXPECT_FALSE(InitRecFileHeader(257, 0));
  EXPECT_EQ(GetRecFileFormat(12), 3);  // the refused call left the image alone
}

TEST_F(RecFileTest, SmallRecordingReadBackByIndependentReader) {
  test::TempDir dir;
  const std::string path = dir / "K6_0007.ru4";
  const int fd = OpenRecording(path, 7, 2);
  const auto a = Stream(0, 100);
  ASSERT_TRUE(AppendRecFileData(7, fd, a.data(), 100));
  Fields h = Header(7);
  EXPECT_EQ(h.Used, 118u);
  EXPECT_EQ(h.WritePos, 118u);
  EXPECT_EQ(h.Total, 100u);
  AppendStream(fd, 7, 100, 5000);
  CloseRecording(fd, 7);
  EXPECT_EQ(ReadBack(path), "65000018 5118 5118 0 5100 2 5118");
  EXPECT_TRUE(gJournalLines.empty());
}

TEST_F(RecFileTest, RingWrapReadBackByIndependentReader) {
  // The write position at 64,999,500, then 1,000 bytes: 518 at 64,999,500 and 482 at 18.
  test::TempDir dir;
  const std::string path = dir / "K6_0001.ru4";
  const int fd = OpenRecording(path, 1, 1);
  AppendStream(fd, 1, 0, 64999500 - 18);
  Fields h = Header(1);
  ASSERT_EQ(h.WritePos, 64999500u);
  ASSERT_EQ(h.Wrapped, 0);
  AppendStream(fd, 1, 64999482, 1000);
  h = Header(1);
  EXPECT_EQ(h.WritePos, 500u);
  EXPECT_EQ(h.Used, 65000018u);
  EXPECT_EQ(h.Wrapped, 1);
  EXPECT_EQ(h.Total, 64999482u + 1000u);
  // After the wrap, used stays at the limit.
  AppendStream(fd, 1, 65000482, 100);
  h = Header(1);
  EXPECT_EQ(h.Used, 65000018u);
  EXPECT_EQ(h.WritePos, 600u);
  CloseRecording(fd, 1);
  EXPECT_EQ(ReadBack(path), "65000018 65000018 600 1 65000582 1 65000018");
}

// Gathered audio reaches the file in pieces: once 4,096 bytes wait, once the first of them is a
// second old (at the next block, or at a due flush without one), before a direct write, and at the
// close; the file then holds the stream whole, in order. What has not reached the file yet is
// what a kill would lose: never more than a second's worth.
TEST_F(RecFileTest, GatheredAudioReachesTheFileInPiecesAndWholeAtTheClose) {
  test::ManualClock clock;
  test::TempDir dir;
  const std::string path = dir / "K6_0009.ru4";
  const std::uint16_t ch = 9;
  const int fd = OpenRecording(path, ch, 1);
  AttachRecFile(ch, fd);
  const auto stream = Stream(0, 20000);
  std::uint32_t sent = 0;
  auto gather = [&](std::uint32_t n) {
    ASSERT_TRUE(GatherRecFileData(ch, fd, stream.data() + sent, n));
    sent += n;
  };
  auto inFile = [&] { return test::ReadFile(path).size() - kRecFileHeaderSize; };
  // 63 blocks of 65 bytes (4,095) wait; the 64th would overflow the piece: the 63 are written.
  for (int k = 0; k < 63; ++k) gather(65);
  EXPECT_EQ(inFile(), 0u);
  EXPECT_EQ(Header(ch).Total, 0u);
  gather(65);
  EXPECT_EQ(inFile(), 4095u);
  EXPECT_EQ(Header(ch).Total, 4095u);
  // A second after the first waiting block, the next block takes them all to the file.
  clock.Advance(999);
  gather(65);
  EXPECT_EQ(inFile(), 4095u);
  clock.Advance(1);
  gather(65);
  EXPECT_EQ(inFile(), 4290u);
  // A channel that stops sending: a due flush writes what waits, an early one does not.
  gather(100);
  EXPECT_TRUE(FlushRecFileData(ch, true));
  EXPECT_EQ(inFile(), 4290u);
  clock.Advance(1000);
  EXPECT_TRUE(FlushRecFileData(ch, true));
  EXPECT_EQ(inFile(), 4390u);
  // A direct write goes after what waits; a piece of 4,096 bytes or more is not gathered.
  gather(10);
  ASSERT_TRUE(AppendRecFileData(ch, fd, stream.data() + sent, 500));
  sent += 500;
  EXPECT_EQ(inFile(), 4900u);
  gather(5000);
  EXPECT_EQ(inFile(), 9900u);
  // The close writes what waits before the header.
  gather(1234);
  EXPECT_EQ(inFile(), 9900u);
  ASSERT_TRUE(CloseRecFile(ch, fd, true));
  EXPECT_EQ(ReadBack(path), "65000018 11152 11152 0 11134 1 11152");
  EXPECT_TRUE(gJournalLines.empty());
  // A closed file takes nothing, gathered or not.
  EXPECT_FALSE(GatherRecFileData(ch, fd, stream.data(), 10));
}

// A gathered piece that cannot be written is journalled as a direct write is, and dropped: the
// image advances only by what reached the file.
TEST_F(RecFileTest, GatheredPieceThatFailsIsJournalledAndDropped) {
  test::ManualClock clock;
  ASSERT_TRUE(InitRecFileHeader(10, 0));
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const auto a = Stream(0, 100);
  EXPECT_TRUE(GatherRecFileData(10, fd, a.data(), 100)) << "only gathered";
  clock.Advance(1000);
  EXPECT_FALSE(FlushRecFileData(10, true));
  EXPECT_TRUE(FlushRecFileData(10, false)) << "nothing waits any more";
  ::close(fd);
  EXPECT_EQ(Header(10).Total, 0u);
  EXPECT_EQ(Header(10).WritePos, 18u);
  ASSERT_EQ(gJournalLines.size(), 1u);
  EXPECT_THAT(gJournalLines[0], HasSubstr("zapisano 0 z 100 B"));
}

// Keeps the process's file size limit for one test and puts it back, with SIGXFSZ ignored so a
// write past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = saved_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

// Once the recording processor attached a channel's file, only that handle is written, and after
// the close none: an audio write that lost the race with the close must not land in whatever file
// got the descriptor number next.
TEST_F(RecFileTest, ClosedFileTakesNoLateWrite) {
  test::TempDir dir;
  const std::uint16_t ch = 240;
  const int fd = OpenRecording(dir / "a.tk6", ch, 0);
  AttachRecFile(ch, fd);
  const auto a = Stream(0, 50);
  ASSERT_TRUE(AppendRecFileData(ch, fd, a.data(), 50));
  const int other = ::open((dir / "b").c_str(), O_RDWR | O_CREAT, 0600);
  EXPECT_FALSE(AppendRecFileData(ch, other, a.data(), 50)) << "not the attached handle";
  EXPECT_FALSE(CloseRecFile(ch, other, true)) << "only the attached handle is closed";
  ASSERT_TRUE(CloseRecFile(ch, fd, true));
  // The header reached offset 0 with the counters of the 50 bytes.
  const auto bytes = test::ReadFile(dir / "a.tk6");
  ASSERT_EQ(bytes.size(), 68u);
  TRecFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(std::uint32_t{h.Total}, 50u);
  EXPECT_EQ(std::uint32_t{h.WritePos}, 68u);
  // The descriptor number is free again: the next file very likely gets it.
  const int reused = ::open((dir / "c").c_str(), O_RDWR | O_CREAT, 0600);
  EXPECT_FALSE(AppendRecFileData(ch, fd, a.data(), 50));
  EXPECT_FALSE(AppendRecFileData(ch, reused, a.data(), 50));
  EXPECT_EQ(test::ReadFile(dir / "c").size(), 0u);
  EXPECT_FALSE(CloseRecFile(ch, fd, false)) << "closed once";
  // A file that could not be created: nothing is written until the next attach.
  AttachRecFile(ch, -1);
  EXPECT_FALSE(AppendRecFileData(ch, reused, a.data(), 50));
  AttachRecFile(ch, reused);
  EXPECT_TRUE(AppendRecFileData(ch, reused, a.data(), 50));
  EXPECT_TRUE(CloseRecFile(ch, reused, false));
  ::close(other);
}

TEST_F(RecFileTest, FailedWritesAdvanceHeaderOnlyByBytesWritten) {
  // A write that does not get through at all: /dev/full takes the seek, refuses the bytes.
  {
    SCOPED_TRACE("device full");
    ASSERT_TRUE(InitRecFileHeader(5, 0));
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto a = Stream(0, 100);
    EXPECT_FALSE(AppendRecFileData(5, fd, a.data(), 100));
    ::close(fd);
    const Fields h = Header(5);
    EXPECT_EQ(h.WritePos, 18u);
    EXPECT_EQ(h.Used, 18u);
    EXPECT_EQ(h.Total, 0u);
    ASSERT_EQ(gJournalLines.size(), 1u);
    EXPECT_THAT(gJournalLines[0], HasSubstr("Błąd zapisu pliku nagrania kanału ( 5 )"));
    EXPECT_THAT(gJournalLines[0], HasSubstr("zapisano 0 z 100 B"));
  }
  // A channel that keeps failing is journalled once, and again after a write got through.
  {
    SCOPED_TRACE("failing again");
    gJournalLines.clear();
    SetRecFileName(5, "/bufor/K6_005.ru4");
    const int full = ::open("/dev/full", O_WRONLY);
    test::TempDir dir;
    const int good = ::open((dir / "ok").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(full, 0);
    ASSERT_GE(good, 0);
    const auto a = Stream(0, 10);
    EXPECT_FALSE(AppendRecFileData(5, full, a.data(), 10));
    EXPECT_FALSE(AppendRecFileData(5, full, a.data(), 10));
    EXPECT_TRUE(gJournalLines.empty());
    EXPECT_TRUE(AppendRecFileData(5, good, a.data(), 10));
    EXPECT_FALSE(AppendRecFileData(5, full, a.data(), 10));
    ASSERT_EQ(gJournalLines.size(), 1u);
    EXPECT_THAT(gJournalLines[0], HasSubstr("kanału ( 5 ) /bufor/K6_005.ru4 : "));
    ::close(full);
    ::close(good);
    SetRecFileName(5, "");
  }
  // A seek that fails: a pipe has no positions.
  {
    SCOPED_TRACE("seek fails");
    gJournalLines.clear();
    ASSERT_TRUE(InitRecFileHeader(6, 0));
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const auto a = Stream(0, 10);
    EXPECT_FALSE(AppendRecFileData(6, p[1], a.data(), 10));
    ::close(p[0]);
    ::close(p[1]);
    EXPECT_EQ(Header(6).Total, 0u);
    EXPECT_EQ(Header(6).WritePos, 18u);
    ASSERT_EQ(gJournalLines.size(), 1u);
    EXPECT_THAT(gJournalLines[0], HasSubstr("Błąd pozycjonowania"));
  }
  // A write cut short: the file may not grow past 100 bytes, so 82 of 100 get through.
  {
    SCOPED_TRACE("short write");
    gJournalLines.clear();
    test::TempDir dir;
    const std::string path = dir / "short.ru4";
    const int fd = OpenRecording(path, 8, 3);
    {
      FileSizeLimit limit(100);
      const auto a = Stream(0, 100);
      EXPECT_FALSE(AppendRecFileData(8, fd, a.data(), 100));
    }
    const Fields h = Header(8);
    EXPECT_EQ(h.WritePos, 100u);
    EXPECT_EQ(h.Used, 100u);
    EXPECT_EQ(h.Total, 82u);
    EXPECT_EQ(gJournalLines.size(), 1u);
    // The next write goes on right after the bytes that are there.
    AppendStream(fd, 8, 82, 18);
    CloseRecording(fd, 8);
    EXPECT_EQ(ReadBack(path), "65000018 118 118 0 100 3 118");
  }
}

TEST_F(RecFileTest, FailedWriteAtRingEndDoesNotWrapThenExactEndWraps) {
  // The file may not grow past 65,000,000 bytes: of the 518 bytes before the end only 500 get
  // through, so the ring has not wrapped and nothing is written at its start.
  test::TempDir dir;
  const std::string path = dir / "K6_0003.ru4";
  const int fd = OpenRecording(path, 3, 1);
  AppendStream(fd, 3, 0, 64999500 - 18);
  {
    FileSizeLimit limit(65000000);
    const auto a = Stream(64999482, 1000);
    EXPECT_FALSE(AppendRecFileData(3, fd, a.data(), 1000));
  }
  Fields h = Header(3);
  EXPECT_EQ(h.WritePos, 65000000u);
  EXPECT_EQ(h.Used, 65000000u);
  EXPECT_EQ(h.Wrapped, 0);
  EXPECT_EQ(h.Total, 64999982u);
  ASSERT_EQ(gJournalLines.size(), 1u);
  EXPECT_THAT(gJournalLines[0], HasSubstr("zapisano 500 z 1000 B"));

  // The writer goes on with the rest. 18 bytes end exactly at the limit: the ring wraps and
  // nothing is written at its start.
  AppendStream(fd, 3, 64999982, 18);
  h = Header(3);
  EXPECT_EQ(h.WritePos, 18u);
  EXPECT_EQ(h.Used, 65000018u);
  EXPECT_EQ(h.Wrapped, 1);
  EXPECT_EQ(h.Total, 65000000u);
  AppendStream(fd, 3, 65000000, 100);
  CloseRecording(fd, 3);
  EXPECT_EQ(ReadBack(path), "65000018 65000018 118 1 65000100 1 65000018");
}

TEST_F(RecFileTest, RingWriteRefusals) {
  test::TempDir dir;
  const std::string path = dir / "r.ru4";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> a(16, 1);
  // A header image that was never initialised describes no ring.
  EXPECT_FALSE(AppendRecFileData(100, fd, a.data(), 16));
  ASSERT_TRUE(InitRecFileHeader(100, 0));
  EXPECT_FALSE(AppendRecFileData(0, fd, a.data(), 16));
  EXPECT_FALSE(AppendRecFileData(257, fd, a.data(), 16));
  EXPECT_FALSE(AppendRecFileData(100, -1, a.data(), 16));
  EXPECT_FALSE(AppendRecFileData(100, fd, a.data(), 65000001));  // more than the ring holds
  EXPECT_EQ(Header(100).Total, 0u);
  ::close(fd);
  EXPECT_EQ(test::ReadFile(path).size(), 0u);
}

// ---- block buffer --------------------------------------------------------------------------------

TEST_F(RecFileTest, PutRecBufferStaysBelowCapacity) {
  struct Case {
    const char* name;
    std::uint16_t waiting, adding;
    bool stored;
    std::uint16_t countAfter;
  };
  const Case cases[] = {
      {"191 onto 8,000 fits", 8000, 191, true, 8191},
      {"192 onto 8,000 is refused", 8000, 192, false, 8000},
      {"empty buffer takes 8,191", 0, 8191, true, 8191},
      {"empty buffer refuses 8,192", 0, 8192, false, 0},
  };
  std::vector<std::uint8_t> data(8192, 0xAB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRecBufferCount(20, c.waiting);
    EXPECT_EQ(PutRecBuffer(20, data.data(), c.adding), c.stored);
    EXPECT_EQ(GetRecBufferCount(20), c.countAfter);
  }
}

TEST_F(RecFileTest, RemovingFromTheFrontKeepsTheRest) {
  SetRecBufferCount(30, 0);
  const auto a = Stream(0, 500);
  ASSERT_TRUE(PutRecBuffer(30, a.data(), 500));
  // Three 160-byte pieces go to the encoder, 20 bytes stay.
  std::uint8_t piece[160];
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(PeekRecBuffer(30, static_cast<std::uint16_t>(k * 160), piece, 160));
    EXPECT_EQ(std::memcmp(piece, a.data() + k * 160, 160), 0);
  }
  ASSERT_TRUE(SubRecBufferCount(30, 480));
  ASSERT_TRUE(DropRecBuffer(30, 480));
  EXPECT_EQ(GetRecBufferCount(30), 20);
  std::uint8_t rest[20];
  ASSERT_TRUE(PeekRecBuffer(30, 0, rest, 20));
  EXPECT_EQ(std::memcmp(rest, a.data() + 480, 20), 0);
}

TEST_F(RecFileTest, BufferRefusesOutOfRange) {
  std::uint8_t out[16];
  SetRecBufferCount(40, 10);
  EXPECT_FALSE(SubRecBufferCount(40, 11));  // fewer wait
  EXPECT_EQ(GetRecBufferCount(40), 10);
  EXPECT_FALSE(PeekRecBuffer(40, 8190, out, 3));
  EXPECT_TRUE(PeekRecBuffer(40, 8176, out, 16));
  EXPECT_FALSE(DropRecBuffer(40, 8183));  // 10 bytes after 8,183 would pass the end
  SetRecBufferCount(40, 8193);
  EXPECT_EQ(GetRecBufferCount(40), 10);
  EXPECT_FALSE(PutRecBuffer(0, out, 1));
  EXPECT_FALSE(PutRecBuffer(257, out, 1));
  EXPECT_EQ(GetRecBufferCount(257), 0);
  EXPECT_FALSE(PeekRecBuffer(0, 0, out, 1));
}

TEST(RecFileConcurrency, ChannelsWriteTheirFilesAtOnce) {
  // Each writer owns a channel, as each link thread owns its module's channels; a reader copies
  // the header images meanwhile and must always see one that matches a whole number of writes.
  constexpr int kWriters = 6;
  constexpr int kWrites = 300;
  constexpr std::uint32_t kPacket = 640;
  test::TempDir dir;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const auto ch = static_cast<std::uint16_t>(200 + w);
      const int fd = OpenRecording(dir / ("w" + std::to_string(w)), ch, 0);
      const auto packet = Stream(0, kPacket);
      SetRecBufferCount(ch, 0);
      std::uint8_t piece[160];
      for (int i = 0; i < kWrites; ++i) {
        ASSERT_TRUE(AppendRecFileData(ch, fd, packet.data(), kPacket));
        ASSERT_TRUE(PutRecBuffer(ch, packet.data(), 200));
        ASSERT_TRUE(PeekRecBuffer(ch, 0, piece, 160));
        ASSERT_TRUE(SubRecBufferCount(ch, 160));
        ASSERT_TRUE(DropRecBuffer(ch, 160));
        ASSERT_EQ(GetRecBufferCount(ch), 40);
        ASSERT_TRUE(PeekRecBuffer(ch, 0, piece, 40));
        ASSERT_EQ(std::memcmp(piece, packet.data() + 160, 40), 0);
        ASSERT_TRUE(SubRecBufferCount(ch, 40));
        ASSERT_TRUE(DropRecBuffer(ch, 40));
      }
      CloseRecording(fd, ch);
    });
  }
  std::thread reader([&] {
    while (!stop) {
      for (int w = 0; w < kWriters; ++w) {
        TRecFileHeader h{};
        ASSERT_TRUE(ReadRecFileHeader(static_cast<std::uint16_t>(200 + w), h));
        const std::uint32_t total = h.Total, pos = h.WritePos;
        if (h.SizeLimit == 0) continue;  // not opened yet
        ASSERT_EQ(total % kPacket, 0u);
        ASSERT_EQ(pos, kRecFileHeaderSize + total);
      }
    }
  });
  for (auto& t : writers) t.join();
  stop = true;
  reader.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(test::ReadFile(dir / ("w" + std::to_string(w))).size(), kRecFileHeaderSize + kWrites * kPacket);
    EXPECT_EQ(GetRecBufferCount(static_cast<std::uint16_t>(200 + w)), 0);
  }
}

}  // namespace
}  // namespace orv
