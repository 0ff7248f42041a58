#pragma once
// The operator login dialog: a key touched to the key reader, or, when the caller allows it, a
// typed user name and password. It only collects the answer; the caller checks it.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace orv {

// The service user: where no key is at hand, a key id typed as the password of this user stands
// for the key (the tray login's supervisor keys, the access accounts' master keys).
inline constexpr char kServiceUser[] = "instalator";

class TAuto : public QDialog {
  Q_OBJECT
 public:
  explicit TAuto(QWidget* parent = nullptr);

  // AutoResult values.
  static constexpr int kNoResult = -5;
  static constexpr int kKeyRead = 1;
  static constexpr int kTyped = 2;
  static constexpr int kTimedOut = -4;

  QString AutoLabel;
  bool AutoMode = false;
  int AutoResult = kNoResult;
  QString UserResult;
  QString PassResult;

  QTimer* Timer1;  // reader poll, 50 ms
  QTimer* Timer2;  // time-out, 30 s
  QLabel* Label1;
  QLabel* StaticText1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;

  // Pauses before the dialog closes after a key (1 s) and after the time-out (2.5 s), and
  // between the two requests of a key query (100 ms).
  int KeyReadPauseMs = 1000;
  int TimeoutPauseMs = 2500;
  unsigned QueryPauseMs = 100;

  // One key query outside the timer.
  int ReaderTest();

 public slots:
  void Timer1Timer();
  void Timer2Timer();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  void FormShow();
  void FormClose();
  bool closing_ = false;
};

}  // namespace orv
