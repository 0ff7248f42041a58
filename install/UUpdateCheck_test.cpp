#include "install/UUpdateCheck.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A minisign key pair made with the minisign program.
struct KeyPair {
  explicit KeyPair(const TempDir& d, const std::string& name) {
    pub = d / (name + ".pub");
    sec = d / (name + ".sec");
    std::string out;
    EXPECT_EQ(test::RunCommand("minisign -G -W -f -p " + pub + " -s " + sec + " >/dev/null 2>&1"), 0);
  }
  // Signs file into file.minisig (prehashed, or the legacy form).
  void Sign(const std::string& file, bool legacy = false) const {
    EXPECT_EQ(test::RunCommand("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + sec +
                               " -m " + test::ShellQuote(file) + " -t 'Instalator Quelda' >/dev/null 2>&1"),
              0);
  }
  std::string PublicKey() const { return test::ReadText(pub); }
  std::string pub, sec;
};


TEST(UpdateCheck, VersionsAreComparedByCharacterCode) {
  EXPECT_EQ(OwnVersionText("Instalator Quelda V11.6.00"), "V11.6.00");
  const std::string own = "V11.6.00";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"V11.6.00", ""},           {"V11.5.99", ""},         {"V11.6.01", "V11.6.01"},
      {"V12.0.00", "V12.0.00"},   {"v11.6.00", "v11.6.00"}, {"V11.6.0", ""},
      {"V11.6.01\r\n", "V11.6.01"}, {"", ""},              {"V11.6.00x", ""},
      {"\xFF" "1234567", "\xFF" "1234567"},
  };
  for (const auto& [file, offered] : cases)
    EXPECT_EQ(OfferedVersion(file, own).value_or(""), offered) << file;
}

TEST(UpdateCheck, MinisignSignaturesOfBothFormsAreChecked) {
  TempDir d;
  KeyPair k(d, "k"), other(d, "other");
  const auto key = ParseMinisignPublicKey(k.PublicKey());
  ASSERT_TRUE(key.has_value());
  // The key id as minisign prints it in the key's comment.
  EXPECT_NE(k.PublicKey().find("minisign public key " + MinisignKeyIdText(*key)), std::string::npos);
  // Only the base64 line works too.
  const std::string line = k.PublicKey().substr(k.PublicKey().find('\n') + 1);
  EXPECT_TRUE(ParseMinisignPublicKey(line).has_value());
  EXPECT_FALSE(ParseMinisignPublicKey("not a key").has_value());
  EXPECT_FALSE(ParseMinisignPublicKey("").has_value());

  const std::string data = "setup program image";
  test::WriteText(d / "f", data);
  for (bool legacy : {false, true}) {
    k.Sign(d / "f", legacy);
    const std::string sig = test::ReadText(d / "f.minisig");
    EXPECT_TRUE(VerifyMinisign(*key, sig, data.data(), data.size())) << legacy;
    EXPECT_FALSE(VerifyMinisign(*key, sig, "setup program imagE", data.size())) << legacy;
    EXPECT_FALSE(VerifyMinisign(*ParseMinisignPublicKey(other.PublicKey()), sig, data.data(), data.size()));
    // The trusted comment is signed too.
    std::string changed = sig;
    changed.replace(changed.find("Instalator"), 10, "Installer!");
    EXPECT_FALSE(VerifyMinisign(*key, changed, data.data(), data.size())) << legacy;
  }
  EXPECT_FALSE(VerifyMinisign(*key, "", data.data(), data.size()));
  EXPECT_FALSE(VerifyMinisign(*key, "untrusted comment: x\n!!!\ntrusted comment: y\n!!!\n", data.data(), data.size()));
}

class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Downloads go under TMPDIR: this test's own, so it sees only what it left there.
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old != nullptr ? old : "";
    hadTmp_ = old != nullptr;
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    fs::create_directories(web_ / "pub/parvo11");
    settings_.PublicKey = key_.PublicKey();
    // A loaded machine may keep the local server from answering within the product's 2 s.
    settings_.ConnectTimeoutMs = 30000;
    settings_.ReadTimeoutMs = 30000;
    setupText_ = "#!/bin/sh\necho started \"$@\" > " + test::ShellQuote(marker_) + "\n";
    // Large enough for several progress steps.
    setupText_ += "# " + std::string(300000, 'x') + "\n";
    PublishSetup(setupText_);
  }
  void TearDown() override {
    if (hadTmp_) {
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  void PublishVersion(const std::string& text) { test::WriteText(web_ / "pub/parvo11/Version.txt", text); }
  void PublishSetup(const std::string& text) { test::WriteText(web_ / "pub/parvo11/setup.exe", text); }
  std::string SetupPath() const { return web_ / "pub/parvo11/setup.exe"; }
  // No download folder is left in TMPDIR (the local server keeps its own folder there).
  bool NoLeftovers() const {
    for (const auto& e : fs::directory_iterator(tmp_.path()))
      if (e.path().filename().string().rfind("parvo-update-", 0) == 0) return false;
    return true;
  }

  TempDir dir_, web_, tmp_;
  std::string oldTmp_;
  bool hadTmp_ = false;
  KeyPair key_{dir_, "release"};
  KeyPair stranger_{dir_, "stranger"};
  std::string marker_ = dir_ / "started";
  std::string setupText_;
  TUpdateSettings settings_;
};

TEST_F(UpdateDownload, TheCheckAsksTheServerAndFailsQuietly) {
  test::UpdateServer server(web_.path());
  settings_.UpdateHost = server.Host();
  PublishVersion("V11.6.01\r\n");
  EXPECT_EQ(CheckForUpdate(settings_, "V11.6.00").value_or(""), "V11.6.01");
  PublishVersion("V11.6.00");
  EXPECT_FALSE(CheckForUpdate(settings_, "V11.6.00"));
  PublishVersion("V11.6.0");  // 7 bytes
  EXPECT_FALSE(CheckForUpdate(settings_, "V11.6.00"));
  PublishVersion("v11.6.00");
  EXPECT_EQ(CheckForUpdate(settings_, "V11.6.00").value_or(""), "v11.6.00");
  settings_.UpdateHost = "http://" + server.Host() + "/";
  EXPECT_EQ(CheckForUpdate(settings_, "V11.6.00").value_or(""), "v11.6.00");

  // No key: nothing is offered, however new (fail closed); no host: no question at all.
  TUpdateSettings noKey = settings_;
  noKey.PublicKey.clear();
  EXPECT_FALSE(CheckForUpdate(noKey, "V11.6.00"));
  TUpdateSettings noHost = settings_;
  noHost.UpdateHost.clear();
  EXPECT_FALSE(CheckForUpdate(noHost, "V11.6.00"));
  // A missing file (404) and a server that is not there.
  fs::remove(web_ / "pub/parvo11/Version.txt");
  EXPECT_FALSE(CheckForUpdate(settings_, "V11.6.00"));
  TUpdateSettings closed = settings_;
  closed.UpdateHost = "127.0.0.1:1";
  EXPECT_FALSE(CheckForUpdate(closed, "V11.6.00"));
  // The build's own settings are empty here: the installer never asks.
  EXPECT_TRUE(UpdateSettingsOfBuild().UpdateHost.empty());
}

TEST_F(UpdateDownload, ASignedInstallerIsSavedPrivatelyAndRuns) {
  test::UpdateServer server(web_.path());
  settings_.UpdateHost = server.Host();
  key_.Sign(SetupPath());
  std::vector<int> progress;
  const auto u = DownloadUpdate(settings_, "V11.6.01", [&](int p) { progress.push_back(p); });
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(fs::path(u->Path).filename(), "Setup_V11.6.01.exe");
  EXPECT_EQ(test::ReadText(u->Path), setupText_);
  struct stat st {};
  ASSERT_EQ(::stat(u->Folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(u->Folder).parent_path().parent_path().string() + "/", tmp_.path());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  ASSERT_TRUE(StartVerifiedUpdate(settings_, *u));
  for (int i = 0; i < 3000 && !fs::exists(marker_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker_));
  DiscardUpdate(*u);
  EXPECT_FALSE(fs::exists(u->Folder));
}

TEST_F(UpdateDownload, UnsignedOrForeignOrChangedInstallersAreDeletedAndNeverRun) {
  test::UpdateServer server(web_.path());
  settings_.UpdateHost = server.Host();
  ASSERT_TRUE(NoLeftovers());
  // No signature on the server.
  EXPECT_FALSE(DownloadUpdate(settings_, "V11.6.01", nullptr));
  EXPECT_TRUE(NoLeftovers());
  // Signed by another key.
  stranger_.Sign(SetupPath());
  EXPECT_FALSE(DownloadUpdate(settings_, "V11.6.01", nullptr));
  EXPECT_TRUE(NoLeftovers());
  // Signed, then changed on the server.
  key_.Sign(SetupPath());
  PublishSetup(setupText_ + "#");
  EXPECT_FALSE(DownloadUpdate(settings_, "V11.6.01", nullptr));
  EXPECT_TRUE(NoLeftovers());
  // No key in the build: nothing is downloaded.
  PublishSetup(setupText_);
  key_.Sign(SetupPath());
  TUpdateSettings noKey = settings_;
  noKey.PublicKey.clear();
  EXPECT_FALSE(DownloadUpdate(noKey, "V11.6.01", nullptr));

  // Changed after the download, before the start: the start refuses it.
  auto u = DownloadUpdate(settings_, "V11.6.01", nullptr);
  ASSERT_TRUE(u.has_value());
  test::WriteText(u->Path, setupText_ + "echo changed\n");
  EXPECT_FALSE(StartVerifiedUpdate(settings_, *u));
  EXPECT_FALSE(StartVerifiedUpdate(noKey, *u));
  DiscardUpdate(*u);
  EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(UpdateDownload, AChunkedTransferMovesNoBar) {
  test::UpdateServer server(web_.path(), true);
  settings_.UpdateHost = server.Host();
  key_.Sign(SetupPath());
  std::vector<int> progress;
  const auto u = DownloadUpdate(settings_, "V11.6.01", [&](int p) { progress.push_back(p); });
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(test::ReadText(u->Path), setupText_);
  EXPECT_TRUE(progress.empty());
  DiscardUpdate(*u);
}

// The server announces the length, or sends chunked without one: either way a signed installer
// over the limit is stopped and nothing of it stays; one of exactly the limit passes.
TEST_F(UpdateDownload, AnInstallerOverTheSizeLimitIsStoppedAndDeleted) {
  key_.Sign(SetupPath());
  const std::uint64_t size = setupText_.size();
  struct Case {
    bool chunked;
    std::uint64_t limit;
    bool kept;
  };
  const Case cases[] = {{false, size - 1, false}, {true, size - 1, false}, {true, 1000, false},
                        {false, size, true}, {true, size, true}};
  for (const Case& c : cases) {
    test::UpdateServer server(web_.path(), c.chunked);
    settings_.UpdateHost = server.Host();
    settings_.MaxDownloadBytes = c.limit;
    const auto u = DownloadUpdate(settings_, "V11.6.01", nullptr);
    EXPECT_EQ(u.has_value(), c.kept) << c.chunked << " " << c.limit;
    if (u) DiscardUpdate(*u);
    EXPECT_TRUE(NoLeftovers()) << c.chunked << " " << c.limit;
  }
  // The installer's own limit: a few times its file.
  test::WriteText(dir_ / "Setup", std::string(1000, 'i'));
  EXPECT_EQ(UpdateSizeLimit(dir_ / "Setup"), 1000 * kUpdateSizeFactor);
  EXPECT_EQ(UpdateSizeLimit(dir_ / "missing"), TUpdateSettings{}.MaxDownloadBytes);
}

TEST(UpdateCheck, SavedNamesHoldOnlySafeCharacters) {
  EXPECT_EQ(SetupFileName("V11.6.01"), "Setup_V11.6.01.exe");
  EXPECT_EQ(SetupFileName("../../x"), "Setup_.._.._x.exe");
  EXPECT_EQ(SetupFileName(std::string("a/b\\c\0d", 7)), "Setup_a_b_c_d.exe");
  EXPECT_EQ(SetupFileName("\xC4\x85 1"), "Setup____1.exe");
}

}  // namespace
}  // namespace orv
