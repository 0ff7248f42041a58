#pragma once
// The installer's wizard pages: frames of 482 by 210 pixels laid over the main form's panel, each
// created once on first use. A page created later lies on top of the earlier ones.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "install/UInstallDrives.h"
#include "install/UInstallRun.h"

namespace orv {

// Asks the operator for a folder, with the picker's caption; empty when nothing was chosen.
using TFolderPicker = std::function<QString(QWidget* owner, const QString& caption)>;
// The new-style folder browser, which lets the operator make a new folder.
QString PickFolderWithDialog(QWidget* owner, const QString& caption);

class TInstallPage : public QFrame {
  Q_OBJECT
 public:
  TInstallPage(QWidget* parent, const char* name, const QString& caption);
  QGroupBox* GroupBox1;
  // The design's page size is the least a page takes; its texts may need more.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  // Double-clicking a folder field opens the picker; the chosen folder (without a trailing "/")
  // replaces the field's text.
  void AddFolderPicker(QLineEdit* field, const QString& caption);
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  TFolderPicker FolderPicker = PickFolderWithDialog;

 private:
  std::vector<std::pair<QLineEdit*, QString>> pickers_;
};

class TfrInstallType : public TInstallPage {
  Q_OBJECT
 public:
  explicit TfrInstallType(QWidget* parent);
  // The kind list and the default folders (under root: "" for the machine itself).
  void Show(const std::string& root);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QComboBox* ComboBox1;
  QLineEdit* DirProg;
  QLineEdit* DirLink;
  QLineEdit* DirData;
};

class TfrDirSelect : public TInstallPage {
  Q_OBJECT
 public:
  TfrDirSelect(QWidget* parent, std::shared_ptr<const TDriveInfo> drives);
  // The six default folders for the program folder, the recordings drive and its estimate. Over
  // an installation, the folders its recording settings hold stand in for the defaults, so
  // going on without a change keeps them.
  void Show(const QString& programFolder, const std::optional<TInstallFolders>& current = std::nullopt);
  // The drive with the most free space takes the recordings.
  void SetRecordDrive();
  // The estimate of the recordings drive; the warning when it also holds the buffer.
  void UpdateCapacity();

  QLineEdit* DirBuf;
  QLineEdit* DirPly;
  QLineEdit* DirArc;
  QLineEdit* DirPrg;
  QLineEdit* DirCom;
  QLineEdit* DirRec;
  QLabel* Info;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;

 private:
  std::shared_ptr<const TDriveInfo> drives_;
};

class TfrInstallProgress : public TInstallPage {
  Q_OBJECT
 public:
  explicit TfrInstallProgress(QWidget* parent);
  QProgressBar* ProgressBar1;
  QPlainTextEdit* Memo1;
};

class TfrInstallError : public TInstallPage {
  Q_OBJECT
 public:
  explicit TfrInstallError(QWidget* parent);
  QPlainTextEdit* Memo1;
};

class TfrInstallEnd : public TInstallPage {
  Q_OBJECT
 public:
  explicit TfrInstallEnd(QWidget* parent);
  QLabel* Label1;
  // Services that could not be registered, one line each.
  QLabel* Label2;
};

}  // namespace orv
