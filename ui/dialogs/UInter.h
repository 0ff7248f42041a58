#pragma once
// "Ustawienia internetowe": the TCP server switch and port through which desktop clients connect,
// and the 32 remote-client entries (name, password, registration range, access to the content of
// recordings). OK checks every entry, stores the network users block and writes NetUsers.K5P;
// "Anuluj" reloads the block from that file.
//
//   TInter d(owner);
//   d.exec();   // then the caller enables "Zastosuj"
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace orv {

class TInter : public QDialog {
  Q_OBJECT
 public:
  explicit TInter(QWidget* parent = nullptr);

  static constexpr int kEntries = 32;

  QGroupBox* GroupBox1;  // " Lokalny komputer "
  QCheckBox* CheckBox8;  // "Serwer TCP"
  QLineEdit* Edit29;     // "Port :"
  QTabWidget* PageControl1;
  // Entry n (1-32) at index n - 1.
  std::array<QLineEdit*, kEntries> User{};
  std::array<QLineEdit*, kEntries> Pass{};
  std::array<QLineEdit*, kEntries> Range{};
  std::array<QCheckBox*, kEntries> Voice{};
  QPushButton* BitBtn1;  // "&OK"
  QPushButton* BitBtn2;  // "&Anuluj"

  // True when every entry passed its check and the block was stored and written.
  bool SaveNetUsers();

 public slots:
  void FormShow();
  void CheckBox8Click();
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Refuse(const char* text, QLineEdit* box);
};

}  // namespace orv
