/*
 * Checks the configuration record byte by byte: its defaults, its trip through the disk file, its
 * decoding from raw bytes, the start argument that replaces its port, and the lookup of the work
 * folder. The file tests each work in their own TempDir, where they damage or resize a file and
 * then look at both the loaded record and what is left on disk. A load that returns false must
 * still leave usable defaults in the record; TLumoEngine::Start depends on that, since it ignores
 * the result.
 */
#include "lumo/ULumoCnf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "core/UFolderInfo.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

TEST(LumoCnf, DefaultsAreTheUnconfiguredInstance) {
  TLumoCnf c;
  // The 0xAA fill exposes a byte that LumoCnfDefaults leaves unwritten: it would read as 0xAA in
  // the checks below instead of zero.
  std::memset(&c, 0xAA, sizeof(c));
  LumoCnfDefaults(c, "/srv/lumo/");
  // Unary plus makes a temporary, so EXPECT_EQ binds its reference to that value and not to a
  // field inside the record.
  EXPECT_EQ(+c.Ver, 0);
  EXPECT_EQ(+c.Size, 0);
  EXPECT_EQ(+c.Source, kSourceSerial);
  EXPECT_EQ(+c.CnfSerClient.Port, 0);
  EXPECT_EQ(+c.CnfSerClient.Speed, 9600u);
  EXPECT_EQ(+c.CnfSerClient.Data, 3);
  EXPECT_EQ(+c.CnfSerClient.Parity, 0);
  EXPECT_EQ(+c.CnfSerClient.Stop, 0);
  EXPECT_EQ(+c.CnfSerClient.DTR_Out, 1);
  EXPECT_EQ(+c.CnfSerClient.RTS_Out, 1);
  EXPECT_EQ(+c.CnfFtpClient.Port, 21);
  EXPECT_EQ(+c.CnfFtpClient.Pasiv, 1);
  EXPECT_EQ(+c.CnfFtpServer.Port, 21);
  EXPECT_EQ(+c.CnfFtpServer.DataPort, 20);
  EXPECT_EQ(c.CnfFtpServer.VDir.Get(), "/srv/lumo/");
  EXPECT_EQ(+c.LogFile, 0);
  EXPECT_EQ(+c.Port, 9084);
  // Everything else is zero, bytes behind the strings included.
  const auto* b = reinterpret_cast<const unsigned char*>(&c);
  EXPECT_EQ(b[15], 0);  // CnfTcpClient.Host length
  // The 11 steps over one length byte and the ten characters of "/srv/lumo/", which lands on the
  // first unused byte of the field.
  EXPECT_EQ(b[484 + 70 + 11], 0);  // behind VDir's text

  // A long work folder is cut to the 128 characters the field holds.
  LumoCnfDefaults(c, std::string(300, 'x'));
  EXPECT_EQ(c.CnfFtpServer.VDir.Length(), 128u);
}

TEST(LumoCnf, MissingOrWrongLengthFileGivesDefaultsAndIsNotWritten) {
  TempDir d;
  const std::string file = LumoCnfFileName(d.path(), "Lumo1");
  EXPECT_EQ(file, d.path() + "Lumo1.K5P");
  TLumoCnf c;
  EXPECT_FALSE(LoadLumoCnf(file, d.path(), c));
  EXPECT_EQ(+c.Port, 9084);
  EXPECT_FALSE(std::filesystem::exists(file));

  // One byte short of a record. Filled with 0x11, it could not yield a speed of 9600, so that
  // value below proves the defaults were used.
  const std::vector<unsigned char> shortFile(817, 0x11);
  test::WriteFile(file, shortFile.data(), shortFile.size());
  EXPECT_FALSE(LoadLumoCnf(file, d.path(), c));
  EXPECT_EQ(+c.CnfSerClient.Speed, 9600u);
  // Not written over: the damaged file is kept aside, where a later save cannot reach it.
  EXPECT_FALSE(std::filesystem::exists(file));
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    if (e.path().filename().string().rfind("Lumo1.K5P.damaged-", 0) == 0)
      kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(test::ReadFile(kept[0]), shortFile);
}

// A file with one changed byte is restored from its copy, and the changed file is kept aside
// with its own bytes (it holds passwords: mode 0600), not written over.
TEST(LumoCnf, AFileRestoredFromItsCopyIsKeptAsideFirst) {
  TempDir d;
  const std::string file = LumoCnfFileName(d.path(), "Lumo2");
  TLumoCnf c;
  LumoCnfDefaults(c, d.path());
  // A value the defaults do not have: without it the memcmp below could not tell a restored record
  // from a default one.
  c.CnfFtpClient.Pass.Set("sekret");
  ASSERT_TRUE(SaveLumoCnf(file, c));
  auto changed = test::ReadFile(file);
  // XOR changes the byte whatever it held, and the length stays the same, so the damage has to be
  // found by content.
  changed[100] ^= 0x01;
  test::WriteFile(file, changed.data(), changed.size());
  TLumoCnf back;
  EXPECT_TRUE(LoadLumoCnf(file, d.path(), back));
  EXPECT_EQ(std::memcmp(&back, &c, sizeof(c)), 0);
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    if (e.path().filename().string().rfind("Lumo2.K5P.damaged-", 0) == 0)
      kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(test::ReadFile(kept[0]), changed);
  struct stat st {};
  ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto restored = test::ReadFile(file);
  EXPECT_EQ(std::memcmp(restored.data(), &c, sizeof(c)), 0);
  EXPECT_NE(test::ReadText(d.path() + "Files.log").find("DamagedFileKeptAs"), std::string::npos);
}

TEST(LumoCnf, SavedRecordLoadsBackAndIsPrivate) {
  TempDir d;
  const std::string file = LumoCnfFileName(d.path(), "Lumo1_north");
  TLumoCnf c;
  LumoCnfDefaults(c, d.path());
  // The memcmp at the end covers these header fields too, so loading must return them as they were
  // saved, without correcting them.
  c.Ver = 0;
  c.Size = 818;  // as the dialog writes it; the service does not care
  c.Source = kSourceFtpClient;
  c.CnfFtpClient.Pass.Set("sekret");
  ASSERT_TRUE(SaveLumoCnf(file, c));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TLumoCnf back;
  EXPECT_TRUE(LoadLumoCnf(file, d.path(), back));
  EXPECT_EQ(std::memcmp(&back, &c, sizeof(c)), 0);
}

TEST(LumoCnf, DecodeTakesExactly818Bytes) {
  // The buffer has 819 bytes so that the over-long call still reads inside it. The 7s show that
  // decoding checks the pointer and length but passes the Source value through unjudged.
  std::vector<unsigned char> bytes(819, 7);
  TLumoCnf c;
  EXPECT_FALSE(DecodeLumoCnf(bytes.data(), 817, c));
  EXPECT_FALSE(DecodeLumoCnf(bytes.data(), 819, c));
  EXPECT_FALSE(DecodeLumoCnf(nullptr, 818, c));
  EXPECT_TRUE(DecodeLumoCnf(bytes.data(), 818, c));
  EXPECT_EQ(+c.Source, 7);
}

TEST(LumoCnf, StartParameter) {
  // port is what the record must hold afterwards: the parsed number when applied, the preset 1
  // when refused.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool applied;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"port", {"9085"}, true, 9085},
      {"low 16 bits", {"74620"}, true, 9084},  // 74620 = 0x1237C -> 0x237C
      {"zero", {"0"}, false, 1},
      {"negative", {"-5"}, false, 1},
      {"letters", {"abc"}, false, 1},
      {"digits then letters", {"90x"}, false, 1},
      {"empty", {""}, false, 1},
      {"two arguments", {"9085", "9086"}, false, 1},
      {"none", {}, false, 1},
      {"beyond 32 bits", {"99999999999"}, false, 1},
  };
  for (const Case& k : cases) {
    TLumoCnf c;
    LumoCnfDefaults(c, "");
    // 1 replaces the default 9084, which the "low 16 bits" case also expects; otherwise an ignored
    // argument would pass there.
    c.Port = 1;
    EXPECT_EQ(ApplyLumoStartParameter(c, k.args), k.applied) << k.name;
    EXPECT_EQ(+c.Port, k.port) << k.name;
  }
}

TEST(LumoCnf, WorkFolderFromFolderInfo) {
  TempDir d;
  const std::string info = d.path() + kLumoFolderInfoFile;
  EXPECT_EQ(FindLumoWorkFolder(d.path()), d.path());

  const TFolderInfo rec = MakeFolderInfo(d.path(), "/data/lumo");
  ASSERT_TRUE(WriteFolderInfo(info, rec));
  EXPECT_EQ(FindLumoWorkFolder(d.path()), "/data/lumo/");

  // A record written without the trailing separator gets one; RecSize is not checked.
  TFolderInfo raw;
  std::memset(&raw, 0, sizeof(raw));
  raw.RecSize = 1;
  raw.DataDir.Set("/data/other");
  test::WriteFile(info, &raw, sizeof(raw));
  EXPECT_EQ(FindLumoWorkFolder(d.path()), "/data/other/");

  // The record that was just accepted is refused when cut to 514 bytes or padded to 516, so length
  // alone decides here.
  test::WriteFile(info, &raw, 514);
  EXPECT_EQ(FindLumoWorkFolder(d.path()), d.path());
  std::vector<unsigned char> longer(516, 0);
  std::memcpy(longer.data(), &raw, sizeof(raw));
  test::WriteFile(info, longer.data(), longer.size());
  EXPECT_EQ(FindLumoWorkFolder(d.path()), d.path());

  // An empty data folder names nothing: the program folder stays.
  raw.DataDir.Clear();
  // Written at full length again, so only the empty DataDir can cause the fallback.
  test::WriteFile(info, &raw, sizeof(raw));
  EXPECT_EQ(FindLumoWorkFolder(d.path()), d.path());
}

}  // namespace
}  // namespace orv
