#include "ui/k5setup/UK5SmdrForm.h"

namespace orv {

TK5Smdr::TK5Smdr(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("TK5Smdr")); }

void TK5Smdr::ShowProfil(std::uint8_t Profil) {
  Prof = Profil;
  Mask = 255;
  show();
}

void TK5Smdr::Terminal(std::uint8_t Profil) { Prof = Profil; }

void TK5Smdr::WyswietlNaglowek(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  (void)a, (void)b, (void)c;
}

}  // namespace orv
