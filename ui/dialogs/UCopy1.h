#pragma once
// "Kopiowanie ustawień portu": which settings of one channel are copied to a range of channels.
// The opener sets Label2 to the source channel, shows the dialog and, on OK, copies:
//
//   TCopy1 d(owner);
//   d.Label2->setText(QString::number(source));
//   if (d.exec() == TCopy1::kOk) d.CopyChannelSettings(source);
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <string>

namespace orv {

class TCopy1 : public QDialog {
  Q_OBJECT
 public:
  explicit TCopy1(QWidget* parent = nullptr);

  static constexpr int kOk = 1;
  static constexpr int kAbort = 3;  // "Anuluj"

  QLabel* Label2;        // the source channel
  QLineEdit* Edit1;      // "Od kanału :"
  QLineEdit* Edit2;      // "do kanału :"
  QWidget* UpDown1;      // steps Edit1 within 1-128
  QWidget* UpDown2;      // steps Edit2 within 1-256
  QCheckBox* CheckBox1;  // "Sterowanie kanału"
  QCheckBox* CheckBox2;  // "Poziom wyzwolenia"
  QCheckBox* CheckBox3;  // "Poziom podtrzymania"
  QCheckBox* CheckBox4;  // "Wyłącz po ciszy"
  QCheckBox* CheckBox5;  // "Kojarzenie z centralą"
  QCheckBox* CheckBox6;  // "Numer K5@ lub TAPI/CTI"
  QCheckBox* CheckBox7;  // "Czas minimalny rozm."
  QCheckBox* CheckBox8;  // "Czas temporyzacji"
  QCheckBox* CheckBox9;  // "Czas testu transferu"
  QCheckBox* CheckBox10;  // "Linia K5@"
  QCheckBox* CheckBox11;  // "Pobierz dane z ISDN-u"
  QCheckBox* CheckBox12;  // "Linia TAPI/CTI"
  QCheckBox* CheckBox15;  // "Kompresja nagrań"
  QCheckBox* CheckBox16;  // "Kompresja dynamiki"
  QCheckBox* CheckBox19;  // "Numer CLIP analogowy"
  QCheckBox* CheckBox20;  // "Funkcje DSP"
  QCheckBox* CheckBox21;  // "+1" of the K5 line
  QCheckBox* CheckBox22;  // "+1" of the channel number
  QCheckBox* CheckBox23;  // "+1" of the CTI line
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // "Anuluj"

  // Copies the checked settings of the source channel to each channel from "Od kanału" to
  // "do kanału" that lies within 1-256, the source excepted; for a "+1" setting the k-th channel
  // that receives a copy gets the source's value plus k. Returns how many channels received one.
  int CopyChannelSettings(std::uint16_t source) const;
  // A number text counted up by k, padded on the left with "0" to the source text's length and
  // never cut.
  static std::string CountUp(const std::string& text, std::int64_t k);
};

}  // namespace orv
