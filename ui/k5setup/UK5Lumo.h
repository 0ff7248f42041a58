#pragma once
// TLumoConf, "Ustawienia wirtualnego rejestratora": the configuration record of a Lumo service
// instance, read when the dialog opens, edited on one page per source kind, written back on OK;
// the connection test of the visible page, and the bytes waiting in the instance's buffer.
//
// Every exchange runs on the Lumo client's worker (ULumoNetPol.h), so the window's thread goes on
// with its timers (call registration among them) while the dialog waits. While the operator
// waits for the record, its write or a test's start, the dialog is disabled under the hourglass
// and Esc gives the wait up (as a failed exchange); during a test the countdown runs every second
// whether the last status question has been answered or not, and Esc ends it. The buffered-bytes
// display asks only while nothing else is under way, and gives way to the operator's exchanges.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "lumo/ULumoCnf.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace orv {

struct TLumoCall;

class TLumoConf final : public QDialog {
  Q_OBJECT
 public:
  explicit TLumoConf(QWidget* owner);
  ~TLumoConf() override;
  // Allows the client to connect again, aims it at the instance, shows the dialog modally.
  int ConnectAndSet(const std::string& Host, std::uint16_t Port);

  void FormShow();
  // The controls from LumoCnf, and back (false: a number did not fit its field; the range box
  // was shown and the field keeps its value).
  void Fill();
  bool Collect();
  void BitBtn1Click();          // OK
  void TestClick(int page);     // "Sprawdź" of a page
  void Timer1Timer();
  void Timer2Timer();
  int Timer1Tag = 0;
  // Whether an exchange of the dialog is under way (tests wait for the worker through it).
  bool Busy() const;
  // Whether the operator waits for one (the dialog disabled, Esc gives it up).
  bool Waiting() const { return wait_ != nullptr; }

  TLumoCnf LumoCnf{};

  QTabWidget* PageControl1 = nullptr;
  // Page 0, serial
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QComboBox* ComboBox9 = nullptr;
  // Page 1, TCP client
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit17 = nullptr;
  QLineEdit* Edit18 = nullptr;
  QComboBox* ComboBox5 = nullptr;
  // Page 2, TCP server (shown, not edited)
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit19 = nullptr;
  QLineEdit* Edit20 = nullptr;
  QComboBox* ComboBox6 = nullptr;
  // Page 3, FTP client
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QLineEdit* Edit9 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QLineEdit* Edit13 = nullptr;
  QLineEdit* Edit21 = nullptr;
  QComboBox* ComboBox7 = nullptr;
  // Page 4, FTP server (shown, not edited)
  QLineEdit* Edit10 = nullptr;
  QLineEdit* Edit16 = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QLineEdit* Edit15 = nullptr;
  QLineEdit* Edit14 = nullptr;
  QLineEdit* Edit22 = nullptr;
  QComboBox* ComboBox8 = nullptr;
  // "Sprawdź" of pages 0-4
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  // Below the pages
  QCheckBox* CheckBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* EscWatch = nullptr;  // looks at Esc while the operator waits

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void NetworkError();
  void EndTest();
  // The exchanges. work runs on the worker and returns what the window's thread does with its
  // result; a call given up (Esc, the dialog closing) gets no result.
  using TWork = std::function<std::function<void()>()>;
  std::shared_ptr<TLumoCall> Post(TWork work, std::shared_ptr<TLumoCall>* slot);
  // An exchange the operator waits for; `failed` runs when Esc gives it up.
  void Wait(TWork work, std::function<void()> failed);
  void EndWait();
  void EscWatchTick();
  void GiveUp(std::shared_ptr<TLumoCall>& call);
  void StatusCame(const std::string& status);

  std::shared_ptr<TLumoCall> wait_;    // the record read or written, a test started
  std::shared_ptr<TLumoCall> status_;  // a test's status question
  std::shared_ptr<TLumoCall> count_;   // the buffered-bytes question
  std::function<void()> waitFailed_;
};

}  // namespace orv
