#include "install/UInstallPayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "install/UPayloadPack.h"
#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::Json;
using test::TempDir;

std::string Text(const TExtractedFile& f) {
  const auto all = f.Joined();
  return std::string(all.begin(), all.end());
}

TEST(InstallPayload, OutsideBuilderMakesTheSameBytesAsThePacker) {
  TempDir d;
  test::WriteText(d / "a.txt", "Ala ma kota\r\n");
  test::WriteText(d / "empty.bin", "");
  std::string big;
  for (int i = 0; i < 600000; ++i) big += static_cast<char>((i * 31) % 251);
  test::WriteText(d / "big.bin", big);
  // The real Lumo and a stand-in that records its arguments, as a product's list has programs.
  test::WriteStandIn(d / "standin");
  const std::string lumo = std::string(ORV_BINARY_DIR) + "/apps/Lumo";
  ASSERT_TRUE(std::filesystem::exists(lumo));
  test::WriteText(d / "pack.lst",
                  "# kinds\tname\tsub\ttarget\tsource\n"
                  "0123______\tParvo32_x64\t\tP\ta.txt\n"
                  "__2_4_____\tCennik Łódź.txt\tSzablony\\Wydruki\tD\tbig.bin\n"
                  "_____5____\tpusty.bin\t\tD\tempty.bin\n"
                  "_____5____\tLumo_x64\t\tP\t" + lumo + "\n"
                  "_____5____\tLumo_x86\t\tP\tstandin\n");
  std::vector<TPackItem> items;
  std::string error, payload;
  ASSERT_TRUE(ReadPackList(d / "pack.lst", items, &error)) << error;
  ASSERT_EQ(items.size(), 5u);
  ASSERT_TRUE(BuildPayload(items, 9, payload, &error)) << error;
  ASSERT_EQ(test::RunPythonFile(test::MakePayloadScript(), {"list", d / "pack.lst", d / "py.bin"}), 0);
  const std::string reference = test::ReadText(d / "py.bin");
  ASSERT_EQ(payload.size(), reference.size());
  EXPECT_TRUE(payload == reference) << "the packer's payload differs from the outside builder's";

  // And the reader takes it back: texts in UTF-8, the Windows-1250 name included.
  TInstallPayload p;
  ASSERT_EQ(p.Parse(std::vector<std::uint8_t>(payload.begin(), payload.end())), TInstallError::kNone);
  ASSERT_EQ(p.Lines().size(), 5u);
  const TInstallCatalogEntry e = ParseCatalogLine(p.Lines()[1]);
  EXPECT_EQ(e.Kinds, "__2_4_____");
  EXPECT_EQ(e.FileName, "Cennik Łódź.txt");
  EXPECT_EQ(e.SubDir, "Szablony\\Wydruki");
  EXPECT_EQ(e.Target, "D");
  EXPECT_EQ(e.FileSize, 600000);
  TExtractedFile f;
  ASSERT_EQ(p.Extract(e, f), TInstallError::kNone);
  EXPECT_EQ(Text(f), big);
  EXPECT_GT(f.Pieces.size(), 1u);  // held in pieces, not one buffer sized by the catalogue
}

TEST(InstallPayload, PackerWritesProgramAndPayloadAndRefusesAnImageWithTheMagic) {
  TempDir d;
  test::WriteText(d / "prog", "#!/bin/sh\nexit 0\n");
  test::WriteText(d / "f", "x");
  test::WriteText(d / "pack.lst", "0_________\tf\t\tP\tf\n");
  const std::string pack = std::string(ORV_BINARY_DIR) + "/InstallPack";
  ASSERT_TRUE(std::filesystem::exists(pack));
  std::string out;
  ASSERT_EQ(test::RunCommand(pack + " " + d / "prog" + " " + d / "pack.lst" + " " + d / "setup", &out), 0);
  const std::string setup = test::ReadText(d / "setup");
  EXPECT_EQ(setup.rfind("#!/bin/sh\nexit 0\n", 0), 0u);
  TInstallPayload p;
  ASSERT_EQ(p.Open(d / "setup"), TInstallError::kNone);
  EXPECT_EQ(p.HeaderPosition(), 17u);
  EXPECT_EQ(std::filesystem::status(d / "setup").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);
  // An installer used as the program image would hide the new payload behind its own.
  EXPECT_NE(test::RunCommand(pack + " " + d / "setup" + " " + d / "pack.lst" + " " + d / "again 2>/dev/null"), 0);
  EXPECT_FALSE(std::filesystem::exists(d / "again"));
}

// The programs keep the magic reversed: the forward bytes appear in an installer file only where
// its payload begins.
TEST(InstallPayload, ProgramsHoldTheMagicOnlyReversed) {
  const std::string forward = "QueldaInsDataMgX";
  const std::string reversed(forward.rbegin(), forward.rend());
  int checked = 0;
  for (const char* prog : {"/InstallPack", "/apps/Install"}) {
    const std::string path = std::string(ORV_BINARY_DIR) + prog;
    if (!std::filesystem::exists(path)) continue;
    const std::string image = test::ReadText(path);
    EXPECT_EQ(image.find(forward), std::string::npos) << path;
    EXPECT_NE(image.find(reversed), std::string::npos) << path;
    ++checked;
  }
  EXPECT_GE(checked, 1);
  const auto m = PayloadMagic();
  EXPECT_EQ(std::string(m.data(), m.size()), forward);
}

struct ReaderCase {
  const char* name;
  std::string spec;
  TInstallError expected;
};

TEST(InstallPayload, ReaderChecksSizesThenCatalogue) {
  const std::string one = R"({"kinds":"0_________","name":"a","target":"P","text":"abc"})";
  const std::vector<ReaderCase> cases = {
      {"good", R"({"prefix":"PROGRAM","entries":[)" + one + "]}", TInstallError::kNone},
      {"one byte appended", R"({"prefix":"PROGRAM","append":"x","entries":[)" + one + "]}",
       TInstallError::kDamaged},
      {"empty catalogue", R"({"entries":[)" + one + R"(],"catalog":""})", TInstallError::kDecompress},
      {"catalogue not zlib", R"({"entries":[)" + one + R"(],"catalog_stream":"0102030405"})",
       TInstallError::kDecompress},
      {"catalogue cut short", R"({"entries":[)" + one + R"(],"catalog_stream":"789c4b4c4a06"})",
       TInstallError::kDecompress},
  };
  for (const ReaderCase& c : cases) {
    TempDir d;
    ASSERT_TRUE(test::BuildSpecPayload(d, c.spec, d / "setup")) << c.name;
    TInstallPayload p;
    EXPECT_EQ(p.Open(d / "setup"), c.expected) << c.name;
  }
}

TEST(InstallPayload, MagicIsLookedForOnlyBeforeTheLast17Bytes) {
  const std::string magic = "QueldaInsDataMgX";
  struct Case {
    std::string file;
    TInstallError expected;
  };
  const std::vector<Case> cases = {
      {"", TInstallError::kMagic},
      {std::string(5000, 'p'), TInstallError::kMagic},
      // starting at the 17th byte from the end: not looked at
      {"pp" + magic + "x", TInstallError::kMagic},
      // starting at the 18th: found, but the header does not lie whole in the file
      {"pp" + magic + "xy", TInstallError::kDamaged},
      {magic + std::string(8, '\0'), TInstallError::kDecompress},  // sizes 0: nothing to inflate
      // sizes that add up past 2^32: no wrap-around
      {magic + std::string("\xF8\xFF\xFF\xFF\x10\x00\x00\x00", 8), TInstallError::kDamaged},
  };
  for (const Case& c : cases) {
    TInstallPayload p;
    EXPECT_EQ(p.Parse(std::vector<std::uint8_t>(c.file.begin(), c.file.end())), c.expected)
        << c.file.size() << " bytes";
  }
  TInstallPayload p;
  EXPECT_EQ(p.Open("/nonexistent/setup"), TInstallError::kOpenInstaller);
  TempDir d;
  EXPECT_EQ(p.Open(d.path()), TInstallError::kReadInstaller);  // a folder opens but cannot be read
}

struct EntryCase {
  const char* name;
  std::string fields;  // JSON members added to an entry holding "abc"
  TInstallError expected;
};

TEST(InstallPayload, EntriesAreCheckedSizeBeforeCheckValue) {
  const std::vector<EntryCase> cases = {
      {"as built", "", TInstallError::kNone},
      {"usual CRC-32", R"("usual_crc":true)", TInstallError::kFileCrc},
      {"size too large", R"("filesize":"4")", TInstallError::kFileSize},
      {"size too small", R"("filesize":"2")", TInstallError::kFileSize},
      {"size and CRC wrong", R"("filesize":"2","crc":"$00000000")", TInstallError::kFileSize},
      {"size not a number", R"("filesize":"abc")", TInstallError::kFileSize},
      {"negative size", R"("filesize":"-3")", TInstallError::kFileSize},
      {"check sum of the stream wrong", R"("stream_hex":"789c4b4c4a060000000000")", TInstallError::kDecompress},
      {"stream cut short", R"("stream_hex":"789c4b4c")", TInstallError::kDecompress},
      {"no stream", R"("pack":"0")", TInstallError::kDecompress},
      {"offset past the data", R"("offset":"1")", TInstallError::kDamaged},
      {"negative offset", R"("offset":"-1")", TInstallError::kDamaged},
      {"pack past the data", R"("pack":"1000")", TInstallError::kDamaged},
      {"negative pack", R"("pack":"$FFFFFFFF")", TInstallError::kDamaged},
  };
  for (const EntryCase& c : cases) {
    TempDir d;
    const std::string entry = std::string(R"({"kinds":"0_________","name":"a","target":"P","text":"abc")") +
                              (c.fields.empty() ? "" : ",") + c.fields + "}";
    ASSERT_TRUE(test::BuildSpecPayload(d, R"({"prefix":"P","entries":[)" + entry + "]}", d / "setup")) << c.name;
    TInstallPayload p;
    ASSERT_EQ(p.Open(d / "setup"), TInstallError::kNone) << c.name;
    ASSERT_EQ(p.Lines().size(), 1u);
    TExtractedFile f;
    EXPECT_EQ(p.Extract(ParseCatalogLine(p.Lines()[0]), f), c.expected) << c.name;
    if (c.expected == TInstallError::kNone) {
      EXPECT_EQ(Text(f), "abc");
    }
  }
}

TEST(InstallPayload, SpecialEntriesExtract) {
  TempDir d;
  // An empty file with check value $FFFFFFFF; an Offset that is no number reads as 0 and so
  // points at the first stream.
  const std::string spec = R"({"entries":[
      {"kinds":"0_________","name":"first","target":"P","text":"first file"},
      {"kinds":"0_________","name":"empty","target":"P","text":"","crc":"$FFFFFFFF"},
      {"kinds":"0_________","name":"again","target":"P","text":"first file","offset":"x1"}]})";
  ASSERT_TRUE(test::BuildSpecPayload(d, spec, d / "setup"));
  TInstallPayload p;
  ASSERT_EQ(p.Open(d / "setup"), TInstallError::kNone);
  ASSERT_EQ(p.Lines().size(), 3u);
  TExtractedFile f;
  const TInstallCatalogEntry empty = ParseCatalogLine(p.Lines()[1]);
  EXPECT_EQ(empty.Crc, 0xFFFFFFFFu);
  ASSERT_EQ(p.Extract(empty, f), TInstallError::kNone);
  EXPECT_EQ(f.Size, 0u);
  const TInstallCatalogEntry again = ParseCatalogLine(p.Lines()[2]);
  EXPECT_EQ(again.Offset, 0);
  ASSERT_EQ(p.Extract(again, f), TInstallError::kNone);
  EXPECT_EQ(Text(f), "first file");
}

TEST(InstallPayload, CatalogueLinesEndInAnyLineEnd) {
  TempDir d;
  const std::string line = "0_________\\ta\\t\\tP\\t0\\t$FFFFFFFF\\t0\\t8\\t";
  const std::string spec = R"({"entries":[{"kinds":"0","name":"a","target":"P","text":""}],"catalog":")" +
                           line + "\\r\\n" + line + "\\n" + line + "\\r" + line + "\"}";
  ASSERT_TRUE(test::BuildSpecPayload(d, spec, d / "setup"));
  TInstallPayload p;
  ASSERT_EQ(p.Open(d / "setup"), TInstallError::kNone);
  EXPECT_EQ(p.Lines().size(), 4u);
  for (const std::string& l : p.Lines()) EXPECT_EQ(ParseCatalogLine(l).FileName, "a");
}

TEST(InstallPayload, FieldsAndNumbers) {
  const std::string line = "0123______\tParvo32_x64\t\tP\t12\t$0000ABCD\t7\t9\t\r";
  EXPECT_EQ(GetTabField(line, 0), "0123______");
  EXPECT_EQ(GetTabField(line, 2), "");
  EXPECT_EQ(GetTabField(line, 7), "9");
  EXPECT_EQ(GetTabField(line, 8), "");  // no closing TAB
  EXPECT_EQ(GetTabField("a\tb", 1), "");
  EXPECT_EQ(GetTabField("a\tb", -1), "");

  const std::vector<std::pair<std::string, std::int32_t>> numbers = {
      {"0", 0},          {"123", 123},         {"-5", -5},          {"+7", 7},
      {"$FFFFFFFF", -1}, {"$ffffffff", -1},    {"$7FFFFFFF", INT32_MAX}, {"$1", 1},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", 0},
      {"$100000000", 0}, {"", 0},             {"$", 0},            {"12a", 0},
      {" 12", 0},        {"-", 0},             {"0x10", 0},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(FieldToInt(text), value) << text;

  EXPECT_EQ(BufCrc32("123456789", 9), ~0xCBF43926u);
  EXPECT_EQ(BufCrc32("", 0), 0xFFFFFFFFu);

  TInstallCatalogEntry e;
  e.Kinds = "__2_4_____";
  for (int k = 0; k < 6; ++k) EXPECT_EQ(EntryHasKind(e, k), k == 2 || k == 4) << k;
  e.Kinds = "5";  // the digit anywhere
  EXPECT_TRUE(EntryHasKind(e, 5));
}

}  // namespace
}  // namespace orv
