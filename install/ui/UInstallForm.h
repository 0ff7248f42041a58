#pragma once
// The installer's window: the wizard that collects the install kind and the folders and runs the
// installation, and the update check (only with administrator rights).
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "install/UInstallDrives.h"
#include "install/UInstallErrors.h"
#include "install/UInstallSteps.h"
#include "install/UUpdateCheck.h"
#include "install/ui/UInstallPages.h"

namespace orv {

inline constexpr char kInstallerCaption[] = "Instalator Quelda V11.6.00";

// What the window works with: the machine, or a test's stand-ins.
struct TInstallerSetup {
  std::string InstallerPath;  // the file with the payload: the running installer itself
  std::string Root;           // installation into a root folder ("" for the machine itself)
  TArch Arch = TArch::kNone;
  std::string UnitDir = "/etc/systemd/system/";
  std::uint32_t ServiceWaitMs = 30000;
  std::shared_ptr<const TDriveInfo> Drives;
  TUpdateSettings Update;
  bool CheckUpdates = false;  // the update check runs only with administrator rights
};

// The setup of the running installer: its own file, the machine's drives, the build's update
// settings; a root folder moves the defaults, the drives and the unit folder under it.
TInstallerSetup MachineSetup(const std::string& root);

class TfmInstall : public QDialog {
  Q_OBJECT
 public:
  explicit TfmInstall(TInstallerSetup setup, QWidget* parent = nullptr);
  ~TfmInstall() override;

  QLabel* Image1;
  QPlainTextEdit* Memo2;
  QLabel* Panel1;
  QPushButton* Button1;
  QProgressBar* ProgressBar1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QTimer* Timer1;

  // The pages, each made on first use.
  TfrInstallType* frInstallType = nullptr;
  TfrDirSelect* frDirSelect = nullptr;
  TfrInstallProgress* frInstallProgress = nullptr;
  TfrInstallError* frInstallError = nullptr;
  TfrInstallEnd* frInstallEnd = nullptr;

  // The wizard step of the start button.
  void BitBtn1Click();
  void BitBtn2Click();
  // The version check; runs once.
  void Timer1Timer();
  // The download, or the start of the downloaded installer.
  void Button1Click();
  void RunInstall();
  void ShowInstallError(TInstallError code);

  // The folder picker of every page made from now on (tests put their own).
  TFolderPicker FolderPicker = PickFolderWithDialog;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QGridLayout* pages_ = nullptr;  // the one place every page takes in turn
  class TRunPage;
  template <typename Page>
  Page* Place(Page* page);
  void ShowCompletion(const std::vector<std::string>& unregistered);
  void DownloadFailed();

  TInstallerSetup setup_;
  std::string offeredVersion_;                  // the server's version text, 8 bytes
  std::optional<TDownloadedUpdate> download_;   // saved and checked, offered to start
  bool shownOnce_ = false;
};

}  // namespace orv
