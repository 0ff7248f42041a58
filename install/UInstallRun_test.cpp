#include "install/UInstallRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "core/UMessage.h"
#include "core/USafeConfig.h"
#include "install/UInstallPayload.h"
#include "install/UPayloadPack.h"
#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::size_t kServerSettingsSize = 125619;

// The progress page of a test: it records what the run shows and answers its questions in turn
// (Yes once the list is used up).
class RecordingUi final : public TInstallRunUi {
 public:
  explicit RecordingUi(std::deque<int> answers = {}) : answers_(std::move(answers)) {}
  int Ask(const std::string& text, const std::string& caption, std::uint32_t flags) override {
    shown.push_back({text, caption, flags});
    if (answers_.empty()) return kIdYes;
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  struct Box {
    std::string text, caption;
    std::uint32_t flags;
  };
  std::vector<Box> shown;
  std::deque<int> answers_;
  void ProgressRange(std::uint32_t max) override { range = max; }
  void ProgressAdvance(std::uint32_t by) override { position += by; }
  void ListLine(const std::string& line) override { lines.push_back(line); }
  std::uint32_t range = 0;
  std::uint64_t position = 0;
  std::vector<std::string> lines;
};

std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
  return s;
}

std::uint32_t InstallerDataSize(const std::string& path) {
  TInstallPayload p;
  EXPECT_EQ(p.Open(path), TInstallError::kNone);
  return p.Header().DataSize;
}

// An installer file like the product's: a program image, then a payload with files for every
// kind, two machines, sub-folders, a Windows-1250 name, an empty file and a line of an unknown
// target.
class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmp_ / "src/";
    fs::create_directories(src_);
    root_ = tmp_ / "root";
    fs::create_directories(root_);
    for (const char* p : {"Parvo32_x86", "Parvo32_x64", "Ostrel_x86", "Ostrel_x64", "Orvanta_Prg_x86",
                          "Orvanta_Prg_x64", "Lumo_x86"})
      test::WriteStandIn(src_ + p);
    test::WriteText(src_ + "Nagrywanie2", Pattern(kServerSettingsSize, 3));
    test::WriteText(src_ + "Nagrywanie0", Pattern(123435, 5));
    test::WriteText(src_ + "driver.inf", "[Version]\r\n");
    test::WriteText(src_ + "driver.sys", Pattern(3000, 1));
    test::WriteText(src_ + "cennik", "Cennik\r\n");
    test::WriteText(src_ + "empty", "");
    lumo_ = std::string(ORV_BINARY_DIR) + "/apps/Lumo";
    // Kind 6, the server's USB variant, takes what kind 2 takes.
    list_ = {
        {"0123__6___", "Parvo32_x86", "", "P", src_ + "Parvo32_x86"},
        {"0123__6___", "Parvo32_x64", "", "P", src_ + "Parvo32_x64"},
        {"0123__6___", "K5.inf", "Sterowniki\\amd64", "P", src_ + "driver.inf"},
        {"0123__6___", "K5_x86.sys", "Sterowniki\\x86", "P", src_ + "driver.sys"},
        {"0123__6___", "K5_x64.sys", "Sterowniki\\amd64", "P", src_ + "driver.sys"},
        {"0123__6___", "Cennik Łódź.txt", "", "D", src_ + "cennik"},
        {"0123__6___", "pusty.txt", "", "D", src_ + "empty"},
        {"0123456789", "pominięty.txt", "", "X", src_ + "cennik"},
        {"01_3______", "Nagrywanie.K5P", "", "D", src_ + "Nagrywanie0"},
        {"__2___6___", "Nagrywanie.K5P", "", "D", src_ + "Nagrywanie2"},
        {"__2_4_6___", "Ostrel_x86", "", "P", src_ + "Ostrel_x86"},
        {"__2_4_6___", "Ostrel_x64", "", "P", src_ + "Ostrel_x64"},
        {"__2___6___", "Orvanta_Prg_x86", "", "P", src_ + "Orvanta_Prg_x86"},
        {"__2___6___", "Orvanta_Prg_x64", "", "P", src_ + "Orvanta_Prg_x64"},
        {"_____5____", "Lumo_x86", "", "P", src_ + "Lumo_x86"},
        {"_____5____", "Lumo_x64", "", "P", lumo_},
    };
  }

  // The installer of the pack list, built once until a test changes the list or a source.
  std::string Installer() {
    if (installer_.empty()) {
      std::string payload, error;
      EXPECT_TRUE(BuildPayload(list_, 1, payload, &error)) << error;
      installer_ = tmp_ / "setup";
      test::WriteText(installer_, "\x7f" "ELF program image\n" + payload);
    }
    return installer_;
  }
  void SourcesChanged() { installer_.clear(); }

  TInstallRequest Request(int kind, TArch arch = TArch::kX64) {
    TInstallRequest r;
    r.Kind = kind;
    r.Arch = arch;
    r.InstallerPath = Installer();
    // Always into the test's root: the run never touches this machine's own system folders.
    r.Root = root_;
    r.UnitDir = root_ + "/etc/systemd/system/";
    TInstallFolders& f = r.Folders;
    f.DirProg = root_ + "/opt/QD/Parvo";
    f.DirLink = root_ + "/usr/local/share/applications/Parvo";
    f.DirData = root_ + "/var/lib/QD/Parvo";
    f.DirBuf = root_ + "/Quelda/K6_BUF/";
    f.DirPly = root_ + "/Quelda/K6_PLY/";
    f.DirArc = root_ + "/Quelda/K6_CDA/";
    f.DirPrg = root_ + "/Quelda/K6_PRG/";
    f.DirCom = root_ + "/Quelda/K6_COM/";
    f.DirRec = root_ + "/nagrania/K6_REC";  // typed without its trailing "/"
    return r;
  }

  std::string Prog() const { return root_ + "/opt/QD/Parvo/"; }
  // The same folders as the installed system names them.
  static std::string FinalProg() { return "/opt/QD/Parvo/"; }
  static std::string FinalData() { return "/var/lib/QD/Parvo/"; }
  std::string Data() const { return root_ + "/var/lib/QD/Parvo/"; }
  std::string Links() const { return root_ + "/usr/local/share/applications/Parvo/"; }

  // Every file and folder under the root, as relative paths.
  std::vector<std::string> Tree() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      out.push_back(fs::relative(e.path(), root_).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // What a re-install leaves beside the files it keeps or changes.
  std::vector<std::string> Beside() const {
    std::vector<std::string> out;
    for (const std::string& p : Tree())
      if (p.size() > 4 && (p.substr(p.size() - 4) == ".new" || p.find(".old-") != std::string::npos)) out.push_back(p);
    return out;
  }

  TempDir tmp_;
  std::string src_, root_, lumo_;
  std::vector<TPackItem> list_;
  std::string installer_;
};

TEST_F(InstallRun, ServerKindInstallsFilesEntriesFoldersSettingsAndUnit) {
  RecordingUi ui;
  const TInstallRequest req = Request(kKindServer);
  const TInstallResult r = RunInstall(req, ui);
  ASSERT_EQ(r.Error, TInstallError::kNone) << InstallErrorText(r.Error);
  EXPECT_TRUE(r.UnregisteredServices.empty());

  // The three folders were asked about, with the folder as typed.
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[0].text, "Katalog programu \"" + req.Folders.DirProg + "\" nie istnieje.\r\r\tCzy go utworzyć ?");
  EXPECT_EQ(ui.shown[0].caption, "Pytanie");
  EXPECT_EQ(ui.shown[0].flags, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(ui.shown[1].text.rfind("Folder programu \"", 0), 0u);
  EXPECT_EQ(ui.shown[2].text.rfind("Katalog danych programu \"", 0), 0u);

  // Files of this machine and kind; the other machine's file is skipped but its folder made.
  for (const char* f : {"Parvo32_x64", "Ostrel_x64", "Orvanta_Prg_x64", "Sterowniki/amd64/K5.inf",
                        "Sterowniki/amd64/K5_x64.sys"})
    EXPECT_TRUE(fs::exists(Prog() + f)) << f;
  for (const char* f : {"Parvo32_x86", "Ostrel_x86", "Orvanta_Prg_x86", "Lumo_x64", "Lumo_x86",
                        "Sterowniki/x86/K5_x86.sys"})
    EXPECT_FALSE(fs::exists(Prog() + f)) << f;
  EXPECT_TRUE(fs::is_directory(Prog() + "Sterowniki/x86"));
  EXPECT_FALSE(fs::exists(Prog() + "pominięty.txt"));
  EXPECT_FALSE(fs::exists(Data() + "pominięty.txt"));
  EXPECT_EQ(test::ReadText(Data() + "Cennik Łódź.txt"), "Cennik\r\n");
  EXPECT_EQ(fs::file_size(Data() + "pusty.txt"), 0u);
  EXPECT_EQ(test::ReadText(Prog() + "Sterowniki/amd64/K5_x64.sys"), Pattern(3000, 1));
  // Programs are executable, other files not; no temporary file is left behind.
  EXPECT_EQ(fs::status(Prog() + "Parvo32_x64").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(Data() + "Cennik Łódź.txt").permissions() & fs::perms::all, fs::perms(0644));
  // The recording settings may hold passwords: the owner's alone, as the server writes them.
  EXPECT_EQ(fs::status(Data() + "Nagrywanie.K5P").permissions() & fs::perms::all, fs::perms(0600));
  for (const std::string& p : Tree()) EXPECT_EQ(fs::path(p).filename().string()[0] == '.', false) << p;

  // The progress page listed each file and entry, and the bar moved by the file sizes.
  EXPECT_EQ(ui.range, InstallerDataSize(req.InstallerPath));
  ASSERT_FALSE(ui.lines.empty());
  EXPECT_EQ(ui.lines.front(), Prog() + "Parvo32_x64");
  EXPECT_EQ(ui.lines[ui.lines.size() - 2], Links() + "Parvo32.desktop");
  EXPECT_EQ(ui.lines.back(), Links() + "Ostrel.desktop");
  EXPECT_EQ(ui.position, 3u * test::ReadText(src_ + "Parvo32_x64").size() + 11 + 3000 + 8 + 0 +
                             kServerSettingsSize);

  // Start-menu entries for the client, then the configuration tool, both valid.
  std::string out;
  for (const char* e : {"Parvo32.desktop", "Ostrel.desktop"}) {
    EXPECT_EQ(test::RunCommand("desktop-file-validate " + test::ShellQuote(Links() + e) + " 2>&1", &out), 0)
        << e << ": " << out;
    EXPECT_TRUE(out.empty()) << out;
  }
  const std::string entry = test::ReadText(Links() + "Parvo32.desktop");
  EXPECT_NE(entry.find("Exec=\"" + FinalProg() + "Parvo32_x64\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Path=" + FinalProg() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Comment=Skrót do Parvo\n"), std::string::npos) << entry;

  // The recording folders exist and stand in the recording settings; everything else of the
  // shipped file is as it was.
  for (const std::string& d : {req.Folders.DirBuf, req.Folders.DirPly, req.Folders.DirArc,
                               req.Folders.DirPrg, req.Folders.DirCom, req.Folders.DirRec})
    EXPECT_TRUE(fs::is_directory(d)) << d;
  const TInstallFolders& f = req.Folders;
  auto final = [&](const std::string& d) { return FinalSystemPath(root_, d); };
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "install/testdata/check_slots.py",
                                std::vector<std::string>{src_ + "Nagrywanie2", Data() + "Nagrywanie.K5P",
                                                         final(f.DirBuf), final(f.DirPly), final(f.DirRec),
                                                         final(f.DirArc), final(f.DirCom), final(f.DirPrg)},
                                &out),
            0)
      << out;

  // Folder-info files of the server, the client and the configuration tool.
  for (const char* name : {kServerFolderInfoFile, kClientFolderInfoFile, kOstrelFolderInfoFile}) {
    ASSERT_EQ(fs::file_size(Prog() + name), 515u) << name;
    EXPECT_EQ(ReadFolderInfoDataDir(Prog() + name).value_or(""), FinalData()) << name;
  }
  EXPECT_FALSE(fs::exists(Prog() + kLumoFolderInfoFile));

  // The server's unit, in the root's unit folder, passes systemd's own check.
  const std::string unit = req.UnitDir + kServerUnitName;
  ASSERT_TRUE(fs::exists(unit));
  EXPECT_NE(test::ReadText(unit).find("ExecStart=\"" + FinalProg() + "Orvanta_Prg_x64\"\n"), std::string::npos);
  EXPECT_EQ(test::VerifyUnitInRoot(unit, root_, &out), 0) << out;
  EXPECT_FALSE(fs::exists(req.UnitDir + "multi-user.target.wants"));  // enabling is a separate step

  // The root is where the files went, never what they say.
  EXPECT_EQ(test::FilesNamingTheRoot(root_), std::vector<std::string>{});
}

TEST_F(InstallRun, LumoKindRegistersTheRealLumoIntoTheRoot) {
  ASSERT_TRUE(fs::exists(lumo_)) << "the Lumo program is built with the tests";
  RecordingUi ui;
  const TInstallRequest req = Request(kKindLumo);
  const TInstallResult r = RunInstall(req, ui);
  ASSERT_EQ(r.Error, TInstallError::kNone) << InstallErrorText(r.Error);
  EXPECT_TRUE(r.UnregisteredServices.empty());
  EXPECT_EQ(test::ReadText(Prog() + "Lumo_x64"), test::ReadText(lumo_));
  EXPECT_FALSE(fs::exists(Prog() + "Lumo_x86"));
  EXPECT_FALSE(fs::exists(Links() + "Parvo32.desktop"));  // no entry for Lumo
  EXPECT_TRUE(fs::is_empty(Links()));
  EXPECT_EQ(ReadFolderInfoDataDir(Prog() + kLumoFolderInfoFile).value_or(""), FinalData());
  const std::string unit = req.UnitDir + "Lumo1.service";
  ASSERT_TRUE(fs::exists(unit));
  const std::string text = test::ReadText(unit);
  EXPECT_NE(text.find("ExecStart=\"" + FinalProg() + "Lumo_x64\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WorkingDirectory=" + FinalData() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("User=lumo\n"), std::string::npos) << text;
  std::string out;
  EXPECT_EQ(test::VerifyUnitInRoot(unit, root_, &out), 0) << out;

  // The unit's account exists in the root's system, made as packages make theirs and made again
  // at boot from its entry, and owns the data folder Lumo writes its settings into.
  EXPECT_TRUE(fs::exists(root_ + "/etc/sysusers.d/lumo.conf"));
  const auto ids = AccountIds(root_, "lumo");
  ASSERT_TRUE(ids.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(Data().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ids->first);
  EXPECT_EQ(st.st_gid, ids->second);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  const std::string passwd = test::ReadText(root_ + "/etc/passwd");
  EXPECT_NE(passwd.find("lumo:x:" + std::to_string(ids->first) + ":" + std::to_string(ids->second) + ":"),
            std::string::npos)
      << passwd;
  EXPECT_NE(passwd.find(":/usr/sbin/nologin\n"), std::string::npos) << passwd;
  EXPECT_EQ(test::FilesNamingTheRoot(root_), std::vector<std::string>{});

  // Installed again, the account is the same one and keeps its folder.
  RecordingUi again;
  const TInstallResult r2 = RunInstall(req, again);
  ASSERT_EQ(r2.Error, TInstallError::kNone);
  EXPECT_TRUE(r2.UnregisteredServices.empty());
  EXPECT_EQ(AccountIds(root_, "lumo"), ids);

  // A data folder that was there before, someone else's (the server's, say), is not given away:
  // the service is not registered and says so.
  fs::remove_all(root_);
  fs::create_directories(Data());
  RecordingUi shared;
  const TInstallResult r3 = RunInstall(req, shared);
  ASSERT_EQ(r3.Error, TInstallError::kNone);
  EXPECT_EQ(r3.UnregisteredServices, std::vector<std::string>{"Lumo_x64"});
  ASSERT_EQ(::stat(Data().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_FALSE(fs::exists(unit));
}

TEST_F(InstallRun, AServiceThatFailsOrHangsIsReportedByName) {
  RecordingUi ui;
  TInstallRequest req = Request(kKindLumo, TArch::kX86);
  TInstallResult r = RunInstall(req, ui);
  ASSERT_EQ(r.Error, TInstallError::kNone);
  EXPECT_TRUE(r.UnregisteredServices.empty());
  // The stand-in was started with the registration switches, the root's unit folder and the root.
  EXPECT_EQ(test::ReadText(Prog() + "Lumo_x86.args"),
            "-install\n-silent\n-unitdir=" + req.UnitDir + "\n-root=" + root_ + "\n");

  test::WriteStandIn(src_ + "Lumo_x86", 3);
  SourcesChanged();
  req = Request(kKindLumo, TArch::kX86);
  r = RunInstall(req, ui);
  ASSERT_EQ(r.Error, TInstallError::kNone);
  EXPECT_EQ(r.UnregisteredServices, std::vector<std::string>{"Lumo_x86"});

  test::WriteText(src_ + "Lumo_x86", "#!/bin/sh\nexec sleep 60\n");
  SourcesChanged();
  req = Request(kKindLumo, TArch::kX86);
  req.ServiceWaitMs = 100;
  r = RunInstall(req, ui);
  ASSERT_EQ(r.Error, TInstallError::kNone);
  EXPECT_EQ(r.UnregisteredServices, std::vector<std::string>{"Lumo_x86"});
}

TEST_F(InstallRun, EachKindWritesItsOwnFolderInfoAndEntries) {
  struct Case {
    int kind;
    std::vector<std::string> info;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {0, {kClientFolderInfoFile}, {"Parvo32.desktop"}},
      {1, {kClientFolderInfoFile}, {"Parvo32.desktop"}},
      {3, {kClientFolderInfoFile}, {"Parvo32.desktop"}},
      {4, {kOstrelFolderInfoFile}, {"Ostrel.desktop"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    RecordingUi ui;
    const TInstallResult r = RunInstall(Request(c.kind, TArch::kX86), ui);
    ASSERT_EQ(r.Error, TInstallError::kNone) << c.kind;
    std::vector<std::string> info, entries;
    for (const auto& e : fs::directory_iterator(Prog()))
      if (e.path().extension() == ".K5P") info.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(Links())) entries.push_back(e.path().filename().string());
    EXPECT_EQ(info, c.info) << c.kind;
    EXPECT_EQ(entries, c.entries) << c.kind;
    // The 32-bit machine gets the 32-bit builds.
    const std::string target = c.kind == 4 ? "Ostrel_x86" : "Parvo32_x86";
    EXPECT_NE(test::ReadText(Links() + entries[0]).find("Exec=\"" + FinalProg() + target + "\""), std::string::npos);
    EXPECT_EQ(fs::exists(Data() + "Nagrywanie.K5P"), c.kind != 4) << c.kind;
    if (c.kind != 4) {
      EXPECT_EQ(fs::file_size(Data() + "Nagrywanie.K5P"), 123435u) << c.kind;
    }
    EXPECT_FALSE(fs::exists(root_ + "/etc")) << c.kind;
  }
}

TEST_F(InstallRun, DeclinedFoldersStopTheRunWithTheirCodes) {
  struct Case {
    std::deque<int> answers;
    TInstallError expected;
  };
  const std::vector<Case> cases = {
      {{kIdNo}, TInstallError::kNoProgramDir},
      {{kIdYes, kIdNo}, TInstallError::kNoLinkDir},
      {{kIdYes, kIdYes, kIdNo}, TInstallError::kNoDataDir},
      {{0}, TInstallError::kNoProgramDir},  // a box that could not be shown counts as No
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    RecordingUi ui(c.answers);
    EXPECT_EQ(RunInstall(Request(kKindServer), ui).Error, c.expected);
    EXPECT_TRUE(ui.lines.empty());
  }
  // No to the program folder writes nothing at all.
  fs::remove_all(root_);
  fs::create_directories(root_);
  RecordingUi ui({kIdNo});
  EXPECT_EQ(RunInstall(Request(0), ui).Error, TInstallError::kNoProgramDir);
  EXPECT_TRUE(Tree().empty());
}

TEST_F(InstallRun, FoldersThatCannotBeMadeGiveTheirCodes) {
  // A file where a folder level should be.
  struct Case {
    std::string TInstallFolders::*field;
    TInstallError expected;
  };
  const std::vector<Case> cases = {
      {&TInstallFolders::DirProg, TInstallError::kCreateProgramDir},
      {&TInstallFolders::DirLink, TInstallError::kCreateLinkDir},
      {&TInstallFolders::DirData, TInstallError::kCreateDataDir},
      {&TInstallFolders::DirBuf, TInstallError::kCreateBufDir},
      {&TInstallFolders::DirPly, TInstallError::kCreatePlyDir},
      {&TInstallFolders::DirArc, TInstallError::kCreateArcDir},
      {&TInstallFolders::DirPrg, TInstallError::kCreatePrgDir},
      {&TInstallFolders::DirCom, TInstallError::kCreateComDir},
      {&TInstallFolders::DirRec, TInstallError::kCreateRecDir},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    test::WriteText(root_ + "/plik", "");
    RecordingUi ui;
    TInstallRequest req = Request(kKindServer);
    req.Folders.*c.field = root_ + "/plik/katalog";
    EXPECT_EQ(RunInstall(req, ui).Error, c.expected) << req.Folders.*c.field;
  }
}

TEST_F(InstallRun, ReinstallOfTheSameInstallerLeavesEverythingAsItWas) {
  RecordingUi ui;
  const TInstallRequest req = Request(kKindServer);
  ASSERT_EQ(RunInstall(req, ui).Error, TInstallError::kNone);
  const std::string settingsFile = Data() + "Nagrywanie.K5P";
  const std::string settings = test::ReadText(settingsFile);
  // Saved through the settings writer: the copy that lets the server check it is there.
  const std::vector<std::string> copies = ListStoreBackups(settingsFile);
  ASSERT_EQ(copies.size(), 1u);

  RecordingUi again;
  ASSERT_EQ(RunInstall(req, again).Error, TInstallError::kNone);
  EXPECT_TRUE(again.shown.empty());  // the folders are there
  EXPECT_EQ(test::ReadText(settingsFile), settings);
  EXPECT_EQ(ListStoreBackups(settingsFile), copies);
  EXPECT_EQ(Beside(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Data() + "Files.log"));
}

// An update over an installation the operator has worked with: programs are the new ones, the
// operator's data files stay with the shipped ones beside them, and the recording settings keep
// everything the operator set, with only the folder the operator moved on the folder page changed.
TEST_F(InstallRun, ReinstallOfAnUpdateKeepsTheOperatorsSettingsAndReplacesPrograms) {
  test::WriteText(src_ + "centrala", "[Centrala]\r\nTyp=1\r\n");
  list_.push_back({"__2_______", "Centrala.K5XX", "Definicje", "D", src_ + "centrala"});
  RecordingUi ui;
  TInstallRequest req = Request(kKindServer);
  ASSERT_EQ(RunInstall(req, ui).Error, TInstallError::kNone);

  // The server saves the operator's settings through its settings writer; a definition and the
  // tariff are edited by hand.
  const std::string settingsFile = Data() + "Nagrywanie.K5P";
  std::string settings = test::ReadText(settingsFile);
  settings[100] = static_cast<char>(settings[100] ^ 0x5A);
  ASSERT_TRUE(SafeConfigSave(settingsFile, settings.data(), static_cast<std::int32_t>(settings.size())));
  test::WriteText(Data() + "Definicje/Centrala.K5XX", "[Centrala]\r\nTyp=7\r\n");
  test::WriteText(Data() + "Cennik Łódź.txt", "Cennik operatora\r\n");

  test::WriteText(src_ + "Orvanta_Prg_x64", "#!/bin/sh\n# V11.6.01\n");
  test::WriteText(src_ + "Nagrywanie2", Pattern(kServerSettingsSize, 4));
  test::WriteText(src_ + "centrala", "[Centrala]\r\nTyp=2\r\n");
  test::WriteText(src_ + "cennik", "Cennik 2\r\n");
  SourcesChanged();
  req = Request(kKindServer);
  req.Folders.DirRec = root_ + "/srv/nagrania";
  RecordingUi update;
  ASSERT_EQ(RunInstall(req, update).Error, TInstallError::kNone);

  EXPECT_EQ(test::ReadText(Prog() + "Orvanta_Prg_x64"), "#!/bin/sh\n# V11.6.01\n");
  struct Kept {
    std::string file, operators, shipped;
  };
  const Kept kept[] = {
      {"Definicje/Centrala.K5XX", "[Centrala]\r\nTyp=7\r\n", "[Centrala]\r\nTyp=2\r\n"},
      {"Cennik Łódź.txt", "Cennik operatora\r\n", "Cennik 2\r\n"},
      {"Nagrywanie.K5P", "", ""},  // the operator's, and the shipped one with these folders: below
  };
  const std::string journal = FromAnsi(test::ReadText(Data() + "Files.log"));
  for (const Kept& k : kept) {
    const std::string path = Data() + k.file;
    if (!k.operators.empty()) {
      EXPECT_EQ(test::ReadText(path), k.operators) << k.file;
    }
    if (!k.shipped.empty()) {
      EXPECT_EQ(test::ReadText(path + ".new"), k.shipped) << k.file;
    }
    EXPECT_NE(journal.find(path + " KeptShippedCopyAs " + path + ".new"), std::string::npos) << journal;
    EXPECT_NE(std::find(update.lines.begin(), update.lines.end(), path + ".new"), update.lines.end()) << k.file;
  }
  EXPECT_EQ(fs::status(settingsFile + ".new").permissions() & fs::perms::all, fs::perms(0600));
  std::string out;
  const TInstallFolders& f = req.Folders;
  auto final = [&](const std::string& d) { return FinalSystemPath(root_, d); };
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "install/testdata/check_slots.py",
                                std::vector<std::string>{src_ + "Nagrywanie2", settingsFile + ".new", final(f.DirBuf),
                                                         final(f.DirPly), final(f.DirRec), final(f.DirArc),
                                                         final(f.DirCom), final(f.DirPrg)},
                                &out),
            0)
      << out;
  EXPECT_FALSE(fs::exists(Data() + "pusty.txt.new"));  // shipped as it is there

  // The settings file before the change is aside, and the server loads the changed one as it
  // is, with no roll-back to an older copy.
  std::vector<std::string> before;
  for (const std::string& p : Beside())
    if (p.find("Nagrywanie.K5P.old-") != std::string::npos) before.push_back(root_ + "/" + p);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(test::ReadText(before[0]), settings);
  EXPECT_EQ(fs::status(before[0]).permissions() & fs::perms::all, fs::perms(0600));
  std::string loaded(kServerSettingsSize, '\0');
  EXPECT_TRUE(SafeConfigLoad(settingsFile, loaded.data(), static_cast<std::int32_t>(loaded.size())));
  EXPECT_EQ(loaded, test::ReadText(settingsFile));
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "install/testdata/check_slots.py",
                                std::vector<std::string>{before[0], settingsFile, final(f.DirBuf), final(f.DirPly),
                                                         final(f.DirRec), final(f.DirArc), final(f.DirCom),
                                                         final(f.DirPrg)},
                                &out),
            0)
      << out;
  // What the next folder page shows: the folders the settings now hold, as seen from here.
  const std::optional<TInstallFolders> current = CurrentRecordingFolders(Data(), root_);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->DirRec, root_ + "/srv/nagrania/");
  EXPECT_EQ(current->DirBuf, req.Folders.DirBuf);
}

// The USB variant is the "_x86" builds, whichever machine it is installed on.
TEST_F(InstallRun, UsbVariantKindInstallsTheX86BuildsOnAnyMachine) {
  for (TArch machine : {TArch::kX64, TArch::kX86, TArch::kNone}) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    RecordingUi ui;
    const TInstallRequest req = Request(kKindServerUsb, machine);
    ASSERT_EQ(RunInstall(req, ui).Error, TInstallError::kNone);
    for (const char* p : {"Orvanta_Prg_x86", "Ostrel_x86", "Parvo32_x86", "Sterowniki/x86/K5_x86.sys"})
      EXPECT_TRUE(fs::exists(Prog() + p)) << p;
    for (const char* p : {"Orvanta_Prg_x64", "Ostrel_x64", "Parvo32_x64"}) EXPECT_FALSE(fs::exists(Prog() + p)) << p;
    EXPECT_NE(test::ReadText(req.UnitDir + kServerUnitName).find("ExecStart=\"" + FinalProg() + "Orvanta_Prg_x86\"\n"),
              std::string::npos);
    EXPECT_NE(test::ReadText(Links() + "Ostrel.desktop").find("Exec=\"" + FinalProg() + "Ostrel_x86\"\n"),
              std::string::npos);
    EXPECT_EQ(fs::file_size(Data() + "Nagrywanie.K5P"), kServerSettingsSize);
    EXPECT_EQ(CurrentRecordingFolders(Data(), root_).value_or(TInstallFolders{}).DirCom, req.Folders.DirCom);
    EXPECT_EQ(ReadFolderInfoDataDir(Prog() + kServerFolderInfoFile).value_or(""), FinalData());
  }
}

TEST_F(InstallRun, ShortRecordingSettingsGive24AndStayAsTheyAre) {
  for (TPackItem& i : list_)
    if (i.Source == src_ + "Nagrywanie2") i.Source = src_ + "short";
  test::WriteText(src_ + "short", Pattern(kServerSettingsSize - 1, 9));
  RecordingUi ui;
  EXPECT_EQ(RunInstall(Request(kKindServer), ui).Error, TInstallError::kReadRecSettings);
  EXPECT_EQ(test::ReadText(Data() + "Nagrywanie.K5P"), Pattern(kServerSettingsSize - 1, 9));
  EXPECT_FALSE(fs::exists(Prog() + kServerFolderInfoFile));

  // A longer one is cut to the record's size when it is written back.
  fs::remove_all(root_);
  fs::create_directories(root_);
  test::WriteText(src_ + "short", Pattern(kServerSettingsSize + 100, 9));
  SourcesChanged();
  EXPECT_EQ(RunInstall(Request(kKindServer), ui).Error, TInstallError::kNone);
  EXPECT_EQ(fs::file_size(Data() + "Nagrywanie.K5P"), kServerSettingsSize);
}

// Catalogue lines that would write outside their folder, or outside the payload, stop the run
// before any question is asked or anything is written.
TEST_F(InstallRun, PathsThatLeaveTheirFolderAreADamagedInstaller) {
  struct Case {
    const char* name;
    std::string fields;
  };
  const std::vector<Case> cases = {
      {"parent in SubDir", R"("sub":"..\\..\\etc")"},
      {"parent inside SubDir", R"("sub":"a\\..\\..\\b")"},
      {"absolute SubDir", R"("sub":"/etc")"},
      {"absolute SubDir, backslash", R"("sub":"\\etc")"},
      {"drive in SubDir", R"("sub":"C:\\Windows")"},
      {"separator in FileName", R"("name":"a/b")"},
      {"backslash in FileName", R"("name":"..\\b")"},
      {"parent as FileName", R"("name":"..")"},
      {"empty FileName", R"("name":"")"},
      {"NUL in FileName", R"("name":"a\u0000b")"},
      {"stream outside the data", R"("offset":"100000")"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    const std::string spec =
        std::string(R"({"prefix":"IMAGE","entries":[{"kinds":"0_________","name":"ok","target":"P","text":"x"},)") +
        R"({"kinds":"0_________","name":"bad","target":"P","text":"y",)" + c.fields + "}]}";
    ASSERT_TRUE(test::BuildSpecPayload(tmp_, spec, tmp_ / "bad")) << c.name;
    RecordingUi ui;
    TInstallRequest req = Request(0);
    req.InstallerPath = tmp_ / "bad";
    EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kDamaged) << c.name;
    EXPECT_TRUE(ui.shown.empty()) << c.name;
    EXPECT_TRUE(Tree().empty()) << c.name;
  }
  // The same line in another kind, or with another target, is never used and does not matter.
  fs::remove_all(root_);
  fs::create_directories(root_);
  const std::string spec =
      R"({"entries":[{"kinds":"0_________","name":"ok","target":"P","text":"x"},)"
      R"({"kinds":"_1________","name":"bad","sub":"..\\..","target":"P","text":"y"},)"
      R"({"kinds":"0_________","name":"..","target":"X","text":"y"}]})";
  ASSERT_TRUE(test::BuildSpecPayload(tmp_, spec, tmp_ / "other"));
  RecordingUi ui;
  TInstallRequest req = Request(0);
  req.InstallerPath = tmp_ / "other";
  EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kNone);
  EXPECT_EQ(test::ReadText(Prog() + "ok"), "x");
}

TEST_F(InstallRun, ADamagedFileStopsTheRunAndKeepsWhatWasWritten) {
  const std::string spec =
      R"({"entries":[{"kinds":"0_________","name":"first","target":"P","text":"x"},)"
      R"({"kinds":"0_________","name":"second","target":"P","text":"y","usual_crc":true},)"
      R"({"kinds":"0_________","name":"third","target":"P","text":"z"}]})";
  ASSERT_TRUE(test::BuildSpecPayload(tmp_, spec, tmp_ / "crc"));
  // An old file of the damaged one's name is not replaced by a broken one.
  fs::create_directories(Prog());
  test::WriteText(Prog() + "second", "old");
  RecordingUi ui;
  TInstallRequest req = Request(0);
  req.InstallerPath = tmp_ / "crc";
  EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kFileCrc);
  EXPECT_EQ(test::ReadText(Prog() + "first"), "x");
  EXPECT_EQ(test::ReadText(Prog() + "second"), "old");
  EXPECT_FALSE(fs::exists(Prog() + "third"));
  // A link at a file's name is replaced, never followed.
  fs::remove(Prog() + "first");
  test::WriteText(tmp_ / "outside", "keep");
  fs::create_symlink(tmp_ / "outside", Prog() + "first");
  EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kFileCrc);
  EXPECT_EQ(test::ReadText(tmp_ / "outside"), "keep");
  EXPECT_FALSE(fs::is_symlink(Prog() + "first"));
  EXPECT_EQ(test::ReadText(Prog() + "first"), "x");
}

TEST_F(InstallRun, InstallerThatCannotBeReadStopsFirst) {
  RecordingUi ui;
  TInstallRequest req = Request(0);
  req.InstallerPath = tmp_ / "missing";
  EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kOpenInstaller);
  test::WriteText(tmp_ / "plain", std::string(1000, 'p'));
  req.InstallerPath = tmp_ / "plain";
  EXPECT_EQ(RunInstall(req, ui).Error, TInstallError::kMagic);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_TRUE(Tree().empty());
}

TEST(InstallSteps, ArchitectureAndCataloguePaths) {
  EXPECT_TRUE(SkippedForArch("Parvo32_X86.exe", TArch::kX64));
  EXPECT_FALSE(SkippedForArch("Parvo32_x64", TArch::kX64));
  EXPECT_TRUE(SkippedForArch("Parvo32_x64", TArch::kX86));
  EXPECT_TRUE(SkippedForArch("Parvo32_x64", TArch::kNone));
  EXPECT_FALSE(SkippedForArch("Parvo32", TArch::kNone));
  EXPECT_EQ(SafeSubDir("").value_or("?"), "");
  EXPECT_EQ(SafeSubDir("a\\b").value_or("?"), "a/b/");
  EXPECT_EQ(SafeSubDir("a\\\\.\\b\\").value_or("?"), "a/b/");
  EXPECT_EQ(SafeSubDir("a..b").value_or("?"), "a..b/");
  EXPECT_FALSE(SafeSubDir("..").has_value());
  EXPECT_TRUE(SafeFileName("Cennik Łódź.txt"));
  EXPECT_TRUE(SafeFileName("..a"));
}

TEST(InstallSteps, FolderPathIsMadeLevelByLevel) {
  TempDir d;
  EXPECT_TRUE(CreateFolderPath(d / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(d / "a/b/c"));
  EXPECT_TRUE(CreateFolderPath(d / "a/b/c/"));  // existing levels stay
  test::WriteText(d / "f", "");
  EXPECT_FALSE(CreateFolderPath(d / "f/g"));
  EXPECT_FALSE(CreateFolderPath(""));
}

TEST(InstallSteps, ServerUnitIsTheOneKeptInTheTree) {
  EXPECT_EQ(BuildServerUnit("/opt/QD/Parvo/Orvanta_Prg"),
            test::ReadText(test::SourceDir() + "scripts/Orvanta_Prg.service"));
  // Names with blanks and "%" stay one word and no specifier.
  const std::string u = BuildServerUnit("/opt/Q D/100%/Orvanta_Prg_x64");
  EXPECT_NE(u.find("ExecStart=\"/opt/Q D/100%%/Orvanta_Prg_x64\"\n"), std::string::npos) << u;
  EXPECT_NE(u.find("WorkingDirectory=/opt/Q D/100%%/\n"), std::string::npos) << u;
}

TEST(InstallSteps, DesktopEntriesQuoteWhatTheirFormatReserves) {
  TempDir d;
  const std::string target = "/opt/Q \"D\"/100%/$x\\y/Parvo32_x64";
  const std::string e = BuildDesktopEntry("Parvo32", "Skrót do Parvo", target, "/opt/Q \"D\"/");
  EXPECT_NE(e.find("Exec=\"/opt/Q \\\\\"D\\\\\"/100%%/\\\\$x\\\\\\\\y/Parvo32_x64\"\n"), std::string::npos) << e;
  test::WriteText(d / "Parvo32.desktop", e);
  std::string out;
  EXPECT_EQ(test::RunCommand("desktop-file-validate " + d / "Parvo32.desktop" + " 2>&1", &out), 0) << out;
}

}  // namespace
}  // namespace orv
