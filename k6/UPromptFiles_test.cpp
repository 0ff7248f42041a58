/*
 * Pins the prompt names chosen for numbers and amounts, then checks the bytes of the files built
 * from them. The PromptNames tests need no files; the PromptFilesTest ones work in a temporary
 * folder that sox fills once for the suite and that SetUp makes the prompts folder.
 * ExpectBuiltFrom joins the same prompts with sox and compares header and audio byte for byte, so
 * the expected result doesn't come from the joining code itself. Tests share the folder and the
 * settings, so TearDown removes built files and restores the settings. The sox and soxi programs
 * must be on the path.
 */
#include "k6/UPromptFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/URecordingSettings.h"
#include "k6/UWavForm.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

TEST(PromptNames, Numbers) {
  struct Case {
    std::int32_t number;
    Names names;
  };
  // The cases sit on the edges of the splitting loop: 19 is still one prompt while 20 starts the
  // tens, and 110 leaves 10, again a single prompt. Zero must speak "0", which is why the loop
  // tests its condition at the end. 10000 and -1 lie just outside the range and give an empty
  // list.
  const Case cases[] = {
      {0, {"0"}},
      {7, {"7"}},
      {19, {"19"}},
      {20, {"20"}},
      {105, {"100", "5"}},
      {110, {"100", "10"}},
      {1000, {"1000"}},
      {1011, {"1000", "11"}},
      {9999, {"9000", "900", "90", "9"}},
      {10000, {}},
      {-1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberPromptNames(c.number), c.names) << c.number;
}

TEST(PromptNames, AmountsWithTheirWordForms) {
  struct Case {
    const char* what;
    std::int64_t amount;  // value x 10,000
    Names names;
  };
  // The last digit alone doesn't settle the word form: 21 speaks "PLN20" first, which already
  // chose form c, and the 1 after it keeps that, giving PLNZc. A final 2 does override it, so 22
  // gives PLNZb. Zero millions or thousands are left out, but zero złoty and zero grosze are
  // spoken. For 1250 the 12 grosze are even and the half is dropped; for 1350 the 13 are odd and
  // become 14.
  const Case cases[] = {
      {"0.00", 0, {"PLN0", "PLNZc", "PLN0", "PLNGc"}},
      {"1", 10000, {"PLN1", "PLNZa", "PLN0", "PLNGc"}},
      {"12", 120000, {"PLN12", "PLNZc", "PLN0", "PLNGc"}},
      {"21", 210000, {"PLN20", "PLN1", "PLNZc", "PLN0", "PLNGc"}},
      {"22", 220000, {"PLN20", "PLN2", "PLNZb", "PLN0", "PLNGc"}},
      {"1.01", 10100, {"PLN1", "PLNZa", "PLN1", "PLNGa"}},
      {"2.02", 20200, {"PLN2", "PLNZb", "PLN2", "PLNGb"}},
      {"1,234,567.89", 12345678900,
       {"PLN1", "PLN1Ma", "PLN200", "PLN30", "PLN4", "PLN1Kb", "PLN500", "PLN60", "PLN7", "PLNZc",
        "PLN80", "PLN9", "PLNGc"}},
      {"5,000", 50000000, {"PLN5", "PLN1Kc", "PLN0", "PLNZc", "PLN0", "PLNGc"}},
      {"999,999.99", 9999999900,
       {"PLN900", "PLN90", "PLN9", "PLN1Kc", "PLN900", "PLN90", "PLN9", "PLNZc", "PLN90", "PLN9",
        "PLNGc"}},
      {"1,000,000", 10000000000, {"PLN1", "PLN1Ma", "PLN0", "PLNZc", "PLN0", "PLNGc"}},
      {"2,001,000", 20010000000, {"PLN2", "PLN1Mb", "PLN1", "PLN1Ka", "PLN0", "PLNZc", "PLN0", "PLNGc"}},
      // Rounded to whole grosze first, halves to even.
      {"0.125", 1250, {"PLN0", "PLNZc", "PLN12", "PLNGc"}},
      {"0.135", 1350, {"PLN0", "PLNZc", "PLN14", "PLNGc"}},
      {"0.1249", 1249, {"PLN0", "PLNZc", "PLN12", "PLNGc"}},
      {"0.1251", 1251, {"PLN0", "PLNZc", "PLN13", "PLNGc"}},
      {"0.995 carries into the złoty", 9950, {"PLN1", "PLNZa", "PLN0", "PLNGc"}},
      {"999.995 carries into the thousands", 9999950,
       {"PLN1", "PLN1Ka", "PLN0", "PLNZc", "PLN0", "PLNGc"}},
      {"999,999,999.99", 9999999999900,
       {"PLN900", "PLN90", "PLN9", "PLN1Mc", "PLN900", "PLN90", "PLN9", "PLN1Kc", "PLN900", "PLN90",
        "PLN9", "PLNZc", "PLN90", "PLN9", "PLNGc"}},
      {"999,999,999.995 rounds to a billion", 9999999999950, {}},
      {"1,000,000,000", 10000000000000, {}},
      {"-0.01", -100, {}},
      {"largest", INT64_MAX, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountPromptNames(c.amount), c.names) << c.what;
}

// Prompt fixtures made by sox: A-law 8 kHz mono with a "fact" chunk, 400 bytes each, every one a
// different stretch of a sweep; beside them a stereo and a 16-bit prompt that must be skipped, and
// one long prompt of ten seconds.
class PromptFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once because running sox for every test would be slow; the tests must therefore leave
    // the prompts themselves unchanged.
    dir_ = new test::TempDir;
    Names names;
    for (int n = 0; n < 20; ++n) names.push_back(std::to_string(n));
    for (int n = 20; n < 100; n += 10) names.push_back(std::to_string(n));
    for (int n = 100; n < 1000; n += 100) names.push_back(std::to_string(n));
    for (int n = 1000; n < 10000; n += 1000) names.push_back(std::to_string(n));
    for (int n = 0; n < 20; ++n) names.push_back("PLN" + std::to_string(n));
    for (int n = 20; n < 100; n += 10) names.push_back("PLN" + std::to_string(n));
    for (int n = 100; n < 1000; n += 100) names.push_back("PLN" + std::to_string(n));
    for (const char* w : {"PLNGa", "PLNGb", "PLNGc", "PLNZa", "PLNZb", "PLNZc", "PLN1Ka", "PLN1Kb",
                          "PLN1Kc", "PLN1Ma", "PLN1Mb", "PLN1Mc"})
      names.push_back(w);
    // Letter case differs from the characters spoken ("a", "B") on purpose.
    for (const char* w : {"A", "b", "#", "*", "5dtmf", "#dtmf", "*dtmf", "1000x", "5x", "intro"})
      names.push_back(w);
    const std::string d = dir_->path();
    // Six seconds at 8000 samples a second are 48,000 samples; cut into pieces of 0.05 s they give
    // 120 files of 400 samples, p001.wav to p120.wav. The names list holds 105 entries, so more
    // than 15 further names need a longer sweep. S.wav is the stereo prompt, W.wav the 16-bit one.
    const std::string cmd =
        "cd " + d + " && sox -n -r 8000 -c 1 -e a-law sweep.wav synth 6 sine 200-3500 && " +
        "sox sweep.wav p.wav trim 0 0.05 : newfile : restart && " +
        "sox -n -r 8000 -c 2 -e a-law S.wav synth 0.05 sine 500 && " +
        "sox -n -r 8000 -c 1 -b 16 -e signed-integer W.wav synth 0.05 sine 500 && " +
        "sox -n -r 8000 -c 1 -e a-law Long.wav synth 10 sine 300-900 && rm sweep.wav";
    ASSERT_EQ(test::RunCommand(cmd + " 2>&1"), 0);
    // Sox numbers its pieces from 001 with three digits, hence i + 1 and the padding: names[0],
    // "0", gets p001.wav. As each name takes its own stretch of the sweep, a wrong or misplaced
    // prompt shows up in the audio comparison.
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      const std::string piece = "p" + std::string(3 - number.size(), '0') + number + ".wav";
      fs::rename(d + piece, d + names[i] + ".wav");
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    // The settings must be read before SetPromptsDir changes them, or TearDown would restore the
    // temporary folder instead of the earlier one.
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    SetPromptsDir(dir_->path());
  }
  void TearDown() override {
    // Cleans the suite's folder by its own path, since a test may have pointed the prompts folder
    // elsewhere. remove_all is needed because a "Temp_" entry can be a directory, as for channel
    // 7.
    for (auto& e : fs::directory_iterator(dir_->path()))
      if (e.path().filename().string().rfind("Temp_", 0) == 0) fs::remove_all(e.path());
    WriteRecordingSettings(saved_.data());
  }

  // The built file of the channel is a 46-byte A-law header and the audio of the prompt files
  // named, joined in that order; the reference joins them with sox.
  static void ExpectBuiltFrom(std::uint16_t channel, const Names& files) {
    const std::string built = PromptBuildFileName(channel);
    const Bytes bytes = test::ReadFile(built);
    // A failed ASSERT here leaves this helper only; the calling test goes on.
    ASSERT_GE(bytes.size(), kWavALawHeaderBytes);
    // The RIFF length is expected to equal the whole file size, not the size less 8 that is usual
    // for WAV files.
    EXPECT_TRUE(IsWavHeader(bytes, static_cast<std::int32_t>(bytes.size())));
    std::array<std::uint8_t, kWavMaxHeaderBytes> header{};
    ASSERT_EQ(BuildWavHeader(0, static_cast<std::uint32_t>(bytes.size() - 46), header), 46u);
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + 46, bytes.begin())) << "header";
    Bytes expected;
    if (!files.empty()) {
      // -D turns off dithering, whose noise could make the reference differ from a plain copy of
      // the A-law bytes.
      std::string cmd = "sox -D";
      // "*.wav" names a prompt, not a pattern.
      for (const auto& f : files) cmd += " --no-glob '" + dir_->path() + f + "'";
      const std::string raw = dir_->path() + "expected.raw";
      std::string err;
      ASSERT_EQ(test::RunCommand(cmd + " -t raw -e a-law " + raw + " 2>&1", &err), 0) << cmd << err;
      expected = test::ReadFile(raw);
      // TearDown looks only for names starting with "Temp_", so the reference has to be removed
      // here.
      fs::remove(raw);
    }
    EXPECT_EQ(bytes.size() - 46, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 46)) << "audio";
  }

  static Names Wav(const Names& names, const std::string& suffix = "") {
    Names out;
    for (const auto& n : names) out.push_back(n + suffix + ".wav");
    return out;
  }

  static test::TempDir* dir_;
  std::vector<std::uint8_t> saved_;
};
test::TempDir* PromptFilesTest::dir_ = nullptr;

TEST_F(PromptFilesTest, EmptyTextGivesTheBareHeader) {
  ASSERT_TRUE(BuildCharPromptFile("", 5, ""));
  EXPECT_EQ(PromptBuildFileName(5), dir_->path() + "Temp_05.wav");
  EXPECT_EQ(test::ReadFile(PromptBuildFileName(5)).size(), 46u);
  ExpectBuiltFrom(5, {});
  // Padding to two digits is a minimum: channel 5 gives "05", while 256 keeps its three digits.
  // Channels 0 and 257 are the first ones outside the range on either side.
  ASSERT_TRUE(CreateEmptyPromptFile(256));
  EXPECT_EQ(PromptBuildFileName(256), dir_->path() + "Temp_256.wav");
  ExpectBuiltFrom(256, {});
  EXPECT_FALSE(CreateEmptyPromptFile(0));
  EXPECT_EQ(PromptBuildFileName(257), "");
}

TEST_F(PromptFilesTest, CharactersOneByOne) {
  struct Case {
    const char* text;
    const char* suffix;
    Names files;
  };
  // Channel 12 is reused with ever shorter results, four prompts, then three, then two, so audio
  // left over from the preceding build would make the comparison fail.
  const Case cases[] = {
      {"a#*B", "", {"A.wav", "#.wav", "*.wav", "b.wav"}},
      {"5#*", "dtmf", {"5dtmf.wav", "#dtmf.wav", "*dtmf.wav"}},
      // A stereo, a 16-bit and a missing prompt are skipped; a separator names no prompt.
      {"ASWQb", "", {"A.wav", "b.wav"}},
      {"A/b", "", {"A.wav", "b.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(BuildCharPromptFile(c.text, 12, c.suffix));
    ExpectBuiltFrom(12, c.files);
  }
  std::string out;
  // An outside reader must understand the header too: the last case joined two prompts of 400
  // samples, and soxi has to report 800.
  ASSERT_EQ(test::RunCommand("soxi -s " + PromptBuildFileName(12) + " 2>/dev/null", &out), 0);
  EXPECT_EQ(out, "800\n");
  // A text is cut to 255 characters.
  ASSERT_TRUE(BuildCharPromptFile(std::string(300, 'A'), 12, ""));
  EXPECT_EQ(test::ReadFile(PromptBuildFileName(12)).size(), 46u + 255u * 400u);
}

TEST_F(PromptFilesTest, NumbersAndAmounts) {
  struct NumberCase {
    std::int32_t number;
    const char* suffix;
  };
  // The expected names come from NumberPromptNames itself, so this checks the joining and the
  // suffix, while the PromptNames tests check the choice of names. 10000 still builds
  // successfully, as a bare header.
  for (const NumberCase& c : {NumberCase{0, ""}, NumberCase{20, ""}, NumberCase{105, ""},
                              NumberCase{1011, ""}, NumberCase{9999, ""}, NumberCase{10000, ""},
                              NumberCase{1005, "x"}}) {
    SCOPED_TRACE(c.number);
    ASSERT_TRUE(BuildNumberPromptFile(c.number, 3, c.suffix));
    ExpectBuiltFrom(3, Wav(NumberPromptNames(c.number), c.suffix));
  }
  for (std::int64_t amount : {std::int64_t{10000}, std::int64_t{120000}, std::int64_t{210000},
                              std::int64_t{220000}, std::int64_t{12345678900},
                              std::int64_t{50000000}, std::int64_t{9999999900}, std::int64_t{1250},
                              std::int64_t{9950}, std::int64_t{9999950}, std::int64_t{-1},
                              std::int64_t{10000000000000}}) {
    SCOPED_TRACE(amount);
    ASSERT_TRUE(BuildAmountPromptFile(amount, 4));
    ExpectBuiltFrom(4, Wav(AmountPromptNames(amount)));
  }
}

TEST_F(PromptFilesTest, PromptListStopsAtTheFirstMissingFile) {
  struct Case {
    Names list;
    Names files;
  };
  // "a.wav" finds A.wav despite its case, and "brak.wav" ends the list before b.wav. Long.wav
  // holds 80,000 bytes of audio, copied as 65,536 and then 14,464. The case after it starts with a
  // name holding a separator, which counts as not existing, so the file must shrink back to 46
  // bytes.
  const Case cases[] = {
      {{"intro.wav", "a.wav", "brak.wav", "b.wav"}, {"intro.wav", "A.wav"}},
      // A file that is there but not a usable prompt is skipped, the list goes on.
      {{"A.wav", "W.wav", "S.wav", "b.wav"}, {"A.wav", "b.wav"}},
      // Longer than one copy block.
      {{"Long.wav", "intro.wav"}, {"Long.wav", "intro.wav"}},
      {{"../A.wav", "A.wav"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(BuildPromptListFile(c.list, 9));
    ExpectBuiltFrom(9, c.files);
  }
  // Appending to a built file that is not there does nothing.
  EXPECT_FALSE(AppendPromptFile("A.wav", 10));
  EXPECT_FALSE(fs::exists(PromptBuildFileName(10)));
  ASSERT_TRUE(CreateEmptyPromptFile(10));
  ASSERT_TRUE(AppendPromptFile("A.wav", 10));
  // Unlike in a list, a missing prompt is no failure for a single append: the built file stays as
  // it was and the call returns true.
  ASSERT_TRUE(AppendPromptFile("brak.wav", 10));
  ASSERT_TRUE(AppendPromptFile("b.wav", 10));
  ExpectBuiltFrom(10, {"A.wav", "b.wav"});
}

TEST_F(PromptFilesTest, BuiltFileThatCannotBeCreatedLeavesWhatIsThere) {
  // A directory under the built file's name makes opening it for writing fail, whatever the user's
  // permissions.
  fs::create_directory(PromptBuildFileName(7));
  EXPECT_FALSE(BuildCharPromptFile("A", 7, ""));
  EXPECT_FALSE(BuildAmountPromptFile(10000, 7));
  EXPECT_TRUE(fs::is_directory(PromptBuildFileName(7)));
  // Creating the built file doesn't create its folder, so a prompts folder that doesn't exist is a
  // failure too.
  SetPromptsDir(dir_->path() + "brak/");
  EXPECT_FALSE(CreateEmptyPromptFile(7));
}

}  // namespace
}  // namespace orv
