// The monitor windows: the RAW decoder against tshark on the same frames, its filters and its
// edges; the RTP and SIP windows' lines; the Rec and Bil columns and their header rhythm; keys,
// re-showing and the openers that start and stop the feeds.
#include "ui/dialogs/UMonitors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <map>
#include <sstream>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UMonitorQueues.h"
#include "core/UTextSetting.h"
#include "server/UMonitorFeeds.h"
#include "tests/support/TestSupport.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UMonitorOpen.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text form of the instant the fixture sets its clock to. The expected lines are built from
// this string while the windows stamp theirs from the clock, so the two must change together.
constexpr char kStamp[] = "2024-05-06 07:08:09";

// Fixed "now" for the lines, empty feeds and rings before and after.
class MonitorTest : public ::testing::Test {
 protected:
  // The queues and rings are reached through free functions and outlive a test, so they are
  // emptied on the way in as well as on the way out. A failed test then leaves nothing for the
  // next one to find.
  MonitorTest() : clock_(EncodeDateTime(2024, 5, 6, 7, 8, 9)) { Drain(); }
  ~MonitorTest() override { Drain(); }
  static void Drain() {
    // The queues have to exist before they can be reset, so this comes first each time; it
    // therefore also runs again on queues that are already there.
    CreateMonitorQueues();
    SipMonitorQueue().Reset();
    RtpMonitorQueue().Reset();
    LanMonitorQueue().Reset();
    StopRecMonitor();
    StopBilMonitor();
  }
  // Queues one packet as the feed would, with the channel and the transmit flag sharing one 16-bit
  // info word. A failed ASSERT leaves only this helper, not the test that called it. The default
  // channel 40 belongs to unit 2.
  static void Put(TBufPacket16& q, const Bytes& b, bool tx, std::uint16_t channel = 40) {
    ASSERT_TRUE(q.WrPacket(b.data(), static_cast<std::uint16_t>(b.size()),
                           static_cast<std::uint16_t>(channel | (tx ? kMonitorInfoTransmit : 0))));
  }
  // Splits the view's text into lines. A break at the very end would give one empty extra entry,
  // which is dropped; only one is removed, so blank lines inside the text, such as the one ending
  // a SIP head, still count. An empty view gives an empty list.
  static QStringList Lines(const QPlainTextEdit* view) {
    QStringList l = view->toPlainText().split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.back().isEmpty()) l.pop_back();
    return l;
  }
  test::ManualClock clock_;
};

// Two digits make one byte; an odd digit left at the end is ignored, and a pair that does not
// start with a hex digit makes std::stoi throw.
Bytes Hex(const std::string& hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// Upper case, like the hex dumps in the window's lines, so results can be compared as text. A
// start at or beyond the end gives an empty string.
std::string HexOf(const Bytes& b, std::size_t from = 0) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = from; i < b.size(); ++i) {
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// A frame made here, apart from the decoder: Ethernet, IPv4 (20-byte header) and UDP or TCP.
Bytes Frame(std::uint16_t type, const Bytes& payload) {
  // Destination 0A-0B-0C-0D-0E-0F, then source 00-16-3E-A1-B2-C3; the filter cases below rely on
  // this source address. With the two type bytes, high byte first, the header is 14 bytes long.
  // Short frames are not padded.
  Bytes f = Hex("0A0B0C0D0E0F00163EA1B2C3");
  f.push_back(static_cast<std::uint8_t>(type >> 8));
  f.push_back(static_cast<std::uint8_t>(type));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}
Bytes Ipv4(std::uint8_t proto, const Bytes& payload) {
  const std::size_t total = 20 + payload.size();
  Bytes ip = {0x45, 0, static_cast<std::uint8_t>(total >> 8), static_cast<std::uint8_t>(total), 0, 1, 0, 0, 64, proto, 0, 0,
              10, 0, 0, 1, 10, 0, 0, 2};
  ip.insert(ip.end(), payload.begin(), payload.end());
  return ip;
}
// The length field includes the 8 header bytes, so a 12-byte payload shows as "ULen=20". A zero
// checksum means "none computed" in UDP over IPv4.
Bytes Udp(std::uint16_t sp, std::uint16_t dp, const Bytes& payload) {
  const std::size_t len = 8 + payload.size();
  Bytes u = {static_cast<std::uint8_t>(sp >> 8), static_cast<std::uint8_t>(sp), static_cast<std::uint8_t>(dp >> 8),
             static_cast<std::uint8_t>(dp), static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), 0, 0};
  u.insert(u.end(), payload.begin(), payload.end());
  return u;
}

// ---- the RAW decoder against tshark --------------------------------------------------------

// The fields tshark gives for one frame, by field name.
using Fields = std::map<std::string, std::string>;

// The order here is the order of tshark's output columns: the same array writes the -e options and
// then names the columns when they are read back. The names are also the keys under which both
// sides are compared.
const char* const kTsharkFields[] = {"eth.dst", "eth.src", "eth.type", "vlan.priority", "vlan.id",
                                     "ip.len",  "ip.src",  "ip.dst",   "ip.proto",      "tcp.srcport",
                                     "tcp.dstport", "udp.srcport", "udp.dstport", "udp.length", "rtp.p_type"};

// Runs tshark over the capture and returns one map per frame, in file order. Only the first
// occurrence of a field is printed, and RTP has to be enabled as a heuristic because no call setup
// in the capture need announce its ports.
std::vector<Fields> Tshark(const std::string& pcap) {
  std::string cmd = "tshark -r " + test::ShellQuote(pcap) +
                    " -T fields -E separator=/t -E occurrence=f --enable-heuristic rtp_udp";
  for (const char* f : kTsharkFields) cmd += std::string(" -e ") + f;
  std::string out;
  // EXPECT rather than ASSERT, because the function returns a value. If the run fails, the
  // caller's comparison of row and corpus counts stops the test.
  EXPECT_EQ(test::RunCommand(cmd + " 2>/dev/null", &out), 0);
  std::vector<Fields> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Fields row;
    std::size_t start = 0;
    for (const char* f : kTsharkFields) {
      const std::size_t tab = line.find('\t', start);
      const std::string v = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      // A column tshark left empty is not stored, so contains() on the row means "tshark found
      // this field".
      if (!v.empty()) row[f] = v;
      // After the last tab the start moves to the end of the line. Any columns still to come then
      // read as empty, since substr accepts a position equal to the length.
      start = tab == std::string::npos ? line.size() : tab + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// The same fields read back from one of our lines (only those the line shows).
Fields OurFields(const QString& line) {
  Fields f;
  // Files the capture groups of one pattern under the given names, in order; group 0 is the whole
  // match, so counting starts at 1. Without a match nothing is stored, and the result tells the
  // caller whether it may add a field the line implies, such as the protocol number.
  auto capture = [&](const char* pattern, std::initializer_list<const char*> names) {
    const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(line);
    if (!m.hasMatch()) return false;
    int i = 1;
    for (const char* n : names) f[n] = Ss(m.captured(i++));
    return true;
  };
  // Our spelling is turned into tshark's before comparing: "00-16-3E-A1-B2-C3" becomes
  // "00:16:3e:a1:b2:c3", and type "0800" becomes "0x0800".
  if (capture("^Pakiet [RT]X: \\S+ \\S+  ([0-9A-F-]{17}) ([0-9A-F-]{17}) ([0-9A-F]{4}) ", {"eth.dst", "eth.src", "eth.type"})) {
    for (const char* n : {"eth.dst", "eth.src"}) {
      std::string& v = f[n];
      std::replace(v.begin(), v.end(), '-', ':');
      std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    std::string& t = f["eth.type"];
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    t = "0x" + t;
  }
  capture(" P=(\\d+) VLAN=(\\d+) ", {"vlan.priority", "vlan.id"});
  capture(" IPv4 Len=(\\d+) ", {"ip.len"});
  if (capture(" TCP From:([\\d.]+):(\\d+) To:([\\d.]+):(\\d+) ", {"ip.src", "tcp.srcport", "ip.dst", "tcp.dstport"}))
    f["ip.proto"] = "6";
  if (capture(" UDP From:([\\d.]+):(\\d+) To:([\\d.]+):(\\d+) ", {"ip.src", "udp.srcport", "ip.dst", "udp.dstport"}))
    f["ip.proto"] = "17";
  if (capture(" ICPM From:([\\d.]+) To:([\\d.]+) ", {"ip.src", "ip.dst"})) f["ip.proto"] = "1";
  capture(" ULen=(\\d+) ", {"udp.length"});
  // The codec names of the RTP profile's static payload types.
  static const std::map<std::string, std::string> kTypes = {{"PCMU", "0"}, {"GSM", "3"}, {"PCMA", "8"}, {"G729", "18"}};
  // The name must be followed by a space. For a payload type without a name the hex data comes
  // straight after "RTP" and ends the line, so nothing matches and no type is claimed. A name that
  // is not in the table makes at() throw.
  const auto m = QRegularExpression(QStringLiteral(" RTP (\\w+) ")).match(line);
  if (m.hasMatch()) f["rtp.p_type"] = kTypes.at(Ss(m.captured(1)));
  return f;
}

// One frame of the corpus. "cut" marks those excused from showing everything tshark finds; "tx"
// selects the direction the window has to print.
struct CorpusFrame {
  std::string name;
  bool cut;
  bool tx;
  Bytes bytes;
};

// A Python script writes the same frames three ways: a capture for tshark, a binary file for our
// queue, and a list of names with their cut marks. All three share one order, which is what lets
// the test pair them by index.
std::vector<CorpusFrame> MakeCorpus(const test::TempDir& dir) {
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "ui/dialogs/testdata/raw_frames.py",
                                {dir / "f.pcap", dir / "f.bin", dir / "f.names"}),
            0);
  std::vector<CorpusFrame> frames;
  std::istringstream names(test::ReadText(dir / "f.names"));
  const auto bin = test::ReadFile(dir / "f.bin");
  std::size_t at = 0;
  std::string name;
  int cut = 0;
  while (names >> name >> cut && at + 3 <= bin.size()) {
    // Each record is a little-endian 16-bit length, a direction byte and then the frame. Length
    // bytes 2A 00 mean 42 bytes starting at offset 3, with the next record at offset 45.
    const std::size_t len = bin[at] | (bin[at + 1] << 8);
    CorpusFrame c{name, cut != 0, bin[at + 2] != 0, Bytes(bin.begin() + at + 3, bin.begin() + at + 3 + len)};
    at += 3 + len;
    frames.push_back(std::move(c));
  }
  return frames;
}

TEST_F(MonitorTest, RawWindowAgreesWithTsharkFieldByField) {
  test::TempDir dir;
  const auto corpus = MakeCorpus(dir);
  ASSERT_GE(corpus.size(), 25u);
  const auto reference = Tshark(dir / "f.pcap");
  // Frame, tshark row and window line are matched by index alone, so both counts are asserted
  // before any fields are compared. A single dropped frame would otherwise shift all the later
  // comparisons.
  ASSERT_EQ(reference.size(), corpus.size());

  TMonitorRAW w;
  // With the 100 ms timer stopped, the feed is drained only by the direct calls of Timer1Timer,
  // each standing for exactly one tick. The other window tests that count ticks or lines do the
  // same.
  w.Timer1->stop();
  for (const auto& c : corpus) Put(LanMonitorQueue(), c.bytes, c.tx);
  // While "Pokazuj" is on, one tick drains the whole queue, so a single call is enough for the
  // entire corpus.
  w.Timer1Timer();
  const QStringList lines = Lines(w.RichEdit1);
  ASSERT_EQ(lines.size(), static_cast<int>(corpus.size()));

  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const auto& c = corpus[i];
    SCOPED_TRACE(c.name);
    const QString& line = lines[static_cast<int>(i)];
    EXPECT_TRUE(line.startsWith(QString::fromLatin1(c.tx ? "Pakiet TX: " : "Pakiet RX: ") + QLatin1String(kStamp) + "  "));
    const Fields ours = OurFields(line);
    const Fields& theirs = reference[i];
    // What we show agrees with tshark ...
    for (const auto& [name, value] : ours) {
      if (name == "eth.type" && !theirs.contains(name)) continue;  // 802.3: a length, tshark's eth.len
      ASSERT_TRUE(theirs.contains(name)) << name << " in " << Ss(line);
      EXPECT_EQ(value, theirs.at(name)) << name;
    }
    // ... and a whole IPv4 frame shows everything tshark finds in it.
    if (!c.cut && ours.contains("ip.len")) {
      for (const auto& [name, value] : theirs) EXPECT_TRUE(ours.contains(name)) << name << " missing from " << Ss(line);
    }
  }

  // The bytes after the headers, cut where the decoding stopped.
  auto dataOf = [&](const char* name) {
    // Finds a frame and its line by name, so the script may reorder its frames freely. A name it
    // no longer produces is reported as a failure, and the empty pair lets the remaining blocks
    // run.
    for (std::size_t i = 0; i < corpus.size(); ++i)
      if (corpus[i].name == name) return std::make_pair(corpus[i].bytes, Ss(lines[static_cast<int>(i)]));
    ADD_FAILURE() << name;
    return std::make_pair(Bytes{}, std::string());
  };
  {
    const auto [bytes, line] = dataOf("cut-ethernet");
    // With no whole Ethernet header, no field is decoded: the hex dump of the complete frame
    // follows the stamp directly.
    EXPECT_EQ(line, std::string("Pakiet RX: ") + kStamp + "  " + HexOf(bytes));
  }
  {
    const auto [bytes, line] = dataOf("cut-ipv4");  // the IPv4 header is not whole: its bytes are data
    EXPECT_TRUE(line.ends_with("0800 " + HexOf(bytes, 14))) << line;
  }
  {
    const auto [bytes, line] = dataOf("cut-udp-length");  // ports, but no whole UDP header
    // Offset 34 is 14 Ethernet bytes plus 20 of IPv4, the start of the UDP header. The ports thus
    // appear twice, decoded in "From" and "To" and again at the head of the dump.
    EXPECT_TRUE(line.ends_with("To:10.0.0.2:40002 " + HexOf(bytes, 34))) << line;
  }
  {
    const auto [bytes, line] = dataOf("jumbo-udp");  // cut to the 2,047-byte buffer
    // "ULen" is the length the header states, even though the frame was cut. The data starts at 42
    // (14 + 20 + 8), so 2,047 - 42 = 2,005 bytes of it are shown.
    EXPECT_TRUE(line.ends_with("ULen=2824 " + HexOf(Bytes(bytes.begin(), bytes.begin() + 2047), 42))) << line;
  }
  {
    const auto [bytes, line] = dataOf("padded-udp");  // the padding is not shown
    // The UDP length decides where the data ends: 10 less the 8 header bytes leaves two, 61 and
    // 62, whatever else the frame carries.
    EXPECT_TRUE(line.ends_with("ULen=10 6162")) << line;
  }
  {
    const auto [bytes, line] = dataOf("udp-sip");  // SIP is shown as text
    // Carriage return and line feed each come out as a dot, which keeps a whole SIP message on one
    // line of the window.
    EXPECT_NE(line.find("UDP From:10.0.0.1:5060 To:10.0.0.2:5060 ULen=131 SIP INVITE sip:200@10.0.0.2 SIP/2.0..Via:"),
              std::string::npos)
        << line;
  }
  SaveScreenshot(&w, "TMonitorRAW", "frames");
}

// ---- the RAW decoder's edges -----------------------------------------------------------------

TEST_F(MonitorTest, RawDecoderEdges) {
  // An RTP header of 12 bytes without any audio: 0x80 is version 2, and 0x88 is the marker bit
  // (0x80) over payload type 8, A-law.
  const Bytes rtp88 = Hex("8088000100000140AABBCCDD");
  Bytes longLength = Frame(0x0800, Ipv4(17, Udp(1, 2, Hex("0102"))));
  // Index 17 is the low byte of the IPv4 total length: 14 Ethernet bytes, then offset 3 of the IP
  // header. The high byte is already zero, so the field now reads 200 instead of the true 30.
  longLength[17] = 200;  // total length 200 in a frame of 40 bytes
  struct Case {
    const char* name;
    Bytes frame;
    std::string tail;  // what the line ends with, after the stamp
    RawKind kind;
    RawColour colour;
  };
  // The checks after the loop take entries 0, 1 and 2 by index (the tagged frame, ICMP and PCMA),
  // so new cases belong at the end. In the first one the tag A014 splits into priority 5 (the top
  // three bits) and VLAN 20 (the low twelve, 0x014).
  const Case cases[] = {
      {"a tag whose inner type is not IPv4 shows the bytes from the tag on",
       Frame(0x8100, Hex("A0140806000108")), "0A-0B-0C-0D-0E-0F 00-16-3E-A1-B2-C3 8100 IEEE 802.1Q/p P=5 VLAN=20 A0140806000108",
       RawKind::None, RawColour::Blue},
      {"ICMP: no class, its data after the IP header", Frame(0x0800, Ipv4(1, Hex("0800F7FF00010001"))),
       "0800 IPv4 Len=28 ICPM From:10.0.0.1 To:10.0.0.2 0800F7FF00010001", RawKind::None, RawColour::Blue},
      {"A-law with the marker bit is PCMA", Frame(0x0800, Ipv4(17, Udp(4000, 4002, rtp88))),
       "UDP From:10.0.0.1:4000 To:10.0.0.2:4002 ULen=20 RTP PCMA " + HexOf(rtp88), RawKind::Rtp, RawColour::Black},
      {"version 2 with a type without a name is still RTP", Frame(0x0800, Ipv4(17, Udp(4000, 4002, Hex("80630001")))),
       "ULen=12 RTP 80630001", RawKind::Rtp, RawColour::Black},
      {"a one-byte payload is plain UDP", Frame(0x0800, Ipv4(17, Udp(4000, 4002, Hex("80")))), "ULen=9 80",
       RawKind::Udp, RawColour::Green},
      {"IEEE 802.3 length", Frame(0x0030, Hex("4242")), "0030 IEEE802.3 4242", RawKind::None, RawColour::Blue},
      {"a range of types", Frame(0x823F, Hex("01")), "823F Adv EncSys 01", RawKind::None, RawColour::Blue},
      {"an unknown type adds nothing", Frame(0x1234, Hex("01")), "1234 01", RawKind::None, RawColour::Blue},
      {"an IPv4 length beyond the frame shows what is there", longLength,
       "IPv4 Len=200 UDP From:10.0.0.1:1 To:10.0.0.2:2 ULen=10 0102", RawKind::Udp, RawColour::Green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRawFrameLine l = DecodeRawFrame(ByteSpan(c.frame), false, kStamp);
    // Only the end of the line is compared, so a tail may leave out the direction and stamp, and
    // the addresses where they do not matter.
    EXPECT_TRUE(l.text.ends_with(c.tail)) << l.text;
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.colour, c.colour);
  }

  // ICMP is hidden by every list choice but "---"; portless frames pass an empty port box.
  const TRawFrameLine icmp = DecodeRawFrame(ByteSpan(cases[1].frame), false, kStamp);
  // The numbers are the positions in ComboBox1: 0 "---", 1 "UDP", 2 "TCP", 3 "SIP", 4 "RTP".
  // Reordering the list would change what each filter value means.
  for (int list = 0; list <= 4; ++list) {
    TRawFilter f;
    f.list = list;
    EXPECT_EQ(RawFramePasses(icmp, f), list == 0) << list;
  }
  TRawFilter port;
  port.byPort = true;
  EXPECT_TRUE(RawFramePasses(icmp, port));
  port.port = "4000";
  // Once a port is given, a frame that has none no longer passes. The RTP frame below does,
  // through its source port 4000.
  EXPECT_FALSE(RawFramePasses(icmp, port));
  const TRawFrameLine rtp = DecodeRawFrame(ByteSpan(cases[2].frame), false, kStamp);
  EXPECT_TRUE(RawFramePasses(rtp, port));
  TRawFilter byKind;
  byKind.list = 1;  // "UDP": an RTP frame is RTP, not UDP
  EXPECT_FALSE(RawFramePasses(rtp, byKind));
  byKind.list = 4;
  EXPECT_TRUE(RawFramePasses(rtp, byKind));
  // Exact texts, case included.
  TRawFilter mac;
  mac.byMac = true;
  mac.mac = "00-16-3E-A1-B2-C3";
  EXPECT_TRUE(RawFramePasses(rtp, mac));
  mac.mac = "00-16-3e-a1-b2-c3";
  EXPECT_FALSE(RawFramePasses(rtp, mac));
  TRawFilter ip;
  ip.byIp = true;
  ip.ip = "10.0.0.2";
  EXPECT_TRUE(RawFramePasses(rtp, ip));
  // The tagged frame was not decoded as far as IPv4, so it has no address to match and the filter
  // rejects it.
  EXPECT_FALSE(RawFramePasses(DecodeRawFrame(ByteSpan(cases[0].frame), false, kStamp), ip));
}

TEST_F(MonitorTest, RawWindowFiltersAndPauseTakeOneFrameATick) {
  TMonitorRAW w;
  w.Timer1->stop();
  const Bytes icmp = Frame(0x0800, Ipv4(1, Hex("0800F7FF00010001")));
  const Bytes rtp = Frame(0x0800, Ipv4(17, Udp(4000, 4002, Hex("8008000100000140AABBCCDD"))));
  w.ComboBox1->setCurrentIndex(4);  // "RTP"
  Put(LanMonitorQueue(), icmp, false);
  Put(LanMonitorQueue(), rtp, true);
  // The ICMP frame is taken and filtered out, and the same tick goes on to the RTP frame: a
  // rejected frame does not end the drain.
  w.Timer1Timer();
  QStringList lines = Lines(w.RichEdit1);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Pakiet TX: ")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("RTP PCMA ")));

  // Pause switches "Pokazuj" off: then each tick takes one frame and drops it.
  QTest::keyClick(w.RichEdit1, Qt::Key_Pause);
  EXPECT_FALSE(w.CheckBox4->isChecked());
  // Of three frames, the paused tick drops one and leaves two. After the second Pause one tick
  // shows both, which with the line from before makes three.
  for (int i = 0; i < 3; ++i) Put(LanMonitorQueue(), rtp, false);
  w.Timer1Timer();
  EXPECT_EQ(LanMonitorQueue().Count(), 2u);
  QTest::keyClick(&w, Qt::Key_Pause);
  EXPECT_TRUE(w.CheckBox4->isChecked());
  w.Timer1Timer();
  EXPECT_EQ(LanMonitorQueue().Count(), 0u);
  EXPECT_EQ(Lines(w.RichEdit1).size(), 3);
}

// ---- RTP and SIP ---------------------------------------------------------------------------------

TEST_F(MonitorTest, RtpLinesNameThreePayloadBytes) {
  struct Case {
    const char* packet;
    const char* payload;
  } cases[] = {{"8000", "G.711Mu"}, {"8008", "G.711A"}, {"8012", "G.729A"}, {"8088", "88"}, {"8003", "03"}};
  // Only the bytes 00, 08 and 12 (hex) get a name. The byte is looked up whole, marker bit
  // included, so 88 stays "88" here although the RAW decoder calls the same byte PCMA.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet);
    // Two bytes from the table and ten more make the 12 of "Len=000C": sequence number 0007,
    // timestamp 0000A0B0, and a last group C0D0E0F0 that the line does not show.
    const Bytes p = Hex(std::string(c.packet) + "00070000A0B0C0D0E0F0");
    EXPECT_EQ(RtpPacketLine(ByteSpan(p), false, kStamp),
              std::string("Pakiet RTP RX: ") + kStamp + " Len=000C Stat=80 PayLoad=" + c.payload +
                  " Seq=0007 TStamp=0000A0B0");
  }
  // A packet too short for its fields shows those it has.
  const Bytes shortOne = Hex("800801");
  // The third byte is only half of the sequence number, so the line stops after the payload type
  // and shows neither "Seq" nor "TStamp".
  EXPECT_EQ(RtpPacketLine(ByteSpan(shortOne), true, kStamp),
            std::string("Pakiet RTP TX: ") + kStamp + " Len=0003 Stat=80 PayLoad=G.711A");

  TMonitorRTP w;
  w.Timer1->stop();
  Put(RtpMonitorQueue(), Hex("80880001000000A0AABBCCDD"), true);
  Put(RtpMonitorQueue(), Hex("80000002000000A0AABBCCDD"), false);
  w.Timer1Timer();
  const QStringList lines = Lines(w.Memo1);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromLatin1("Pakiet RTP TX: ") + kStamp + " Len=000C Stat=80 PayLoad=88 Seq=0001 TStamp=000000A0");
  // "Wyświetlanie" off: the packets are taken and dropped.
  w.Pokazuj1->trigger();
  EXPECT_FALSE(w.Pokazuj1->isChecked());
  Put(RtpMonitorQueue(), Hex("80000002000000A0AABBCCDD"), false);
  w.Timer1Timer();
  EXPECT_EQ(RtpMonitorQueue().Count(), 0u);
  EXPECT_EQ(Lines(w.Memo1).size(), 2);
  SaveScreenshot(&w, "TMonitorRTP", "packets");
}

TEST_F(MonitorTest, SipTextGrowsOnlyAtItsEnd) {
  TMonitorSIP w;
  w.Timer1->stop();
  // Every change of the text is an insertion at its end: nothing is removed or rebuilt.
  int changes = 0;
  // characterCount() includes the paragraph end that a QTextDocument always has, so the last place
  // for text is one less. An insertion that finishes there was made at the end.
  const auto watch = QObject::connect(w.Memo1->document(), &QTextDocument::contentsChange, [&](int pos, int removed, int added) {
    ++changes;
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(pos + added, w.Memo1->document()->characterCount() - 1);
  });
  // The bytes A3 F3 64 9F are "Łódź" in Windows-1250, which the window has to convert. The literal
  // is split before the "d" because the compiler would otherwise read it as a further digit of the
  // \xF3 escape.
  const std::string invite = "INVITE sip:200@10.0.0.2 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1\r\nTo: \xA3\xF3" "d\x9F\r\n\r\n";
  const std::string ok = "SIP/2.0 200 OK\r\nCSeq: 1 INVITE";  // no line break at its end
  Put(SipMonitorQueue(), Bytes(invite.begin(), invite.end()), false);
  Put(SipMonitorQueue(), Bytes(ok.begin(), ok.end()), true);
  // Sent twice in a row, since the body has no break at its end: the second header must still
  // start on a line of its own.
  Put(SipMonitorQueue(), Bytes(ok.begin(), ok.end()), true);
  w.Timer1Timer();
  EXPECT_GT(changes, 0);
  // The watch has to end here: "Wyczyść" below removes text, which the handler would report as a
  // failure.
  QObject::disconnect(watch);
  const QStringList lines = Lines(w.Memo1);
  // The blank entry is the empty line that ends the INVITE's head. The next header follows it at
  // once, so no second break is added where the text already ends with one.
  const QStringList want = {
      QString::fromLatin1("Komunikat SIP RX: ") + kStamp,
      QStringLiteral("INVITE sip:200@10.0.0.2 SIP/2.0"),
      QStringLiteral("Via: SIP/2.0/UDP 10.0.0.1"),
      QStringLiteral("To: Łódź"),
      QString(),
      QString::fromLatin1("Komunikat SIP TX: ") + kStamp,
      QStringLiteral("SIP/2.0 200 OK"),
      QStringLiteral("CSeq: 1 INVITE"),
      QString::fromLatin1("Komunikat SIP TX: ") + kStamp,
      QStringLiteral("SIP/2.0 200 OK"),
      QStringLiteral("CSeq: 1 INVITE"),
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(w.Memo1->textCursor().position(), w.Memo1->document()->characterCount() - 1);
  EXPECT_FALSE(w.Memo1->textCursor().hasSelection());

  w.Kopiuj1->trigger();
  // Nothing is selected at this point, so the copy takes the whole text rather than a selection.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w.Memo1->toPlainText());
  SaveScreenshot(&w, "TMonitorSIP", "messages");
  w.Wyczy1->trigger();
  EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

// ---- Rec and Bil -------------------------------------------------------------------------------

TPendingCallSlot BilEntry(std::int32_t pairing, std::uint8_t typ) {
  // A call record with every column filled by a recognisable value. Some are shown in hex: the
  // duration 300 becomes "012C", three rings "03", and TapiId "00000ABC". The call time differs
  // from the stamp so that swapped columns would show.
  TPendingCallSlot e = ZeroPendingCallSlot();
  e.State = kPendingWaiting;
  e.PairingNumber = pairing;
  e.Record.Profil = 3;
  e.Record.TypRozmowy = typ;
  e.Record.DataRozmowy = EncodeDateTime(2024, 5, 6, 6, 0, 1);
  e.Record.NumerLinii = 7;
  (void)e.Record.NazwaLinii.Set("Miasto");
  (void)e.Record.NumerAbonenta.Set("101");
  (void)e.Record.NumerWybrany.SetRaw("0226543210");
  (void)e.Record.KodKonta.Set("Żółw");
  (void)e.Record.NumerDDI_MSN.Set("5");
  e.Record.CzasTrwania = 300;
  e.Record.LicznikDzwonkow = 3;
  e.Record.TapiId = 0xABC;
  e.Record.TapiCn = 1;
  return e;
}

TEST_F(MonitorTest, BilColumns) {
  const TMonitorRow r = BilMonitorRow(BilEntry(-1, 14), kStamp, false);
  EXPECT_EQ(r.header,
            "Czas_systemowy_____ Link  P Rm Data_i_czas________ Lm_ Nazwa_linii_____ Numer_abonenta__ "
            "Numer_wybrany_lub_CLIP_________ Kod_konta_______ Numer_DDI/MSN___ Czas Ri CTI___ID CTIC ");
  // The row is UTF-8, where the Polish letters of "Żółw" take two bytes each. Column widths
  // therefore have to be judged on its single-byte ANSI form, as the next check does.
  EXPECT_EQ(r.data, std::string(kStamp) +
                        "    -1 3 IN 2024-05-06 06:00:01   7 Miasto           101              "
                        "0226543210                      Żółw             5                012C 03 00000ABC 0001 ");
  // The header and the data keep their columns.
  EXPECT_EQ(r.header.size(), ToAnsi(r.data).size());

  // Packed digits are shown unpacked while special_pack_dtmf is on.
  TPendingCallSlot packed = BilEntry(12, 0);
  (void)packed.Record.NumerWybrany.SetRaw(NumberToBCD("0226543210"));
  // The spaces around the number make sure that it appears whole, with no packed bytes or stray
  // digits beside it.
  EXPECT_NE(BilMonitorRow(packed, kStamp, true).data.find(" 0226543210 "), std::string::npos);

  // The "Rm" codes.
  const char* const want[] = {" O", " I", "_O", "_I", " o", " i", "_o", "_i", " O", " I", "_O",
                              "_I", "NG", "KM", "IN", "NT", "SR", "PU", "LO", "WL", "??"};
  for (int t = 0; t <= 20; ++t) EXPECT_EQ(CallTypeMark(static_cast<std::uint8_t>(t)), want[t]) << t;
  EXPECT_EQ(CallTypeMark(255), "??");
}

TEST_F(MonitorTest, RecColumns) {
  TRecordingSlot s = ZeroRecordingSlot();
  s.Used = 1;
  s.PairingNumber = 65535;
  s.Channel = 40;
  s.K5Line = 12;
  (void)s.ChannelNumber.Set("12345678901234567890");  // cut to its 16 characters
  (void)s.CtiLine.Set("L1");
  s.PairingMode = 6;
  // At 8,000 samples a second this is one sample short of 96 seconds. The column counts whole
  // seconds, so it shows 00095 and does not round up.
  s.RecordedSamples = 8000 * 95 + 7999;
  s.StartTime = EncodeDateTime(2024, 5, 6, 7, 0, 0);
  s.MailFlag = 1;
  // Shown in hex: 11 rings appear as "0B".
  s.RingCount = 11;
  (void)s.Clip.Set("600100200");
  (void)s.Dtmf.Set("12#");
  s.Signal.Tei = 64;
  s.Signal.Crv = 300;
  s.Signal.CrvFlag = 1;
  s.Signal.BChannel = 2;
  s.Signal.Incoming = 0;
  (void)s.Signal.CalledNumber.Set("101");
  const TMonitorRow r = RecMonitorRow(s, kStamp);
  EXPECT_EQ(r.header,
            "Czas_systemowy_____ Link  Ch_ ACO AssNR___________ AssCO_Nm AC Size_ Data_i_czas________ M Ri "
            "ACLIP___________ SDTMF___________ TEI CRV__ D Ch K Called__________ Calling_________ Connected_______ ");
  // The called number fills 16 places (three digits and 13 spaces). The two empty numbers after it
  // still take their full 16 each plus a separator, so the row stays as wide as its header.
  EXPECT_EQ(r.data, std::string(kStamp) +
                        " 65535  40  12 1234567890123456 L1       06 00095 2024-05-06 07:00:00 Y 0B 600100200        "
                        "12#               64   300 I  2 O 101" + std::string(13 + 1 + 16 + 1 + 16 + 1, ' '));
}

TEST_F(MonitorTest, BilWindowShowsAHeaderBeforeTheFirstAndEveryEleventhRecord) {
  StartBilMonitor();
  for (int i = 1; i <= 23; ++i) PutBilMonitor(BilEntry(i, 1));
  TMonitorBil w;
  w.Timer1->stop();
  // Twenty-three ticks show a record and the last seven find the ring empty, adding neither a row
  // nor a header.
  for (int i = 0; i < 30; ++i) w.Timer1Timer();  // one record a tick; the rest are empty ticks
  const QStringList lines = Lines(w.RichEdit1);
  ASSERT_EQ(lines.size(), 23 + 3);
  for (int at : {0, 12, 24}) EXPECT_TRUE(lines[at].startsWith(QStringLiteral("Czas_systemowy_"))) << at;
  EXPECT_TRUE(lines[1].contains(QStringLiteral("     1 3  I")));
  EXPECT_TRUE(lines[25].contains(QStringLiteral("    23 3  I")));
  // The header is green, the data blue.
  const QTextBlock header = w.RichEdit1->document()->findBlockByNumber(12);
  // Block 12 is the second header, so this also shows that the colour switches back to green after
  // blue rows. The block after it is record 12.
  EXPECT_EQ(header.begin().fragment().charFormat().foreground().color(), QColor(0, 128, 0));
  EXPECT_EQ(header.next().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
  SaveScreenshot(&w, "TMonitorBil", "records");
}

TEST_F(MonitorTest, RecWindowShowsOneRecordATick) {
  StartRecMonitor();
  TRecordingSlot s = ZeroRecordingSlot();
  s.Used = 1;
  s.PairingNumber = -1;
  s.Channel = 3;
  PutRecMonitor(s);
  PutRecMonitor(s);
  TMonitorRec w;
  w.Timer1->stop();
  w.Timer1Timer();
  // Two records are waiting, but a tick takes one: the header and one row. The second tick adds a
  // row without a header, and the third finds nothing.
  EXPECT_EQ(Lines(w.RichEdit1).size(), 2);
  EXPECT_TRUE(Lines(w.RichEdit1)[1].startsWith(QString::fromLatin1(kStamp) + "    -1   3 "));
  w.Timer1Timer();
  w.Timer1Timer();
  EXPECT_EQ(Lines(w.RichEdit1).size(), 3);
  // Pause toggles the mark only; records are shown either way.
  QTest::keyClick(w.RichEdit1, Qt::Key_Pause);
  EXPECT_FALSE(w.CheckBox4->isChecked());
  PutRecMonitor(s);
  w.Timer1Timer();
  EXPECT_EQ(Lines(w.RichEdit1).size(), 4);
  SaveScreenshot(&w, "TMonitorRec", "records");
}

// ---- window behaviour and openers ------------------------------------------------------------

TEST_F(MonitorTest, LosingTheFocusArmsTheReshowUntilTheWindowCloses) {
  TMonitorRTP w;
  w.show();
  // The handler is called directly, so the test does not depend on a window system that really
  // moves the focus.
  w.FormDeactivate();
  EXPECT_TRUE(w.Timer2->isActive());
  EXPECT_EQ(w.Timer2->interval(), 10000);
  // Hidden first, so that being visible afterwards can only be the work of Timer2Timer. The timer
  // has stopped as well: one loss of focus brings the window back once.
  w.hide();
  w.Timer2Timer();
  EXPECT_FALSE(w.Timer2->isActive());
  EXPECT_TRUE(w.isVisible());
  // Esc stops the drain and closes; the close removes the re-show.
  QTest::keyClick(w.Memo1, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer1->isActive());
  // A window may still lose the focus as it closes. Arming Timer2 then would bring a closed window
  // back 10 s later.
  w.FormDeactivate();
  EXPECT_FALSE(w.Timer2->isActive());
}

TEST_F(MonitorTest, OpenersStartTheFeedShowOneWindowAndStopTheFeedWhenItCloses) {
  // Stands in for the engine and records each call as text, so starts and stops can be compared as
  // a list.
  RecordingEngineOps ops;
  // "calls" holds the start of the feed and then its stop, or nothing for a window that makes no
  // engine call.
  struct Case {
    const char* name;
    std::function<void()> open;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"MonitorSIP", [] { OpenSipMonitor(nullptr, 2); }, {"EnableSipMonitor(2)", "DisableSipMonitor(2)"}},
      {"MonitorRTP", [] { OpenRtpMonitor(nullptr, 8); }, {"EnableRtpMonitor(8)", "DisableRtpMonitor(8)"}},
      {"MonitorRAW", [] { OpenRawMonitor(nullptr, 1); }, {"EnableRawMonitor(1)", "DisableRawMonitor(1)"}},
      {"MonitorRec", [] { OpenRecMonitor(nullptr); }, {"StartRecMonitor()", "StopRecMonitor()"}},
      {"MonitorBil", [] { OpenBilMonitor(nullptr); }, {"StartBilMonitor()", "StopBilMonitor()"}},
      {"Isdn", [] { OpenIsdnTrace(nullptr, 17); }, {"SelectIsdnTraceChannel(17)", "StopIsdnTrace()"}},
      {"Syst", [] { OpenSystemTrace(nullptr, 5); }, {"SelectSystemTraceChannel(5)", "StopSystemTrace()"}},
      {"Tapi", [] { OpenCtiTrace(nullptr); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ops.Clear();
    std::vector<std::string> whileOpen;
    bool secondReturned = false;
    // The opener returns only when its window has closed, so the checks are queued beforehand and
    // run inside its event loop. They must also close the window, or the call below would never
    // return.
    QTimer::singleShot(0, [&] {
      QWidget* w = OpenMonitorWindow(c.name);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isVisible());
      // Copied before the second open and the close, so it holds only what opening the window
      // itself did.
      whileOpen = ops.Calls();
      // A second open only brings the window to the front.
      c.open();
      secondReturned = true;
      if (QString::fromLatin1(c.name).startsWith(QLatin1String("Monitor")))
        QTest::keyClick(w, Qt::Key_Escape);
      else
        w->findChild<QPushButton*>(QStringLiteral("Button3"))->click();  // "Koniec"
    });
    c.open();
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(OpenMonitorWindow(c.name), nullptr);
    // The expected log while the window is open: the first call, or none when the list is empty.
    const std::vector<std::string> started(c.calls.begin(), c.calls.begin() + (c.calls.empty() ? 0 : 1));
    EXPECT_EQ(whileOpen, started);
    // The full log is still one start and one stop, so the second open subscribed nothing.
    EXPECT_EQ(ops.Calls(), c.calls);
  }
  // These values fit 32 channels to a unit, counted from 1: (40 - 1) / 32 + 1 = 2 and (256 - 1) /
  // 32 + 1 = 8. Channel 0 gives 0, the value a window takes as "no unit".
  EXPECT_EQ(MonitorUnitOfChannel(1), 1);
  EXPECT_EQ(MonitorUnitOfChannel(40), 2);
  EXPECT_EQ(MonitorUnitOfChannel(256), 8);
  EXPECT_EQ(MonitorUnitOfChannel(0), 0);
}

TEST_F(MonitorTest, AMonitorAskedForAnotherUnitSwitchesToIt) {
  RecordingEngineOps ops;
  // A plain function pointer, not std::function, because the test compares it with OpenSipMonitor
  // further down.
  const struct {
    const char* name;
    void (*open)(QWidget*, std::uint8_t);
    const char* caption;
    const char* feed;
  } cases[] = {
      {"MonitorSIP", OpenSipMonitor, "VoIP Monitor SIP, Esc - zamknij", "SipMonitor"},
      {"MonitorRTP", OpenRtpMonitor, "VoIP Monitor RTP, Esc - zamknij", "RtpMonitor"},
      {"MonitorRAW", OpenRawMonitor, "VoIP Monitor LAN-u, Esc - zamknij, Pause - wstrzymaj", "RawMonitor"},
  };
  const std::string invite = "INVITE sip:200@10.0.0.2 SIP/2.0\r\n\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ops.Clear();
    const std::string on = std::string("Enable") + c.feed, off = std::string("Disable") + c.feed;
    QString first, second;
    std::vector<std::string> atSwitch;
    QStringList sipLines;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<TMonitorForm*>(OpenMonitorWindow(c.name));
      ASSERT_NE(w, nullptr);
      first = w->windowTitle();
      // A message of unit 1 still waits in the feed when unit 2 is asked for: it is shown first.
      if (c.open == OpenSipMonitor) Put(SipMonitorQueue(), Bytes(invite.begin(), invite.end()), false);
      // Asking for unit 2 while unit 1 is shown keeps the same window: it drains what is waiting,
      // stops the old feed, starts the new one and changes the caption, then returns at once.
      c.open(nullptr, 2);
      atSwitch = ops.Calls();
      second = w->windowTitle();
      // Read before Esc, while the window and its view still exist.
      sipLines = Lines(w->View());
      c.open(nullptr, 2);  // the unit shown: only to the front
      QTest::keyClick(w, Qt::Key_Escape);
    });
    c.open(nullptr, 1);
    EXPECT_EQ(first, QString::fromUtf8(c.caption) + QString::fromUtf8(" - moduł 1"));
    EXPECT_EQ(second, QString::fromUtf8(c.caption) + QString::fromUtf8(" - moduł 2"));
    // The old unit is stopped before the new one starts, so packets of both never mix under one
    // caption.
    EXPECT_EQ(atSwitch, (std::vector<std::string>{on + "(1)", off + "(1)", on + "(2)"}));
    // Only the final stop has been added: asking again for the unit already shown made no engine
    // call.
    EXPECT_EQ(ops.Calls(), (std::vector<std::string>{on + "(1)", off + "(1)", on + "(2)", off + "(2)"}));
    EXPECT_EQ(OpenMonitorWindow(c.name), nullptr);
    if (c.open == OpenSipMonitor) {
      ASSERT_FALSE(sipLines.isEmpty());
      EXPECT_EQ(sipLines[0], QString::fromLatin1("Komunikat SIP RX: ") + kStamp);
    }
  }
}

TEST_F(MonitorTest, AnOwnerFreedWithItsWindowOpenEndsTheWait) {
  RecordingEngineOps ops;
  // Allocated on the heap because the queued timer deletes it during the wait; nothing may touch
  // it once OpenBilMonitor has returned.
  auto* owner = new QWidget;
  QTimer::singleShot(0, [owner] { delete owner; });
  // The window goes with its owner, without Esc or the close box. The opener must still return,
  // forget the window and stop the feed.
  OpenBilMonitor(owner);
  EXPECT_EQ(OpenMonitorWindow("MonitorBil"), nullptr);
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartBilMonitor()", "StopBilMonitor()"}));
}

TEST_F(MonitorTest, FormsHaveThePartsCaptionsAndSizes) {
  TMonitorSIP sip;
  TMonitorRTP rtp;
  TMonitorRAW raw;
  TMonitorRec rec;
  TMonitorBil bil;
  const std::pair<QWidget*, std::pair<const char*, QSize>> forms[] = {
      {&sip, {"VoIP Monitor SIP, Esc - zamknij", {790, 370}}},
      {&rtp, {"VoIP Monitor RTP, Esc - zamknij", {690, 370}}},
      {&raw, {"VoIP Monitor LAN-u, Esc - zamknij, Pause - wstrzymaj", {690, 390}}},
      {&rec, {"Monitor nagrań, Esc - zamknij, Pause - wstrzymaj", {690, 390}}},
      {&bil, {"Monitor billingu, Esc - zamknij, Pause - wstrzymaj", {690, 390}}},
  };
  for (const auto& [w, want] : forms) {
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(want.first));
    EXPECT_EQ(w->size(), want.second);
  }
  EXPECT_EQ(raw.ComboBox1->count(), 5);
  EXPECT_EQ(raw.ComboBox1->currentText(), QStringLiteral("---"));
  // The input mask keeps its separators in text(), so an empty MAC box never reads as an empty
  // string.
  EXPECT_EQ(raw.MaskEdit1->text(), QStringLiteral("-----"));  // empty: only its dashes
  EXPECT_EQ(sip.Timer1->interval(), 100);
  // The drain runs from construction, before the window is shown, which is why the other tests
  // stop Timer1 first.
  EXPECT_TRUE(sip.Timer1->isActive());
  EXPECT_FALSE(sip.Timer2->isActive());
}

}  // namespace
}  // namespace orv
