#pragma once
// "Konfigurator modułu nagrywania": registers a K6 unit in one module slot over USB or the LAN,
// finds the USB ports of attached units, unregisters the slot and opens the unit's network set-up.
// Its modal result tells the caller what happened:
//
//   TK6SetUp d(owner, slot);        // slot 1-8
//   switch (d.exec()) {
//     case TK6SetUp::kUnregister: ...clear the slot...; break;
//     case TK6SetUp::kRegisteredUsb: case TK6SetUp::kRegisteredLan: ...refresh...; break;
//   }
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>

namespace orv {

class TK6Config;

class TK6SetUp : public QDialog {
  Q_OBJECT
 public:
  explicit TK6SetUp(QWidget* parent = nullptr, std::uint8_t slot = 1);

  static constexpr int kUnregister = 100;
  static constexpr int kRegisteredUsb = 101;
  static constexpr int kRegisteredLan = 102;

  std::uint8_t Tag;  // the slot, 1-8

  QPushButton* BitBtn1;  // "Wyrejestruj moduł nagrywania"
  QPushButton* BitBtn2;  // "Podłącz przez USB"
  QPushButton* BitBtn3;  // "Podłącz przez LAN"
  QPushButton* BitBtn4;  // "Wykryj"
  QPushButton* BitBtn5;  // "Konfiguracja modułu nagrywania"
  QComboBox* ComboBox1;  // "PORT:" + number
  QLineEdit* NetIP;
  QLineEdit* NetPort;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;

  // How the set-up of BitBtn5 is shown (modally by default); tests put their own in place.
  std::function<void(TK6Config&)> ShowConfig;

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  // Registers the unit and reports; true when it was registered.
  bool Register(const std::string& connection);
};

}  // namespace orv
