#pragma once
// TK5Syst: the K5 service dialog (buffer reset, program update, flash dump, modem log), reached
// from the setup dialog's service picture while the service key chord is held. Stand-in: an
// empty modal window until the dialog is built.
#include <QDialog>
#include <cstdint>

namespace orv {

class TK5Syst final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Syst(QWidget* owner);
  // Shows the dialog modally for the instance; the modal result.
  int ShowProfil(std::uint8_t Profil);

  std::uint8_t Prof = 0;
};

}  // namespace orv
