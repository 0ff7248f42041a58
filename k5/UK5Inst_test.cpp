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
using test::RunPythonFile;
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
std::string TableWriter() { return test::SourceDir() + "k5/testdata/inst_table_writer.py"; }

// Reads back fields that the test changed, straight from the file's bytes.
std::string TableReader() { return test::SourceDir() + "k5/testdata/inst_table_reader.py"; }

std::string WriteTableWithPython(const TempDir& dir) {
  const std::string path = dir / kK5InstTableFile;
  std::string out;
  EXPECT_EQ(RunPythonFile(TableWriter(), {path}, &out), 0) << out;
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
  ASSERT_EQ(RunPythonFile(TableReader(), {dst / kK5InstTableFile}, &out), 0) << out;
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
