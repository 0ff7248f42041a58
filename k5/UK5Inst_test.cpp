#include "k5/UK5Inst.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "k5/UK5Config.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ReadFile;
using test::RunPython;
using test::TempDir;
using test::WriteFile;

// A copy of a packed field: the test macros bind references, which a packed member must not get.
template <class T>
T Val(T v) {
  return v;
}

// An independent writer of the table, from the record layout alone: every field of every
// instance gets its own value, the bytes behind short strings keep a fill pattern, a few length
// bytes exceed their capacity and texts carry Polish letters in Windows-1250.
constexpr const char* kTableWriter = R"PY(
import struct, sys
REC, OPT = 73008, 939
buf = bytearray(9 * REC)
for k in range(len(buf)):
    buf[k] = (k * 7 + 3) & 0xFF

def sstr(off, cap, text, length=None):
    raw = text.encode('cp1250')
    assert len(raw) <= cap
    buf[off] = len(raw) if length is None else length
    buf[off + 1:off + 1 + len(raw)] = raw

for i in range(9):
    r = REC * i
    buf[r + 0] = i + 1
    buf[r + 1] = 0xA0 + i
    buf[r + 2] = i % 6
    sstr(r + 3, 32, 'ATZ%d' % i)
    sstr(r + 36, 32, 'AT&F%d' % i)
    sstr(r + 69, 32, 'ATA')
    sstr(r + 102, 32, 'ATDT')
    sstr(r + 135, 137, '022123456%d' % i)
    sstr(r + 273, 254, 'C:\\dane\\plik%d.txt' % i)
    buf[r + 528] = i % 5
    buf[r + 529] = i & 3
    buf[r + 530] = 0xB0 + i
    sstr(r + 531, 255, 'D:\\smdr\\%d\\' % i)
    sstr(r + 787, 16, '192.168.1.%d' % (10 + i))
    struct.pack_into('<H', buf, r + 804, 9084 + i)
    buf[r + 806] = 0xC0 + i
    sstr(r + 807, 64, 'lumo%d.local' % i)
    struct.pack_into('<H', buf, r + 872, 9000 + i)
    sstr(r + 874, 64, '' if i == 0 else 'dek%d.XLL' % i)
    k = r + OPT                                  # TKonfig, RBuf first
    struct.pack_into('>H', buf, k + 4107, 71)    # divisor of 9,600 baud
    buf[k + 4104] &= 0xFD
    struct.pack_into('>I', buf, k + 4128, 1000 + i)
    struct.pack_into('>I', buf, k + 4132, 36000 * i)
    buf[k + 4224] = 0xE0
    buf[k + 4240:k + 4243] = bytes([0x3C, 0x00 + i, 0x00])
    buf[k + 8 * 7 + 2:k + 8 * 7 + 8] = bytes([0x50, 0x37, 0xFF, 0x41, 0xFF, 0xFF])
    buf[k + 4160 + 4 * 2:k + 4160 + 4 * 2 + 4] = bytes([0x95, 0x12, 0x30, 0x10])
    buf[k + 4328:k + 4336] = b'haslo%d\x00\x00' % i
    buf[k + 4552:k + 4556] = bytes([10, 0, i, 1])
    struct.pack_into('>H', buf, k + 4594, 0x2000 + i)
    for p in (0, 17, 255):
        q = k + 4608 + 261 * p
        sstr(q, 16, 'Linia %d-%d' % (i, p))
        buf[q + 17] = p & 15
        struct.pack_into('<hhq', buf, q + 18, -(p + i), p - 100, -(12345 * (p + 1) + i))
        sstr(q + 30, 8, '0')
        sstr(q + 39, 8, '48')
        sstr(q + 48, 16, '%d' % (100 + p))
        for rr in range(4):
            u = q + 65 + 49 * rr
            sstr(u, 24, '0*%d' % rr)
            buf[u + 25:u + 28] = bytes([rr % 3, rr, rr + i])
            struct.pack_into('<hhq', buf, u + 28, -rr, rr, -10000 * rr)
            sstr(u + 40, 8, '9')
    q = k + 4608 + 261 * 1
    sstr(q, 16, 'abcdefghijklmnop', length=200)  # a damaged length byte
    c = k + 71424
    sstr(c, 48, 'Łódź %d' % i)
    sstr(c + 49, 32, 'KX-TDA')
    sstr(c + 82, 32, '5.0%d' % i)
    for h in range(16):
        sstr(c + 115 + 33 * h, 32, 'Nagłówek %d' % h)
    buf[c + 643] = 3
    buf[c + 644] = 1
assert len(buf) == 9 * REC
open(sys.argv[1], 'wb').write(buf)
)PY";

// Reads back fields that the test changed, straight from the file's bytes.
constexpr const char* kTableReader = R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
assert len(b) == 9 * 73008
r = 73008 * 3
k = r + 939
print(struct.unpack_from('<H', b, r + 804)[0])
print(struct.unpack_from('>H', b, k + 4594)[0])
print(struct.unpack_from('>H', b, k + 4107)[0])
print('.'.join(str(x) for x in b[k + 4552:k + 4556]))
n = b[k + 71424]
print(b[k + 71425:k + 71425 + n].decode('cp1250'))
print(b[k + 4608 + 261 * 17:k + 4608 + 261 * 17 + 17].hex())
)PY";

std::string WriteTableWithPython(const TempDir& dir) {
  const std::string path = dir / kK5InstTableFile;
  std::string out;
  EXPECT_EQ(RunPython(kTableWriter, {path}, &out), 0) << out;
  return path;
}

TEST(K5InstTable, ReadsAnIndependentlyWrittenTableAndWritesItBackByteForByte) {
  TempDir src;
  const std::string path = WriteTableWithPython(src);
  const std::vector<unsigned char> original = ReadFile(path);
  ASSERT_EQ(original.size(), kK5InstTableSize);

  ClearK5InstTable();
  ASSERT_EQ(LoadK5InstTable(src.path()), TK5InstLoad::Loaded);

  for (std::uint8_t i = 0; i < kK5InstCount; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    auto rec = std::make_unique<TK5InstRec>();
    ASSERT_TRUE(ReadK5InstRec(i, *rec));
    EXPECT_EQ(rec->ComNr, i + 1);
    EXPECT_EQ(rec->Reserved1, 0xA0 + i);
    EXPECT_EQ(rec->LinkKind, i % 6);
    EXPECT_EQ(rec->PcModemReset.Get(), "ATZ" + std::to_string(i));
    EXPECT_EQ(rec->PcModemInit.Get(), "AT&F" + std::to_string(i));
    EXPECT_EQ(rec->PcModemAnswer.Get(), "ATA");
    EXPECT_EQ(rec->PcModemDial.Get(), "ATDT");
    EXPECT_EQ(rec->RemoteModemNumber.Get(), "022123456" + std::to_string(i));
    EXPECT_EQ(rec->SourceFile.Get(), "C:\\dane\\plik" + std::to_string(i) + ".txt");
    EXPECT_EQ(rec->FileMode, i % 5);
    EXPECT_EQ(rec->FileFlags, i & 3);
    EXPECT_EQ(rec->Reserved530, 0xB0 + i);
    EXPECT_EQ(rec->SourceDir.Get(), "D:\\smdr\\" + std::to_string(i) + "\\");
    EXPECT_EQ(rec->NetAddress.Get(), "192.168.1." + std::to_string(10 + i));
    EXPECT_EQ(Val(rec->NetPort), 9084 + i);
    EXPECT_EQ(rec->Reserved806, 0xC0 + i);
    EXPECT_EQ(rec->LumoHost.Get(), "lumo" + std::to_string(i) + ".local");
    EXPECT_EQ(Val(rec->LumoPort), 9000 + i);
    EXPECT_EQ(rec->DecoderFile.Get(), i == 0 ? "" : "dek" + std::to_string(i) + ".XLL");

    for (int p : {0, 17, 255}) {
      const TKonfigPort& port = rec->Konfig.Port[p];
      EXPECT_EQ(port.LineName.Get(), "Linia " + std::to_string(i) + "-" + std::to_string(p));
      EXPECT_EQ(port.PortPlan, p & 15);
      EXPECT_EQ(Val(port.PortTimeCorr), -(p + i));
      EXPECT_EQ(Val(port.PortPulseCorr), p - 100);
      EXPECT_EQ(Val(port.PortChargeCorr), -(12345LL * (p + 1) + i));
      EXPECT_EQ(port.PortOutPrefix.Get(), "0");
      EXPECT_EQ(port.PortInPrefix.Get(), "48");
      EXPECT_EQ(port.PortExtension.Get(), std::to_string(100 + p));
      for (int r = 0; r < 4; ++r) {
        const TPortPrefixRule& rule = port.PortPrefixRule[r];
        EXPECT_EQ(rule.Pattern.Get(), "0*" + std::to_string(r));
        EXPECT_EQ(rule.Mode, r % 3);
        EXPECT_EQ(rule.Owner, r);
        EXPECT_EQ(rule.Plan, r + i);
        EXPECT_EQ(Val(rule.TimeCorr), -r);
        EXPECT_EQ(Val(rule.PulseCorr), r);
        EXPECT_EQ(Val(rule.ChargeCorr), -10000LL * r);
        EXPECT_EQ(rule.Prefix.Get(), "9");
      }
    }
    // A length byte above the capacity reads as the whole field.
    EXPECT_EQ(rec->Konfig.Port[1].LineName.Get(), "abcdefghijklmnop");

    const TCentrala& c = rec->Konfig.Centrala;
    EXPECT_EQ(c.Nazwa.Get(), "Łódź " + std::to_string(i));
    EXPECT_EQ(c.Typ.Get(), "KX-TDA");
    EXPECT_EQ(c.Wersja.Get(), "5.0" + std::to_string(i));
    EXPECT_EQ(c.NagNam[15].Get(), "Nagłówek 15");
    EXPECT_EQ(c.Korekta, kKorektaEndToStart | kKorektaRepeatAccountCode);
    EXPECT_EQ(c.DefPort, 1);

    // The image through its accessors, big-endian where the recorder is.
    EXPECT_EQ(K5GetSmdrSpeed(i), 9600u);
    EXPECT_EQ(K5GetBufferAlarmLevel(i), 1000u + i);
    EXPECT_EQ(K5GetNoRecordAlarmTime(i), 36000u * i);
    EXPECT_EQ(K5GetCardState(i), 0xE0);
    EXPECT_EQ(K5GetCardCapacity(i), 0x3C0000u + (i << 8));
    EXPECT_EQ(K5GetPortId(i, 7), "P7A");
    EXPECT_EQ(K5GetExtModuleId(i, 2), "$123");
    EXPECT_EQ(K5GetModemPassword(i), "haslo" + std::to_string(i));
    EXPECT_EQ(K5GetIpAddress(i), "10.0." + std::to_string(i) + ".1");
    EXPECT_EQ(K5GetIpTcpPort(i), 0x2000 + i);
  }

  TempDir dst;
  ASSERT_TRUE(SaveK5InstTable(dst.path()));
  EXPECT_EQ(ReadFile(dst / kK5InstTableFile), original);

  // A whole-table copy out and back in changes nothing either.
  auto copy = std::make_unique<TK5InstTable>();
  ReadK5InstTable(*copy);
  WriteK5InstTable(*copy);
  TempDir again;
  ASSERT_TRUE(SaveK5InstTable(again.path()));
  EXPECT_EQ(ReadFile(again / kK5InstTableFile), original);
}

TEST(K5InstTable, ChangedFieldsReadBackByAnIndependentReader) {
  TempDir src;
  WriteTableWithPython(src);
  ClearK5InstTable();
  ASSERT_EQ(LoadK5InstTable(src.path()), TK5InstLoad::Loaded);

  ASSERT_TRUE(UpdateK5InstRec(3, [](TK5InstRec& r) {
    r.NetPort = 12345;
    r.Konfig.Centrala.Nazwa.Set("Żółw");
    // Shorter than before: the bytes behind the new length stay as they were.
    r.Konfig.Port[17].LineName.Set("ab");
  }));
  ASSERT_TRUE(K5SetIpTcpPort(3, 9084));
  ASSERT_TRUE(K5SetSmdrSpeed(3, 1200));
  ASSERT_TRUE(K5SetIpAddress(3, "172.16.254.3"));

  TempDir dst;
  ASSERT_TRUE(SaveK5InstTable(dst.path()));
  std::string out;
  ASSERT_EQ(RunPython(kTableReader, {dst / kK5InstTableFile}, &out), 0) << out;
  std::istringstream lines(out);
  std::string port, tcp, divisor, ip, name, lineName;
  std::getline(lines, port);
  std::getline(lines, tcp);
  std::getline(lines, divisor);
  std::getline(lines, ip);
  std::getline(lines, name);
  std::getline(lines, lineName);
  EXPECT_EQ(port, "12345");
  EXPECT_EQ(tcp, "9084");
  EXPECT_EQ(divisor, "575");
  EXPECT_EQ(ip, "172.16.254.3");
  EXPECT_EQ(name, "Żółw");
  // Length 2, "ab", then the rest of "Linia 3-17" as it was written.
  EXPECT_EQ(lineName.substr(0, 22), "0261626e696120332d3137");
}

TEST(K5InstTable, IndexesOutsideTheTableAreRefused) {
  auto rec = std::make_unique<TK5InstRec>();
  auto konfig = std::make_unique<TKonfig>();
  for (int inst : {9, 10, 255}) {
    const auto i = static_cast<std::uint8_t>(inst);
    EXPECT_FALSE(ReadK5InstRec(i, *rec));
    EXPECT_FALSE(WriteK5InstRec(i, *rec));
    EXPECT_FALSE(ReadK5Konfig(i, *konfig));
    EXPECT_FALSE(WriteK5Konfig(i, *konfig));
    EXPECT_FALSE(UpdateK5InstRec(i, [](TK5InstRec&) { ADD_FAILURE(); }));
    EXPECT_EQ(K5InstRecLocked(i), nullptr);
  }
}

TEST(K5InstTable, RawReplacementOfAnyOtherLengthIsRefused) {
  ClearK5InstTable();
  std::vector<std::uint8_t> bytes(kK5InstTableSize + 1, 0x33);
  EXPECT_FALSE(WriteK5InstTableBytes(bytes.data(), kK5InstTableSize - 1));
  EXPECT_FALSE(WriteK5InstTableBytes(bytes.data(), kK5InstTableSize + 1));
  EXPECT_FALSE(WriteK5InstTableBytes(nullptr, kK5InstTableSize));
  EXPECT_EQ(ReadK5InstTableBytes(), std::vector<std::uint8_t>(kK5InstTableSize, 0));
  ASSERT_TRUE(WriteK5InstTableBytes(bytes.data(), kK5InstTableSize));
  bytes.pop_back();
  EXPECT_EQ(ReadK5InstTableBytes(), bytes);
}

// ---- Loading, and the assembly from the older per-instance files ----

std::vector<unsigned char> Pattern(std::size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned char>(k * 13 + seed);
  return v;
}

TEST(K5InstTable, AssemblesTheOlderFilesWhenRejestrIsMissing) {
  TempDir dir;
  const auto o0 = Pattern(kK5InstOptionsSize, 1), r0 = Pattern(kKonfigSize, 2);
  const auto o2 = Pattern(kK5InstOptionsSize, 3), r2 = Pattern(kKonfigSize, 4);
  const auto r5 = Pattern(kKonfigSize, 5);
  WriteFile(dir / "K5O.K5C", o0.data(), o0.size());
  WriteFile(dir / "K5R.K5C", r0.data(), r0.size());
  WriteFile(dir / "K5O.PF2", o2.data(), o2.size());
  WriteFile(dir / "K5R.PF2", r2.data(), r2.size());
  // Written on a case-insensitive file system: found whatever its case.
  WriteFile(dir / "k5r.pf5", r5.data(), r5.size());
  // A file of the wrong length counts as missing.
  const auto shortO3 = Pattern(100, 6);
  WriteFile(dir / "K5O.PF3", shortO3.data(), shortO3.size());

  ClearK5InstTable();
  ASSERT_EQ(LoadK5InstTable(dir.path()), TK5InstLoad::Assembled);

  const std::vector<unsigned char> file = ReadFile(dir / kK5InstTableFile);
  ASSERT_EQ(file.size(), kK5InstTableSize);
  std::vector<unsigned char> expect(kK5InstTableSize, 0);
  auto put = [&](int inst, std::size_t off, const std::vector<unsigned char>& part) {
    std::memcpy(expect.data() + kK5InstRecSize * inst + off, part.data(), part.size());
  };
  put(0, 0, o0);
  put(0, kK5InstOptionsSize, r0);
  put(2, 0, o2);
  put(2, kK5InstOptionsSize, r2);
  put(5, kK5InstOptionsSize, r5);
  EXPECT_EQ(file, expect);

  auto table = std::make_unique<TK5InstTable>();
  ReadK5InstTable(*table);
  EXPECT_EQ(std::memcmp(table.get(), expect.data(), kK5InstTableSize), 0);

  // Files holding passwords are for the owner only.
  struct stat st {};
  ASSERT_EQ(::stat((dir / kK5InstTableFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next start reads the saved table.
  ClearK5InstTable();
  EXPECT_EQ(LoadK5InstTable(dir.path()), TK5InstLoad::Loaded);
  ReadK5InstTable(*table);
  EXPECT_EQ(std::memcmp(table.get(), expect.data(), kK5InstTableSize), 0);
}

TEST(K5InstTable, NothingToLoadGivesAnAllZeroTable) {
  TempDir dir;
  auto junk = std::make_unique<TK5InstTable>();
  std::memset(junk.get(), 0x5A, sizeof *junk);
  WriteK5InstTable(*junk);

  ASSERT_EQ(LoadK5InstTable(dir.path()), TK5InstLoad::Assembled);
  const std::vector<unsigned char> file = ReadFile(dir / kK5InstTableFile);
  EXPECT_EQ(file, std::vector<unsigned char>(kK5InstTableSize, 0));
  auto rec = std::make_unique<TK5InstRec>();
  ASSERT_TRUE(ReadK5InstRec(4, *rec));
  EXPECT_EQ(rec->LinkKind, kLinkSerial);
  EXPECT_EQ(rec->ComNr, 0);
  EXPECT_EQ(rec->DecoderFile.Length(), 0u);
}

// The operator is told of a conversion only when an older file was really there.
TEST(K5InstTable, ConversionMessageOnlyWhenSomethingWasConverted) {
  struct Case {
    const char* name;
    const char* olderFile;  // nullptr: a fresh installation
    std::size_t boxes;
  } cases[] = {
      {"fresh installation", nullptr, 0},
      {"one older options file", "K5O.PF4", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::RecordedMessageBoxes boxes;
    if (c.olderFile) {
      const auto o = Pattern(kK5InstOptionsSize, 9);
      WriteFile(dir / c.olderFile, o.data(), o.size());
    }
    ASSERT_EQ(LoadK5InstTable(dir.path()), TK5InstLoad::Assembled);
    ASSERT_EQ(boxes.shown.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes.shown[0].text, "Dokonano konwersji konfiguracji rejestratorów na nowy format.");
      EXPECT_EQ(boxes.shown[0].caption, "Informacja");
      EXPECT_EQ(boxes.shown[0].flags, 64u);
      EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
      EXPECT_EQ(boxes.shown[0].defaultResult, 1);
    }
  }
}

TEST(K5InstTable, ShortFileIsRefusedLongerFileGivesItsFirstBytes) {
  struct Case {
    const char* name;
    std::size_t size;
    TK5InstLoad result;
  };
  const Case cases[] = {
      {"one byte short", kK5InstTableSize - 1, TK5InstLoad::Assembled},
      {"empty", 0, TK5InstLoad::Assembled},
      {"one byte long", kK5InstTableSize + 1, TK5InstLoad::Loaded},
      {"a record long", kK5InstTableSize + kK5InstRecSize, TK5InstLoad::Loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto bytes = Pattern(c.size, 9);
    WriteFile(dir / kK5InstTableFile, bytes.data(), bytes.size());
    ClearK5InstTable();
    ASSERT_EQ(LoadK5InstTable(dir.path()), c.result);
    auto table = std::make_unique<TK5InstTable>();
    ReadK5InstTable(*table);
    if (c.result == TK5InstLoad::Loaded) {
      EXPECT_EQ(std::memcmp(table.get(), bytes.data(), kK5InstTableSize), 0);
    } else {
      EXPECT_EQ(ReadFile(dir / kK5InstTableFile),
                std::vector<unsigned char>(kK5InstTableSize, 0));
      // What was left of the damaged file is kept aside before the assembled table is saved.
      std::vector<std::string> kept;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("Rejestr.K5P.damaged-", 0) == 0)
          kept.push_back(e.path().string());
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(ReadFile(kept[0]), bytes);
    }
  }
}

// ---- Whole-table replacement against readers on other threads ----

TEST(K5InstTableConcurrency, WholeTableCopiesNeverSeeAHalfWrittenTable) {
  auto a = std::make_unique<TK5InstTable>();
  auto b = std::make_unique<TK5InstTable>();
  std::memset(a.get(), 0x11, sizeof *a);
  std::memset(b.get(), 0xEE, sizeof *b);
  WriteK5InstTable(*a);

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  auto uniform = [](const unsigned char* p, std::size_t n) {
    for (std::size_t k = 1; k < n; ++k) {
      if (p[k] != p[0]) return false;
    }
    return true;
  };
  std::thread writer([&] {
    for (int n = 0; n < 60; ++n) WriteK5InstTable(n % 2 == 0 ? *b : *a);
    stop = true;
  });
  std::thread reader([&] {
    auto snap = std::make_unique<TK5InstTable>();
    while (!stop) {
      ReadK5InstTable(*snap);
      if (!uniform(reinterpret_cast<const unsigned char*>(snap.get()), sizeof *snap)) ++torn;
    }
  });
  std::thread fields([&] {
    auto rec = std::make_unique<TK5InstRec>();
    while (!stop) {
      (void)K5GetIpTcpPort(5);
      (void)K5GetPortOwner(6, 0);
      (void)UpdateK5InstRec(7, [](TK5InstRec& r) { (void)r.NetPort; });
      if (ReadK5InstRec(8, *rec) &&
          !uniform(reinterpret_cast<const unsigned char*>(rec.get()), sizeof *rec)) {
        ++torn;
      }
    }
  });
  writer.join();
  reader.join();
  fields.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace orv
