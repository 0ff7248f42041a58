#include "ui/dialogs/UCopy1.h"

#include <QToolButton>
#include <functional>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr std::uint16_t kChannels = 256;

QCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(x, y, text[0] == '+' ? 44 : 180, 16);
  return c;
}

// An up-down beside a number box: its arrows step the box's value within min..max (a typed value
// is not limited).
QWidget* UpDown(QWidget* parent, const char* name, QLineEdit* buddy, int min, int max) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(buddy->x() + buddy->width(), buddy->y(), 16, buddy->height());
  auto step = [buddy, min, max](int d) {
    std::int64_t v = StrToInt64Val(Ss(buddy->text())) + d;
    v = std::clamp<std::int64_t>(v, min, max);
    buddy->setText(QString::number(v));
  };
  auto* up = new QToolButton(w);
  up->setArrowType(Qt::UpArrow);
  up->setGeometry(0, 0, 16, buddy->height() / 2);
  auto* down = new QToolButton(w);
  down->setArrowType(Qt::DownArrow);
  down->setGeometry(0, buddy->height() / 2, 16, buddy->height() - buddy->height() / 2);
  QObject::connect(up, &QToolButton::clicked, w, [step] { step(1); });
  QObject::connect(down, &QToolButton::clicked, w, [step] { step(-1); });
  return w;
}

}  // namespace

TCopy1::TCopy1(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("Copy1"));
  setWindowTitle(QStringLiteral("Kopiowanie ustawień portu"));
  setFixedSize(246, 373);

  auto* l1 = new QLabel(QStringLiteral("Kopiuj ustawienia kanału :"), this);
  l1->setGeometry(8, 8, 160, 16);
  Label2 = new QLabel(QStringLiteral("???"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Label2->setGeometry(172, 8, 60, 16);
  auto* l3 = new QLabel(QStringLiteral("Od kanału :"), this);
  l3->setGeometry(8, 35, 80, 16);
  Edit1 = new QLineEdit(QStringLiteral("1"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(3);
  Edit1->setGeometry(90, 32, 40, 21);
  UpDown1 = UpDown(this, "UpDown1", Edit1, 1, 128);
  auto* l4 = new QLabel(QStringLiteral("do kanału :"), this);
  l4->setGeometry(8, 61, 80, 16);
  Edit2 = new QLineEdit(QStringLiteral("256"), this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaxLength(3);
  Edit2->setGeometry(90, 58, 40, 21);
  UpDown2 = UpDown(this, "UpDown2", Edit2, 1, 256);
  auto* l5 = new QLabel(QStringLiteral("Co kopiować ?"), this);
  l5->setGeometry(8, 86, 120, 16);

  int y = 104;
  auto row = [&](const char* name, const char* text) {
    QCheckBox* c = Check(this, name, text, 8, y);
    y += 14;
    return c;
  };
  CheckBox1 = row("CheckBox1", "Sterowanie kanału");
  CheckBox2 = row("CheckBox2", "Poziom wyzwolenia");
  CheckBox3 = row("CheckBox3", "Poziom podtrzymania");
  CheckBox4 = row("CheckBox4", "Wyłącz po ciszy");
  CheckBox5 = row("CheckBox5", "Kojarzenie z centralą");
  CheckBox22 = Check(this, "CheckBox22", "+1", 192, y);
  CheckBox6 = row("CheckBox6", "Numer K5@ lub TAPI/CTI");
  CheckBox7 = row("CheckBox7", "Czas minimalny rozm.");
  CheckBox8 = row("CheckBox8", "Czas temporyzacji");
  CheckBox9 = row("CheckBox9", "Czas testu transferu");
  CheckBox21 = Check(this, "CheckBox21", "+1", 192, y);
  CheckBox10 = row("CheckBox10", "Linia K5@");
  CheckBox11 = row("CheckBox11", "Pobierz dane z ISDN-u");
  CheckBox23 = Check(this, "CheckBox23", "+1", 192, y);
  CheckBox12 = row("CheckBox12", "Linia TAPI/CTI");
  CheckBox15 = row("CheckBox15", "Kompresja nagrań");
  CheckBox16 = row("CheckBox16", "Kompresja dynamiki");
  CheckBox19 = row("CheckBox19", "Numer CLIP analogowy");
  CheckBox20 = row("CheckBox20", "Funkcje DSP");

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(30, 340, 85, 25);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(130, 340, 85, 25);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kAbort); });
}

std::string TCopy1::CountUp(const std::string& text, std::int64_t k) {
  std::string s = std::to_string(StrToInt64Val(text) + k);
  if (s.size() < text.size()) s.insert(0, text.size() - s.size(), '0');
  return s;
}

int TCopy1::CopyChannelSettings(std::uint16_t source) const {
  if (source < 1 || source > kChannels) return 0;
  const std::int64_t first = std::max<std::int64_t>(StrToInt64Val(Ss(Edit1->text())), 1);
  const std::int64_t last = std::min<std::int64_t>(StrToInt64Val(Ss(Edit2->text())), kChannels);
  const std::pair<QCheckBox*, const record::Field*> bytes[] = {
      {CheckBox1, &kChannelControlMode},
      {CheckBox2, &kChannelTriggerLevel},
      {CheckBox3, &kChannelHoldLevel},
      {CheckBox4, &kChannelSilenceOff},
      {CheckBox5, &kChannelPabxPairing},
      {CheckBox7, &kChannelMinCallTime},
      {CheckBox8, &kChannelDelayTime},
      {CheckBox9, &kChannelTransferTestTime},
      {CheckBox11, &kChannelIsdnVoipData},
      {CheckBox15, &kChannelCompression},
      {CheckBox16, &kChannelDynamicCompression},
      {CheckBox19, &kChannelAnalogClip},
      {CheckBox20, &kChannelDspFunctions},
  };
  const std::string number = GetChannelNumber(source);
  const std::string ctiLine = GetChannelCtiLine(source);
  const std::uint8_t k5Line = GetChannelK5Line(source);
  int k = 0;
  for (std::int64_t c = first; c <= last; ++c) {
    const auto channel = static_cast<std::uint16_t>(c);
    if (channel == source) continue;
    ++k;
    for (const auto& [box, field] : bytes)
      if (box->isChecked()) (void)record::CopyElement(*field, {source}, {channel});
    if (CheckBox6->isChecked()) SetChannelNumber(channel, CheckBox22->isChecked() ? CountUp(number, k) : number);
    if (CheckBox12->isChecked()) SetChannelCtiLine(channel, CheckBox23->isChecked() ? CountUp(ctiLine, k) : ctiLine);
    if (CheckBox10->isChecked()) {
      // A line counted past the last a byte holds is not written.
      const int line = CheckBox21->isChecked() ? k5Line + k : k5Line;
      if (line <= 255) SetChannelK5Line(channel, static_cast<std::uint8_t>(line));
    }
  }
  return k;
}

}  // namespace orv
