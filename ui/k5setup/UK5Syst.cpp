#include "ui/k5setup/UK5Syst.h"

namespace orv {

TK5Syst::TK5Syst(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("TK5Syst")); }

int TK5Syst::ShowProfil(std::uint8_t Profil) {
  Prof = Profil;
  return exec();
}

}  // namespace orv
