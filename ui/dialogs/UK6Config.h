#pragma once
// "Ustawienia modułu nagrywania": the network set-up of the K6 unit of one slot. On showing it
// reads the unit's two 2,048-byte configuration blocks; "Programuj" writes the system block back
// with the edited fields (after a question), restarts the unit and stops recording.
//
//   TK6Config d(owner, slot);
//   d.exec();
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "k6/UK6Util.h"

namespace orv {

class TK6Config : public QDialog {
  Q_OBJECT
 public:
  explicit TK6Config(QWidget* parent = nullptr, std::uint8_t slot = 1);

  std::uint8_t Tag;  // the slot, 1-8

  QLineEdit* NetMac;
  QComboBox* NetMode;
  QLineEdit* NetNam;
  QLineEdit* Net4IP;
  QLineEdit* Net4Mask;
  QLineEdit* Net4Gate;
  QLineEdit* Net4Dns1;
  QLineEdit* Net4Dns2;
  QLineEdit* Net6IP;
  QLineEdit* Net6Gate;
  QLineEdit* Net6Dns1;
  QLineEdit* Net6Dns2;
  QLineEdit* Net6Sur;
  QCheckBox* NetDhcp;  // "Pobieraj adresy z DHCP"
  QLineEdit* NetPort;  // "Port nasłuchiwania połączeń :"
  QPushButton* BitBtn1;  // "Programuj"
  QPushButton* BitBtn2;  // "Anuluj"

  // The unit's system and channel blocks as read when the form was shown.
  std::array<std::uint8_t, kK6ConfigBlock> Data1{};
  std::array<std::uint8_t, kK6ConfigBlock> Data2{};

  // The edits shown from a system block, and the block the edits give (Data1 with the edited
  // fields overwritten); false, with a range box shown, when a number does not fit its field.
  void ShowBlock(const std::array<std::uint8_t, kK6ConfigBlock>& block);
  bool BuildBlock(std::array<std::uint8_t, kK6ConfigBlock>& block);

  static QString QuestionText();

 public slots:
  void FormShow();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // What the edits show, as one text: a block is written only when the operator changed it.
  QString Snapshot() const;
  QString shown_;
};

}  // namespace orv
