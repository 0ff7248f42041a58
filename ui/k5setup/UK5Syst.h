#pragma once
// TK5Syst: the K5 service dialog of one instance (buffer reset, program update through the boot
// loader, flash dump, modem log), reached from the setup dialog's service picture while the
// service key chord is held. Every action starts from closed links.
#include <QDialog>
#include <cstdint>

class QPlainTextEdit;
class QPushButton;

namespace orv {

class TK5Syst final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Syst(QWidget* owner);
  // Shows the dialog modally for the instance; the modal result.
  int ShowProfil(std::uint8_t Profil);

  void FormShow();
  void ResetClick();       // "Reset"
  void BootLoaderClick();  // "Boot Loader"
  void FlashDumpClick();   // "Flash Dump"
  void ModemClick();       // "Modem"

  std::uint8_t Prof = 0;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace orv
