/*
 * Runs the card check, the settings parser and the client start against real files in temporary
 * folders. A Python script writes a card folder for a named kind, and the tests hand that folder
 * to CheckCard and compare the status, its text and the start button's answer. The
 * write-protection test does its check in a child process that reports through its exit code. The
 * client test puts a small shell script in the client's place and reads back what it wrote.
 */
#include "cardlaunch/UCardCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The kind names both the subfolder and the card to make, so cards of several kinds can share one
// TempDir. The trailing slash is part of the folder form CheckCard expects.
std::string MakeCard(const TempDir& d, const std::string& kind) {
  const std::string folder = d / (kind + "/");
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "cardlaunch/testdata/make_card.py", {folder, kind}), 0);
  return folder;
}

TEST(CardCheck, StatusOfEachKindOfCard) {
  struct Case {
    const char* kind;
    TCardStatus status;
    const char* text;
    bool mayStart;
  };
  const Case cases[] = {
      {"none", TCardStatus::kNoCard, "Status : Brak dostępu do karty", false},
      {"short", TCardStatus::kReadError, "Status : Błąd odczytu karty.", false},
      {"foreign", TCardStatus::kUnknownFormat, "Status : Nie rozpoznano formatu.", false},
      // The start button looks at the header only: a missing data file does not stop it.
      {"nodata", TCardStatus::kNoData, "Status : Brak dostępu do danych.", true},
      {"empty", TCardStatus::kEmpty, "Status : Karta pusta, brak rejestracji.", false},
      {"recordings", TCardStatus::kRecordings, "Status : Karta zawiera rejestrację.", true},
  };
  TempDir d;
  for (const Case& c : cases) {
    const TCardCheck r = CheckCard(MakeCard(d, c.kind));
    EXPECT_EQ(r.Status, c.status) << c.kind;
    EXPECT_STREQ(CardStatusText(r.Status), c.text) << c.kind;
    // For "none" and "short" the header stays zero-filled, so its Id is not the format mark and
    // the start is refused. "empty" has the mark but is refused because Sec_st equals Sec_wr.
    EXPECT_EQ(MayStartReading(r.Header), c.mayStart) << c.kind;
  }
  // A header that could not be read stays all zeros.
  const TCardCheck shortCard = CheckCard(d / "short/");
  // The "short" folder was made by the loop above, so this part has to come after it.
  EXPECT_EQ(shortCard.Header.Sec_st, 0u);
  EXPECT_EQ(shortCard.Header.Id[0], 0);
}

TEST(CardCheck, CardFileNamesIgnoreLetterCase) {
  TempDir d;
  const std::string card = MakeCard(d, "recordings");
  // One name becomes all lower case and the other mixed, so an exact comparison with the
  // upper-case constants would find neither file.
  fs::rename(card + "K5AT_FS.FSX", card + "k5at_fs.fsx");
  fs::rename(card + "K5AT_DT.FSX", card + "K5at_Dt.Fsx");
  EXPECT_EQ(CheckCard(card).Status, TCardStatus::kRecordings);
}

// Both files are opened read-only: a write-protected card is read all the same. Run as a user
// without the superuser's power to ignore the file modes.
TEST(CardCheck, WriteProtectedCardIsRead) {
  // The temporary folder is set to 0755 below because the child, running as another user, must
  // pass through it to reach the card.
  TempDir d;
  const std::string card = MakeCard(d, "recordings");
  ::chmod(card.c_str(), 0555);
  ::chmod((card + kCardHeaderFile).c_str(), 0444);
  ::chmod((card + kCardDataFile).c_str(), 0444);
  ::chmod(d.path().c_str(), 0755);
  // A child gives up its rights so that the test process keeps its own. Its exit code tells the
  // outcome: 0 recordings found, 1 another status, 3 the user could not be changed, 4 the header
  // was writable. _exit skips destructors, so the child's copy of d is not destroyed there.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once setuid has given up the superuser, setgid would be refused. An
    // ordinary user skips both calls.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // Sanity: the user cannot open the header for writing.
    const bool writable = ::access((card + kCardHeaderFile).c_str(), W_OK) == 0;
    ::_exit(writable ? 4 : CheckCard(card).Status == TCardStatus::kRecordings ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(card.c_str(), 0755);
}

TEST(CardCheck, LauncherSettingsFile) {
  const TCardLauncherConfig def = ParseLauncherConfig("");
  EXPECT_EQ(def.Program, "/opt/QD/Parvo32/Parvo32");
  EXPECT_EQ(def.WorkDir, "/opt/QD/Parvo32/");
  EXPECT_EQ(def.WebAddress, "");
  // The text mixes letter case, blanks around "=" and CRLF line ends. The values must lose the
  // outer blanks and the "\r" but keep the blank inside "/opt/Q D/".
  const TCardLauncherConfig c = ParseLauncherConfig(
      "# the client\r\nPROGRAM = /opt/Q D/Parvo32_x64\r\nworkdir=/opt/Q D/\r\n"
      "WebAddress=https://www.example.com/k5at\r\nunknown=1\r\nno equals sign\r\n");
  EXPECT_EQ(c.Program, "/opt/Q D/Parvo32_x64");
  EXPECT_EQ(c.WorkDir, "/opt/Q D/");
  EXPECT_EQ(c.WebAddress, "https://www.example.com/k5at");
  TempDir d;
  EXPECT_EQ(ReadLauncherConfig(d / "missing").Program, def.Program);
  EXPECT_TRUE(IsWebAddress("HTTPS://www.example.com"));
  EXPECT_TRUE(IsWebAddress("http://x"));
  EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(IsWebAddress(""));
}

TEST(CardCheck, ClientStartsWithItsSwitchInItsFolderWithoutAShell) {
  TempDir d;
  fs::create_directories(d / "Parvo 32");
  const std::string client = d / "Parvo 32/Parvo32";
  // The script writes its working folder to .cwd first and its arguments, one per line, to .args
  // second, so .cwd is complete once .args exists. The blank in "Parvo 32" would split the path if
  // an unquoted command line went through a shell.
  test::WriteText(client, "#!/bin/sh\npwd > \"$0.cwd\"\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  ::chmod(client.c_str(), 0755);
  TCardLauncherConfig c;
  c.Program = client;
  c.WorkDir = d / "Parvo 32/";
  ASSERT_TRUE(StartCardReader(c));
  // StartCardReader returns without waiting for the client, so the test polls for the result: 3000
  // turns of 10 ms, about 30 seconds at least.
  for (int i = 0; i < 3000 && !fs::exists(client + ".args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::ReadText(client + ".args"), "-mcr\n");
  EXPECT_EQ(test::ReadText(client + ".cwd"), d / "Parvo 32\n");
  // The working folder is still valid here, so the false comes from the program path alone, first
  // a missing file and then an empty name.
  c.Program = d / "missing";
  EXPECT_FALSE(StartCardReader(c));
  c.Program = "";
  EXPECT_FALSE(StartCardReader(c));
}

}  // namespace
}  // namespace orv
