#pragma once
// TK5Copy, "Kopiuj": the range of ports that the settings of one port are copied to. Made once,
// on first use, with the setup dialog as its owner, and freed with it.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;
class QSpinBox;

namespace orv {

class TK5Copy final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Copy(QWidget* owner);
  // The caption, the range of both fields, "Od" at Min and "Do" at Max.
  void SetParam(const QString& Kopiuj, std::uint16_t Min, std::uint16_t Max);

  QLabel* Label1 = nullptr;       // "Kopiuj Od"
  QSpinBox* UpDown1 = nullptr;    // with its edit Edit1
  QLabel* Label2 = nullptr;       // "Do"
  QSpinBox* UpDown2 = nullptr;    // with its edit Edit2
  QPushButton* BitBtn1 = nullptr; // "&OK"
  QPushButton* BitBtn2 = nullptr; // "&Anuluj"
};

// The modal results of the dialogs' OK and "Anuluj" buttons.
inline constexpr int kModalOk = 1;
inline constexpr int kModalAbort = 3;

}  // namespace orv
