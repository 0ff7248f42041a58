#pragma once
// TK5Smdr: the SMDR preview and terminal window of the K5 setup dialog. The dialog owns it while
// it exists (the preview between switching it on and off, the terminal while it runs) and
// shrinks to a strip when it loses the focus meanwhile.
//
// Two modes on one picture 3,071 pixels wide: a column ruler, four rows in which the PABX page
// shows where an SMDR header's fields fall, and below them every received character, the
// exchange's sync characters breaking the lines.
// - Preview (ShowProfil): the instance's data stream, read on the timer while its data-stream
//   mode is on.
// - Terminal (Terminal): a plain serial terminal on COM1-COM8 through the instance's own serial
//   port slot, with the port settings, DTR and RTS and the modem input lines.
// Everything received is appended to the instance's session text, which the window replays on
// its first paint and offers to save when it closes.
#include <QDialog>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/k5setup/UK5SmdrDraw.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace orv {

class TK5SmdrCanvas;

// How the window asks where to save its session (title, proposed name, filter); an empty name
// saves nothing. Tests put their own in place; an empty function puts the file dialog back.
using TK5SessionFileChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& name,
                          const QString& filter)>;
void SetK5SessionFileChooser(TK5SessionFileChooser chooser);

class TK5Smdr final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Smdr(QWidget* owner);
  ~TK5Smdr() override;

  // The preview of instance Profil's data stream, shown without a modal loop.
  void ShowProfil(std::uint8_t Profil);
  // The terminal on the instance's serial port slot; returns when it is closed.
  void Terminal(std::uint8_t Profil);
  // The terminal shown without the modal loop (tests and the benchmark drive it from outside).
  void OpenTerminal(std::uint8_t Profil);
  // Draws the layout of SMDR header Index (0-15) in header row Index mod 4, the fields of
  // section Menu highlighted, item Opcja of it the more (the PABX page's node tag a, b, c).
  void WyswietlNaglowek(std::uint8_t Menu, std::uint8_t Index, std::uint8_t Opcja);

  // The 100 ms timer: what arrived is drawn and kept; in the terminal the modem lines shown.
  void Timer1Timer();
  // The first paint (the ruler, then the session so far); later calls do nothing.
  void FormPaint();
  // A port button clicked (0-7: COM1-COM8): the port opened with the panel's settings.
  void PortClick(int button);
  // One received character through the drawer onto the picture.
  void DrawChar(std::uint8_t c);
  bool TerminalMode() const { return terminal_; }
  const QImage& Picture() const { return image_; }

  // ---- Fields
  std::uint8_t Prof = 0;
  bool First = true;
  // What each header row shows, one character per column (blank where nothing is drawn).
  std::array<std::array<char, 255>, 4> DefBuf{};
  // The location mask (0-3) that the setup dialog's "+" and "-" move; 255 none.
  std::uint8_t Mask = 255;
  std::array<std::uint8_t, 4> LMask{};
  // The drawing cursor; its sync is the window's Sync.
  TK5SmdrCursor Cursor;

  // ---- Controls (the terminal's panel is shown in terminal mode only)
  QWidget* Panel1 = nullptr;
  std::array<QRadioButton*, 8> RadioButton{};  // "Com1:"-"Com8:"
  std::array<QRadioButton*, 13> Speed{};       // "600"-"115200", "Dokładna"
  QLineEdit* Edit1 = nullptr;                  // the "Dokładna" speed
  std::array<QRadioButton*, 4> DataBits{};     // "5"-"8"
  std::array<QRadioButton*, 5> Parity{};       // "None", "Odd", "Even", "Mark", "Space"
  // DB9 lines 1-9: DCD, RXD, TXD, DTR, GND, DSR, RTS, CTS, RI; only DTR and RTS can be changed.
  std::array<QCheckBox*, 9> Line{};
  QScrollArea* ScrollBox1 = nullptr;
  TK5SmdrCanvas* Image1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildPanel();
  // The panel's groups in their order, as many to a row as the width holds.
  void ArrangePanel(int width);
  void ResetDisplay();
  void PrepareTerminal(std::uint8_t Profil);
  void DrawRuler();
  void ClearBand(int top, int height);
  void ScrollText();
  void DrawReceived(const std::uint8_t* data, std::size_t n, bool keep);
  void SettingsChanged();
  void Hint(const char* text);
  void UncheckPort(int button);
  void ShowModemLines();
  const QImage& Glyph(std::uint8_t c);

  QImage image_;
  std::array<QImage, 256> glyphs_{};
  std::vector<QGroupBox*> groups_;  // the panel's, in their order
  std::vector<int> groupRows_;      // the row each one has now
  bool terminal_ = false;
  bool closed_ = false;
};

}  // namespace orv
