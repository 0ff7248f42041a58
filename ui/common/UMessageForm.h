#pragma once
// The timed message box: a small always-on-top dialog with Polish buttons, an icon chosen by flag
// bits and an optional time-out that closes it with the caller's default result. The engine
// reaches it only through core's ShowMessageBox, once InstallMessageBox has registered it.
#include <QDialog>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdint>

namespace orv {

class TWMessage : public QDialog {
  Q_OBJECT
 public:
  explicit TWMessage(QWidget* parent = nullptr);

  // Lays the box out for the message without showing it.
  void Prepare(const QString& MText, const QString& MCaption, std::uint32_t Flags,
               std::uint32_t TimeOut, int DefBtn);
  // Lays out, shows modally and returns the button's result or, on time-out, DefBtn.
  int MBox(const QString& MText, const QString& MCaption, std::uint32_t Flags,
           std::uint32_t TimeOut, int DefBtn);
  // The picture shown: 0 information, 1 warning, 2 question, 3 error, 4 key reader; -1 none.
  int IconIndex() const { return iconIndex_; }

  QLabel* Image1;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QTimer* Timer1;
  int DefBtnVal = 0;

 public slots:
  void Timer1Timer();

 protected:
  void reject() override;

 private:
  void SetButton(QPushButton* b, int kind);
  QHBoxLayout* buttonRow_ = nullptr;
  QSpacerItem* buttonIndent_ = nullptr;  // puts the buttons' row in the middle
  bool hasCancel_ = false;
  int iconIndex_ = -1;
};

// Registers the Qt message box with core; called once by the start-up, after the application
// object exists.
void InstallMessageBox();
// Unregisters it (shut-down and tests).
void UninstallMessageBox();

}  // namespace orv
