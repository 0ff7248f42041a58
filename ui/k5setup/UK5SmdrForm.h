#pragma once
// TK5Smdr: the SMDR preview and terminal window of the K5 setup dialog. The dialog owns it while
// it exists (the preview between switching it on and off, the terminal while it runs) and
// shrinks to a strip when it loses the focus meanwhile. Stand-in: an empty window until the
// preview and terminal are built; what the dialog calls on it is here.
#include <QDialog>
#include <array>
#include <cstdint>

namespace orv {

class TK5Smdr final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Smdr(QWidget* owner);

  // The preview of instance Profil's data stream, shown without a modal loop.
  void ShowProfil(std::uint8_t Profil);
  // The terminal on the instance's serial port slot; returns when it is closed.
  void Terminal(std::uint8_t Profil);
  // Draws the layout of SMDR header b (tag bytes a, b, c of the PABX page's node).
  void WyswietlNaglowek(std::uint8_t a, std::uint8_t b, std::uint8_t c);

  std::uint8_t Prof = 0;
  // The location mask (0-3) that the setup dialog's "+" and "-" move; 255 none.
  std::uint8_t Mask = 255;
  std::array<std::uint8_t, 4> LMask{};
};

}  // namespace orv
