/*
 * Clicks through the installer window as a user would and checks the texts, pages and files that
 * result. For each wizard test the fixture packs a small payload into the real installer program
 * and hands out a setup that points at it, at an empty root folder and at a made-up table of
 * drives. Forms opened one after another in a test share that root, so a later one finds what an
 * earlier one installed. Answers to message boxes have to be queued before the click that starts a
 * run, because the run is over when the click returns. The last test needs no window and covers
 * the request for administrator rights.
 */
#include "install/ui/UInstallForm.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "core/UFolderInfo.h"
#include "install/UElevation.h"
#include "install/UInstallPayload.h"
#include "install/ui/UInstallApp.h"
#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"
#include "ui/common/PlText.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/TextFit.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Drives with set free space; a folder's drive is the longest mount point it lies under.
class FakeDrives final : public TDriveInfo {
 public:
  // Mount point to free bytes. The keys end in a slash, which DriveOf relies on: "/srv/" must not
  // match a folder such as "/srv2".
  std::map<std::string, std::int64_t> free;
  std::vector<std::string> Drives() const override {
    std::vector<std::string> out;
    for (const auto& [d, f] : free) out.push_back(d);
    return out;
  }
  // Every known drive has the same size, so only the free space tells them apart. An unknown drive
  // returns false and leaves both outputs untouched.
  bool Space(const std::string& drive, std::int64_t& size, std::int64_t& f) const override {
    const auto it = free.find(drive);
    if (it == free.end()) return false;
    size = 2000000000000;
    f = it->second;
    return true;
  }
  // A path without a leading slash has no drive and gives "". The slash added to the path lets a
  // mount folder match itself: "/srv" becomes "/srv/". For "/srv/nagrania" under the root both
  // mounts match and the longer one wins; a path under neither gives "/", which the table need not
  // contain.
  std::string DriveOf(const std::string& path) const override {
    if (path.empty() || path[0] != '/') return "";
    std::string best = "/";
    for (const auto& [d, f] : free)
      if ((path + "/").rfind(d, 0) == 0 && d.size() > best.size()) best = d;
    return best;
  }
};

// The real installer program with a payload packed by the packer tool, and a root to install into.
class InstallWizard : public ::testing::Test {
 protected:
  // Needs the InstallPack and Install programs already built in ORV_BINARY_DIR. If packing fails,
  // the fatal assertion prints the packer's output and the test body does not run.
  void SetUp() override {
    const std::string src = tmp_ / "src/";
    fs::create_directories(src);
    for (const char* p : {"Parvo32_x64", "Ostrel_x64", "Orvanta_Prg_x64"}) test::WriteStandIn(src + p);
    test::WriteStandIn(src + "Lumo_x64", 2);  // a service program whose registration fails
    // Byte i holds i % 251, so the file carries every value from 0 to 250 and a later comparison
    // of its content means more than one over zeros.
    std::string settings(125619, '\0');
    for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<char>(i % 251);
    test::WriteText(src + "Nagrywanie", settings);
    // The first field names the install kinds that get the file, each digit at its own position:
    // "0123______" is for kinds 0 to 3, "_____5____" for kind 5 alone. Kind 2 therefore gets four
    // files. Files marked P end up in the program folder and the one marked D in the data folder.
    test::WriteText(tmp_ / "pack.lst",
                    "0123______\tParvo32_x64\t\tP\tsrc/Parvo32_x64\n"
                    "__2_4_____\tOstrel_x64\t\tP\tsrc/Ostrel_x64\n"
                    "__2_______\tOrvanta_Prg_x64\t\tP\tsrc/Orvanta_Prg_x64\n"
                    "__2_______\tNagrywanie.K5P\t\tD\tsrc/Nagrywanie\n"
                    "_____5____\tLumo_x64\t\tP\tsrc/Lumo_x64\n");
    const std::string bin = ORV_BINARY_DIR;
    std::string out;
    ASSERT_EQ(test::RunCommand(bin + "/InstallPack " + bin + "/apps/Install " + tmp_ / "pack.lst " +
                                   tmp_ / "Setup",
                               &out),
              0)
        << out;
    root_ = tmp_ / "root";
    fs::create_directories(root_);
    drives_ = std::make_shared<FakeDrives>();
    // The second drive is mounted inside the first. The root has 500 times more free space, so it
    // is the default for recordings, while a folder under /srv counts against the small drive.
    drives_->free = {{root_ + "/", 500000000000}, {root_ + "/srv/", 1000000000}};
  }

  // Each call returns a fresh setup, so a test can change its copy freely. The architecture is
  // fixed at x64 to match the payload's file names, and CheckUpdates stays false unless a test
  // turns it on.
  TInstallerSetup MakeSetup() {
    TInstallerSetup s;
    s.InstallerPath = tmp_ / "Setup";
    s.Root = root_;
    s.Arch = TArch::kX64;
    s.UnitDir = root_ + "/etc/systemd/system/";
    s.ServiceWaitMs = 30000;
    s.Drives = drives_;
    return s;
  }

  TempDir tmp_;
  // Held without a trailing slash, so the tests append paths that begin with one.
  std::string root_;
  std::shared_ptr<FakeDrives> drives_;
};

// One button carries the whole walk: the first click opens the kind page, the second the folder
// page, the third runs the installation and the fourth closes the window.
TEST_F(InstallWizard, RecorderServerKindThroughEveryPageIntoTheRoot) {
  ScriptedMessageBox boxes;
  TfmInstall form(MakeSetup());
  form.show();
  EXPECT_EQ(form.windowTitle(), "Instalator Quelda V11.6.00");
  EXPECT_EQ(form.size(), QSize(652, 351));
  EXPECT_EQ(form.Panel1->text(), "Witaj w kreatorze instalacji oprogramowania QUELDA");
  EXPECT_FALSE(form.Button1->isVisible());
  EXPECT_FALSE(form.Timer1->isActive());  // no update check without administrator rights
  SaveScreenshot(&form, "TfmInstall", "start");

  // The kind page: the six kinds, kind 0 chosen, the default folders under the root.
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  // Page pointers stay null until the page is first needed, so each is asserted before it is used,
  // and a null pointer later proves that a page was skipped.
  ASSERT_NE(form.frInstallType, nullptr);
  EXPECT_EQ(form.BitBtn1->text(), "Dalej");
  // The page's place beside the picture and under the licence, the design's size or larger.
  EXPECT_EQ(form.frInstallType->pos(), QPoint(151, 95));
  EXPECT_GE(form.frInstallType->width(), 482);
  EXPECT_GE(form.frInstallType->height(), 210);
  EXPECT_EQ(form.frInstallType->GroupBox1->title(), " Rodzaj i katalogi instalacji oprogramowania : ");
  QComboBox* kinds = form.frInstallType->ComboBox1;
  // The position in the box is the install kind itself, so seven entries mean kinds 0 to 6.
  ASSERT_EQ(kinds->count(), 7);
  EXPECT_EQ(kinds->currentIndex(), 0);
  EXPECT_EQ(kinds->itemText(2), "Oprogramowanie do nagrywarki K6");
  EXPECT_EQ(kinds->itemText(5), "Lumo - wirtualny rejestrator");
  EXPECT_EQ(kinds->itemText(6), "Oprogramowanie do nagrywarki K6 ( moduły USB, wersja x86 )");
  EXPECT_EQ(form.frInstallType->DirProg->text(), Qs(root_ + "/opt/QD/Parvo"));
  EXPECT_EQ(form.frInstallType->DirLink->text(), Qs(root_ + "/usr/local/share/applications/Parvo"));
  EXPECT_EQ(form.frInstallType->DirData->text(), Qs(root_ + "/var/lib/QD/Parvo"));
  SaveScreenshot(&form, "TfmInstall", "kind");
  SaveScreenshot(form.frInstallType, "TfrInstallType", "defaults");

  // Kind 2 brings the folder page: the program's drive for the working folders, the drive with
  // the most free space for the recordings, its estimate, and the warning for one drive.
  kinds->setCurrentIndex(kKindServer);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  ASSERT_NE(form.frDirSelect, nullptr);
  EXPECT_EQ(form.frInstallProgress, nullptr);
  TfrDirSelect* dirs = form.frDirSelect;
  EXPECT_EQ(dirs->GroupBox1->title(), " Wybór miejsca składowania nagrań oraz katalogi robocze : ");
  // The working folders follow the drive of the program folder: root/opt/QD/Parvo lies on the root
  // drive, which gives root/Quelda/K6_BUF/.
  EXPECT_EQ(dirs->DirBuf->text(), Qs(root_ + "/Quelda/K6_BUF/"));
  EXPECT_EQ(dirs->DirPly->text(), Qs(root_ + "/Quelda/K6_PLY/"));
  EXPECT_EQ(dirs->DirArc->text(), Qs(root_ + "/Quelda/K6_CDA/"));
  EXPECT_EQ(dirs->DirPrg->text(), Qs(root_ + "/Quelda/K6_PRG/"));
  EXPECT_EQ(dirs->DirCom->text(), Qs(root_ + "/Quelda/K6_COM/"));
  // Of 500 GB and 1 GB free, the root drive wins. It also holds the buffer folder, which is why
  // the warning is visible below.
  EXPECT_EQ(dirs->DirRec->text(), Qs(root_ + "/Quelda/K6_REC/"));
  // Months, days and hours that 500 GB will hold, without compression here and with compression on
  // the next line, where the same space lasts about five times longer.
  EXPECT_EQ(dirs->Label9->text(), "23m 21d 21g");
  EXPECT_EQ(dirs->Label10->text(), "116m 23d 06g");
  EXPECT_TRUE(dirs->Info->isVisible());
  SaveScreenshot(&form, "TfmInstall", "folders-warning");
  SaveScreenshot(dirs, "TfrDirSelect", "one-drive");
  // Recordings moved to a drive of their own: the warning goes at once.
  dirs->DirRec->setText(Qs(root_ + "/srv/nagrania"));
  EXPECT_FALSE(dirs->Info->isVisible());
  // 1 GB lasts 34 hours, shown as 1 day and 10 hours. Setting the text is enough to refresh the
  // estimate, and the folder itself does not exist yet.
  EXPECT_EQ(dirs->Label9->text(), "0m 01d 10g");
  SaveScreenshot(&form, "TfmInstall", "folders");
  dirs->DirRec->setText("nagrania");  // no drive
  // DriveOf gives "" for a relative path, and the page then shows dashes instead of a zero
  // estimate.
  EXPECT_EQ(dirs->Label9->text(), "--");
  dirs->DirRec->setText(Qs(root_ + "/srv/nagrania"));

  // The run asks about the three folders and ends on the completion page.
  boxes.Answer(kIdYes);
  boxes.Answer(kIdYes);
  boxes.Answer(kIdYes);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  ASSERT_NE(form.frInstallProgress, nullptr);
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, BoxKind::Standard);
  EXPECT_EQ(shown[0].caption, "Pytanie");
  EXPECT_EQ(shown[0].Icon(), kMbIconQuestion);
  EXPECT_EQ(shown[0].Buttons(), kMbYesNo);
  EXPECT_EQ(shown[0].text, Qs("Katalog programu \"" + root_ + "/opt/QD/Parvo\" nie istnieje.\r\r\tCzy go utworzyć ?"));
  ASSERT_NE(form.frInstallEnd, nullptr);
  EXPECT_TRUE(form.frInstallEnd->isVisible());
  EXPECT_EQ(form.frInstallEnd->Label1->text(), "Instalacja zakończona poprawnie.");
  EXPECT_EQ(form.frInstallEnd->Label2->text(), "");
  EXPECT_EQ(form.BitBtn1->text(), "OK");
  EXPECT_TRUE(form.BitBtn1->isEnabled());
  EXPECT_FALSE(form.BitBtn2->isVisible());
  EXPECT_EQ(form.frInstallProgress->ProgressBar1->value(), form.frInstallProgress->ProgressBar1->maximum());
  // Five line breaks separate six lines: the four files that kind 2 gets from the list, then the
  // two menu entries.
  EXPECT_EQ(form.frInstallProgress->Memo1->toPlainText().count('\n'), 5);  // four files, two entries
  SaveScreenshot(&form, "TfmInstall", "done");
  SaveScreenshot(form.frInstallProgress, "TfrInstallProgress", "done");

  const std::string prog = root_ + "/opt/QD/Parvo/";
  EXPECT_TRUE(fs::exists(prog + "Orvanta_Prg_x64"));
  EXPECT_TRUE(fs::exists(root_ + "/usr/local/share/applications/Parvo/Ostrel.desktop"));
  EXPECT_TRUE(fs::is_directory(root_ + "/srv/nagrania"));
  // The folder info file stores the data folder without the root in front, although the form's
  // field shows it with the root.
  EXPECT_EQ(ReadFolderInfoDataDir(prog + kServerFolderInfoFile).value_or(""), "/var/lib/QD/Parvo/");
  // The unit lands in the setup's UnitDir, here under the root, and its name drops the "_x64" of
  // the program file.
  EXPECT_TRUE(fs::exists(root_ + "/etc/systemd/system/Orvanta_Prg.service"));

  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

// Kinds other than 2 go from the kind page straight to the run.
TEST_F(InstallWizard, OtherKindsGoStraightToTheRunAndNameAServiceNotRegistered) {
  ScriptedMessageBox boxes;
  for (int i = 0; i < 3; ++i) boxes.Answer(kIdYes);
  TfmInstall form(MakeSetup());
  form.show();
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  form.frInstallType->ComboBox1->setCurrentIndex(kKindLumo);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  // The folder page was never made, so this second click already ran the installation.
  EXPECT_EQ(form.frDirSelect, nullptr);
  ASSERT_NE(form.frInstallEnd, nullptr);
  // A service that fails to register does not fail the installation: the completion page still
  // comes up and names the service.
  EXPECT_EQ(form.frInstallEnd->Label2->text(), "Nie zarejestrowano usługi: Lumo_x64");
  SaveScreenshot(&form, "TfmInstall", "done-service-not-registered");
  // The installed program records the arguments it was started with, one to a line, in a file
  // beside itself. They show that the unit folder and the root are both passed on to it.
  EXPECT_EQ(test::ReadText(root_ + "/opt/QD/Parvo/Lumo_x64.args"),
            "-install\n-silent\n-unitdir=" + root_ + "/etc/systemd/system/\n-root=" + root_ + "\n");
}

// Over an installation the folder page shows the folders the recording settings hold, for both
// server kinds; going on without a change leaves the settings as they are.
TEST_F(InstallWizard, ReinstallFolderPageShowsTheFoldersTheSettingsHold) {
  ScriptedMessageBox boxes;
  for (int i = 0; i < 3; ++i) boxes.Answer(kIdYes);
  // Leaves the form on the folder page with the given kind chosen; starting the run takes one more
  // click by the caller.
  auto throughKindPage = [&](TfmInstall& form, int kind) {
    form.show();
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    form.frInstallType->ComboBox1->setCurrentIndex(kind);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  };
  {
    TfmInstall form(MakeSetup());
    throughKindPage(form, kKindServer);
    form.frDirSelect->DirRec->setText(Qs(root_ + "/srv/nagrania"));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    ASSERT_NE(form.frInstallEnd, nullptr);
  }
  const std::string settingsFile = root_ + "/var/lib/QD/Parvo/Nagrywanie.K5P";
  // Read after the first run, so it already holds the recording folder chosen there and is the
  // state the later run must preserve.
  const std::string settings = test::ReadText(settingsFile);
  for (int kind : {kKindServerUsb, kKindServer}) {
    TfmInstall form(MakeSetup());
    throughKindPage(form, kind);
    ASSERT_NE(form.frDirSelect, nullptr) << kind;
    // The folder was typed without a trailing slash and comes back with one, still with the root
    // in front.
    EXPECT_EQ(form.frDirSelect->DirRec->text(), Qs(root_ + "/srv/nagrania/")) << kind;
    EXPECT_EQ(form.frDirSelect->DirBuf->text(), Qs(root_ + "/Quelda/K6_BUF/")) << kind;
    EXPECT_EQ(form.frDirSelect->Label9->text(), "0m 01d 10g") << kind;  // the estimate of its drive
    // This form is only looked at. It is dropped before the run, so it leaves the installation as
    // it was for the next kind.
    if (kind == kKindServerUsb) {
      SaveScreenshot(form.frDirSelect, "TfrDirSelect", "reinstall");
      continue;
    }
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    ASSERT_NE(form.frInstallEnd, nullptr);
  }
  EXPECT_EQ(boxes.Shown().size(), 3u);  // the folders were asked about the first time only
  EXPECT_EQ(test::ReadText(settingsFile), settings);
  // No side copy of the settings may appear. The dot at the end of the prefix keeps the settings
  // file itself from matching.
  for (const auto& e : fs::directory_iterator(root_ + "/var/lib/QD/Parvo/"))
    EXPECT_EQ(e.path().filename().string().rfind("Nagrywanie.K5P.", 0), std::string::npos) << e.path();
}

// Every text of the folder page is shown whole: the folder labels, the capacity captions and
// values (as long as a petabyte of free space makes them), and each line of the warning.
TEST_F(InstallWizard, FolderPageLabelsFitTheirText) {
  TfmInstall form(MakeSetup());
  form.show();
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  form.frInstallType->ComboBox1->setCurrentIndex(kKindServer);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  TfrDirSelect* page = form.frDirSelect;
  ASSERT_NE(page, nullptr);
  // The compressed rate yields more hours from the same space and so the longer text, which is why
  // both labels get it. The text stays because the labels are rewritten only when the page
  // recalculates.
  page->Label9->setText(Qs(CapacityText(1000000000000000, kBytesPerHourCompressed)));
  page->Label10->setText(Qs(CapacityText(1000000000000000, kBytesPerHourCompressed)));
  const char* const mustFit[] = {"LabelBuf", "LabelPly", "LabelArc", "LabelPrg", "LabelCom", "LabelRec",
                                 "Label7",   "Label8",   "Label9",   "Label10",  "Info"};
  for (const char* name : mustFit) {
    const QLabel* l = page->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(l, nullptr) << name;
    // A label breaks its text at line feeds, so each line is measured against the width and their
    // number times the line spacing against the height.
    const QStringList lines = l->text().split(QLatin1Char('\n'));
    for (const QString& line : lines)
      EXPECT_LE(l->fontMetrics().horizontalAdvance(line), l->contentsRect().width()) << name << ": " << Ss(line);
    EXPECT_LE(lines.size() * l->fontMetrics().lineSpacing(), l->contentsRect().height()) << name;
  }
}

// The default kind 0 has no folder page, so the second click starts the run, and its first
// question is the one about the program folder.
TEST_F(InstallWizard, NoToTheProgramFolderShowsTheErrorPage) {
  ScriptedMessageBox boxes;
  boxes.Answer(kIdNo);
  TfmInstall form(MakeSetup());
  form.show();
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  ASSERT_NE(form.frInstallError, nullptr);
  EXPECT_TRUE(form.frInstallError->isVisible());
  EXPECT_EQ(form.frInstallError->GroupBox1->title(), " Wystąpił błąd podczas instalacji : ");
  EXPECT_EQ(form.frInstallError->Memo1->toPlainText(), "Nie utworzono katalogu dla instalacji programu.");
  EXPECT_FALSE(form.BitBtn1->isVisible());
  EXPECT_TRUE(form.BitBtn2->isEnabled());
  EXPECT_EQ(form.frInstallEnd, nullptr);
  // The refusal comes before anything is written: not even a parent folder was made under the
  // root.
  EXPECT_TRUE(fs::is_empty(root_));
  SaveScreenshot(&form, "TfmInstall", "error");
  QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(InstallWizard, DamagedInstallerShowsItsError) {
  ScriptedMessageBox boxes;
  TInstallerSetup s = MakeSetup();
  // A single extra byte at the end is enough for the file to be refused. The setup holds only the
  // path, so the file can still be changed after MakeSetup.
  test::WriteText(tmp_ / "Setup", test::ReadText(tmp_ / "Setup") + "x");
  TfmInstall form(s);
  form.show();
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  ASSERT_NE(form.frInstallError, nullptr);
  EXPECT_EQ(form.frInstallError->Memo1->toPlainText(), "Uszkodzony plik instalacyjny.");
  // The file is checked before the run asks about folders, so no question appears and no answer is
  // queued.
  EXPECT_TRUE(boxes.Shown().empty());
  SaveScreenshot(form.frInstallError, "TfrInstallError", "damaged");
}

TEST_F(InstallWizard, FolderPickersReplaceTheirField) {
  std::vector<QString> captions;
  TfmInstall form(MakeSetup());
  // Set before the first click, because only pages made afterwards use it. It writes to captions,
  // which is declared before the form and therefore outlives it.
  form.FolderPicker = [&](QWidget*, const QString& caption) {
    captions.push_back(caption);
    // The caption is stored first, so size 2 means the second call, which acts as a cancelled
    // dialog. The other calls return a folder with a trailing slash, which the fields drop.
    return captions.size() == 2 ? QString() : QStringLiteral("/wybrany/katalog/");
  };
  form.show();
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  QTest::mouseDClick(form.frInstallType->DirProg, Qt::LeftButton);
  QTest::mouseDClick(form.frInstallType->DirLink, Qt::LeftButton);  // nothing chosen
  EXPECT_EQ(form.frInstallType->DirProg->text(), "/wybrany/katalog");
  EXPECT_EQ(form.frInstallType->DirLink->text(), Qs(root_ + "/usr/local/share/applications/Parvo"));
  form.frInstallType->ComboBox1->setCurrentIndex(kKindServer);
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  QTest::mouseDClick(form.frDirSelect->DirRec, Qt::LeftButton);
  // The kind page is kept after the folder page has taken its place, and its pickers still work.
  QTest::mouseDClick(form.frInstallType->DirData, Qt::LeftButton);
  EXPECT_EQ(form.frDirSelect->DirRec->text(), "/wybrany/katalog");
  EXPECT_EQ(captions, (std::vector<QString>{"Wskaż katalog programu", "Wskaż folder programu",
                                            "Wskaż katalog nagrań", "Wskaż katalog danych"}));
  // The program's drive is read from the field as edited.
  EXPECT_EQ(form.frDirSelect->DirBuf->text(), "/Quelda/K6_BUF/");
}


// Runs three forms on one setup while the server's folder changes between them: an unsigned
// installer, the same one signed, and a version that is not newer. Needs the minisign program on
// the PATH.
TEST_F(InstallWizard, UpdateIsOfferedDownloadedCheckedAndStarted) {
  TempDir web, keys, downloads;
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  // The -W option makes a key without a password, so neither this command nor the later signing
  // waits for input.
  ASSERT_EQ(test::RunCommand("minisign -G -W -f -p " + keys / "k.pub -s " + keys / "k.sec >/dev/null 2>&1"), 0);
  fs::create_directories(web / "pub/parvo11");
  // The line end is not part of the version: the button below shows just the eight characters
  // "V11.6.01".
  test::WriteText(web / "pub/parvo11/Version.txt", "V11.6.01\r\n");
  // The downloaded installer is a script that creates this file, so its presence proves that the
  // download was really started.
  const std::string marker = keys / "started";
  test::WriteText(web / "pub/parvo11/setup.exe", "#!/bin/sh\ntouch " + test::ShellQuote(marker) + "\n");
  test::UpdateServer server(web.path());
  // Downloads go under TMPDIR: this test's own, so it sees what was left there.
  ::setenv("TMPDIR", downloads.path().c_str(), 1);

  TInstallerSetup s = MakeSetup();
  s.Update.UpdateHost = server.Host();
  s.Update.PublicKey = test::ReadText(keys / "k.pub");
  // A loaded machine may keep the local server from answering within the product's 2 s.
  s.Update.ConnectTimeoutMs = 30000;
  s.Update.ReadTimeoutMs = 30000;
  s.CheckUpdates = true;
  {
    // Unsigned: offered, downloaded, refused.
    TfmInstall form(s);
    form.show();
    EXPECT_TRUE(form.Timer1->isActive());
    // Called directly, so the test does not wait for the timer. The check also stops the timer,
    // which keeps it from running twice.
    form.Timer1Timer();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Panel1->text(), "Na serwerze jest dostępna nowsza wersja oprogramowania.");
    EXPECT_TRUE(form.Button1->isVisible());
    EXPECT_EQ(form.Button1->text(), "Pobierz wersję V11.6.01");
    SaveScreenshot(&form, "TfmInstall", "update-offered");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.Panel1->text(), "Błąd pobierania pliku.");
    EXPECT_FALSE(form.Button1->isVisible());
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_TRUE(form.BitBtn2->isEnabled());
    // The refused download must not stay on disk, and the wizard's own buttons work again so that
    // the user can go on with the installation at hand.
    EXPECT_TRUE(fs::is_empty(downloads.path()));
    SaveScreenshot(&form, "TfmInstall", "update-failed");
  }
  // Signing adds a signature file next to setup.exe, and the server, still running, hands it out
  // with the next download.
  ASSERT_EQ(test::RunCommand("minisign -S -s " + keys / "k.sec -m " + web / "pub/parvo11/setup.exe >/dev/null 2>&1"), 0);
  {
    TfmInstall form(s);
    form.show();
    form.Timer1Timer();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // The same button now has its second role: the first click downloaded and checked the file,
    // the next one starts it.
    EXPECT_EQ(form.Button1->text(), "Uruchom program V11.6.01");
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    SaveScreenshot(&form, "TfmInstall", "update-ready");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The started program runs on its own and may finish after the window has closed. The loop
    // ends as soon as the marker exists and gives up after 3000 waits of 10 ms, so 30 seconds.
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
  }
  {
    // The same version as the own: nothing offered.
    test::WriteText(web / "pub/parvo11/Version.txt", "V11.6.00");
    TfmInstall form(s);
    form.show();
    form.Timer1Timer();
    EXPECT_FALSE(form.Button1->isVisible());
    EXPECT_EQ(form.Panel1->text(), "Witaj w kreatorze instalacji oprogramowania QUELDA");
  }
  // The variable belongs to the whole process, so later tests need it back; one that was not set
  // is removed again rather than left empty.
  if (oldTmp != nullptr) {
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// Every page of the wizard shows each text whole at the desktop's font and at a font 25 % larger.
TEST_F(InstallWizard, TextsFitAtTheDesktopFontAndOneQuarterLarger) {
  // Returns a builder and makes no window itself; each call of the builder makes a new form. The
  // number of clicks picks the page: 0 the start, 1 the kinds, 2 the folders.
  auto wizard = [this](int clicks, std::function<void(TfmInstall&)> then = {}) {
    return [this, clicks, then] {
      auto boxes = std::make_shared<ScriptedMessageBox>();
      auto form = std::make_unique<TfmInstall>(MakeSetup());
      form->show();
      for (int i = 0; i < clicks; ++i) {
        // The first click has made the kind page by now. The kind has to be set before the second
        // click, since kind 0 would start an installation instead of opening the folder page.
        if (i == 1) form->frInstallType->ComboBox1->setCurrentIndex(kKindServer);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
      }
      if (then) then(*form);
      return Shown(std::move(form), boxes);
    };
  };
  const FormCase cases[] = {
      {"TfmInstall", "start", wizard(0)},
      {"TfmInstall", "kinds", wizard(1)},
      {"TfmInstall", "folders", wizard(2, [](TfmInstall& f) {
         // As long as a petabyte of free space makes the capacities, and the warning shown.
         f.frDirSelect->Label9->setText(Qs(CapacityText(1000000000000000, kBytesPerHourRaw)));
         f.frDirSelect->Label10->setText(Qs(CapacityText(1000000000000000, kBytesPerHourCompressed)));
         f.frDirSelect->Info->show();
       })},
      {"TfrInstallEnd", "unregistered", [] {
         // Built alone, without a run, with two services so that the label has two lines to fit.
         auto page = std::make_unique<TfrInstallEnd>(nullptr);
         page->Label2->setText(QStringLiteral("Nie zarejestrowano usługi: Lumo_x64\nNie zarejestrowano usługi: Ostrel_x64"));
         return Shown(std::move(page));
       }},
  };
  // Each text that does not fit is a failure of its own and does not stop the loop, so one run
  // reports them all.
  for (const FormFit& f : FormsFit(cases)) ADD_FAILURE() << f.Describe().toStdString();
}

TEST(InstallProgram, RefusedElevationIsExplained) {
  TempDir d;
  struct Case {
    int pkexecStatus;
    bool ran;
  };
  // Status 0 means the installer ran with the new rights; 126 and 127 are what pkexec itself
  // returns when the rights were not granted. Both refusals must give the same single error box.
  for (const Case& c : {Case{0, true}, Case{126, false}, Case{127, false}}) {
    // Made anew for each case, so the count of shown boxes starts from zero.
    ScriptedMessageBox boxes;
    test::WriteStandIn(d / "pkexec", c.pkexecStatus);
    EXPECT_EQ(RunSelfElevated(d / "pkexec", "/opt/Setup", {"-root=/x"}), c.ran);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), c.ran ? 0u : 1u);
    if (!c.ran) {
      EXPECT_EQ(shown[0].text, "Instalator wymaga uprawnień administratora.");
      EXPECT_EQ(shown[0].caption, "Błąd");
      EXPECT_EQ(shown[0].Icon(), kMbIconError);
    }
  }
  ScriptedMessageBox boxes;
  // An empty path to pkexec is answered like a refusal, with false and one message, and nothing is
  // started.
  EXPECT_FALSE(RunSelfElevated("", "/opt/Setup", {}));  // no pkexec on the machine
  EXPECT_EQ(boxes.Shown().size(), 1u);
  // Option names are matched without regard to case, and an argument that is not an option is
  // passed over.
  EXPECT_EQ(ParseInstallArgs({"-ROOT=/tmp/r", "x"}).Root, "/tmp/r");
}

}  // namespace
}  // namespace orv
