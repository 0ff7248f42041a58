/*
 * Builds the dialog that picks channel settings and a channel range, and copies the picked
 * settings when asked. The buttons only end the dialog with a result; the opener calls
 * CopyChannelSettings afterwards, which reads the range and the check boxes straight from the
 * controls, so the dialog object must still exist then. Settings held in a byte go through one
 * table of getter and setter pairs. The channel number, the CTI line and the K5 line are handled
 * apart because their "+1" boxes can count them up.
 */
#include "ui/dialogs/UCopy1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

// Channels are numbered from 1, so the last one, 256, does not fit a byte and channel numbers are
// 16 bits wide.
constexpr std::uint16_t kChannels = 256;

QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// An up-down beside a number box: its arrows step the box's value within min..max (a typed value
// is not limited). The two arrows share the box's height.
QWidget* UpDown(QWidget* parent, const char* name, QLineEdit* buddy, int min, int max) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  // Captures by value, because the clicks come long after UpDown has returned.
  auto step = [buddy, min, max](int d) {
    std::int64_t v = StrToInt64Val(Ss(buddy->text())) + d;
    // The limit is applied after the step, so a typed value outside the range is pulled in by the
    // first click: 200 in a box of 1 to 128 becomes 201 and then 128.
    v = std::clamp<std::int64_t>(v, min, max);
    buddy->setText(QString::number(v));
  };
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
    auto* b = new QToolButton(w);
    b->setArrowType(arrow);
    b->setFixedWidth(16);
    // Ignoring the arrows' own height lets the layout squeeze both into the height fixed below;
    // with their size hints they could need more than the number box has.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    column->addWidget(b);
    const int d = arrow == Qt::UpArrow ? 1 : -1;
    QObject::connect(b, &QToolButton::clicked, w, [step, d] { step(d); });
  }
  w->setFixedHeight(buddy->sizeHint().height());
  return w;
}

// A byte setting of a channel.
struct ByteSetting {
  // Plain functions taking the channel first, so one loop can copy all settings of this kind.
  std::uint8_t (*get)(std::uint16_t);
  void (*set)(std::uint16_t, std::uint8_t);
};

}  // namespace

// The controls get the dialog or a child of it as parent, so Qt deletes them with it and the
// public pointers are valid just as long as the dialog.
TCopy1::TCopy1(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("Copy1"));
  setWindowTitle(QStringLiteral("Kopiowanie ustawień portu"));

  auto* grid = new QGridLayout(this);
  UseFormSpacing(grid, 8, 4);
  grid->setColumnStretch(2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Kopiuj ustawienia kanału :"), this), 0, 0, 1, 2);
  Label2 = new QLabel(QStringLiteral("???"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  grid->addWidget(Label2, 0, 2);
  // Builds one row of the range: caption, number box and arrows. edit and upDown are references to
  // the member pointers, which are set here.
  auto range = [&](int row, const char* caption, QLineEdit*& edit, const char* name, const char* text,
                   QWidget*& upDown, const char* upDownName, int max) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
    edit = new QLineEdit(QString::fromLatin1(text), this);
    edit->setObjectName(QString::fromLatin1(name));
    // Three characters still allow 999; CopyChannelSettings cuts the range to the existing
    // channels.
    edit->setMaxLength(3);
    SetFieldWidth(edit, 40, QStringLiteral("256"));
    upDown = UpDown(this, upDownName, edit, 1, max);
    auto* box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(edit);
    box->addWidget(upDown);
    box->addStretch(1);
    grid->addLayout(box, row, 1, 1, 2);
  };
  // The arrows stop at 128 here, but a higher start can be typed and is used as typed.
  range(1, "Od kanału :", Edit1, "Edit1", "1", UpDown1, "UpDown1", 128);
  range(2, "do kanału :", Edit2, "Edit2", "256", UpDown2, "UpDown2", 256);
  grid->addWidget(new QLabel(QStringLiteral("Co kopiować ?"), this), 3, 0, 1, 3);

  // The settings, one a row; a "+1" beside a setting counts it up for each further channel.
  auto* boxes = new QGridLayout;
  boxes->setVerticalSpacing(0);
  int row = 0;
  // Puts the box in the current row and then moves row on, so the order of the calls is the order
  // on the form.
  auto add = [&](const char* name, const char* text) {
    QCheckBox* c = Check(this, name, text);
    boxes->addWidget(c, row++, 0);
    return c;
  };
  // Belongs to the setting added last, hence row - 1, and must be called directly after its add.
  // After CheckBox6 row is 6, so CheckBox22 lands in row 5 beside it.
  auto plusOne = [&](const char* name) {
    QCheckBox* c = Check(this, name, "+1");
    boxes->addWidget(c, row - 1, 1);
    return c;
  };
  CheckBox1 = add("CheckBox1", "Sterowanie kanału");
  CheckBox2 = add("CheckBox2", "Poziom wyzwolenia");
  CheckBox3 = add("CheckBox3", "Poziom podtrzymania");
  CheckBox4 = add("CheckBox4", "Wyłącz po ciszy");
  CheckBox5 = add("CheckBox5", "Kojarzenie z centralą");
  CheckBox6 = add("CheckBox6", "Numer K5@ lub TAPI/CTI");
  CheckBox22 = plusOne("CheckBox22");
  CheckBox7 = add("CheckBox7", "Czas minimalny rozm.");
  CheckBox8 = add("CheckBox8", "Czas temporyzacji");
  CheckBox9 = add("CheckBox9", "Czas testu transferu");
  CheckBox10 = add("CheckBox10", "Linia K5@");
  CheckBox21 = plusOne("CheckBox21");
  CheckBox11 = add("CheckBox11", "Pobierz dane z ISDN-u");
  CheckBox12 = add("CheckBox12", "Linia TAPI/CTI");
  CheckBox23 = plusOne("CheckBox23");
  CheckBox15 = add("CheckBox15", "Kompresja nagrań");
  CheckBox16 = add("CheckBox16", "Kompresja dynamiki");
  CheckBox19 = add("CheckBox19", "Numer CLIP analogowy");
  CheckBox20 = add("CheckBox20", "Funkcje DSP");
  grid->addLayout(boxes, 4, 0, 1, 3);
  // The row between the settings and the buttons takes up spare height, which keeps the settings
  // close together.
  grid->setRowStretch(5, 1);

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  grid->addLayout(buttons, 6, 0, 1, 3);
  FixFormSize(this, QSize(246, 373));
  // Nothing is copied here. Closing the dialog by Escape gives 0, which is neither kOk nor kAbort,
  // so an opener should test for kOk.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kAbort); });
}

// Converting to a number drops leading zeros, so they are put back by length: "007" and 5 give
// "12" and then "012", while "99" and 1 give "100", one digit longer than the source.
std::string TCopy1::CountUp(const std::string& text, std::int64_t k) {
  std::string s = std::to_string(StrToInt64Val(text) + k);
  if (s.size() < text.size()) s.insert(0, text.size() - s.size(), '0');
  return s;
}

int TCopy1::CopyChannelSettings(std::uint16_t source) const {
  // A source outside 1-256 copies nothing and gives 0.
  if (source < 1 || source > kChannels) return 0;
  // Only the lower end is limited here and only the upper end below. If first is then above last,
  // as with 200 to 100, the loop does not run and the result is 0.
  const std::int64_t first = std::max<std::int64_t>(StrToInt64Val(Ss(Edit1->text())), 1);
  const std::int64_t last = std::min<std::int64_t>(StrToInt64Val(Ss(Edit2->text())), kChannels);
  // Pairs a check box with the functions of its setting. A further byte setting needs just a row
  // here and its box in the constructor.
  const std::pair<QCheckBox*, ByteSetting> bytes[] = {
      {CheckBox1, {GetChannelControlMode, SetChannelControlMode}},
      {CheckBox2, {GetChannelTriggerLevel, SetChannelTriggerLevel}},
      {CheckBox3, {GetChannelHoldLevel, SetChannelHoldLevel}},
      {CheckBox4, {GetChannelSilenceOff, SetChannelSilenceOff}},
      {CheckBox5, {GetChannelPabxPairing, SetChannelPabxPairing}},
      {CheckBox7, {GetChannelMinCallTime, SetChannelMinCallTime}},
      {CheckBox8, {GetChannelDelayTime, SetChannelDelayTime}},
      {CheckBox9, {GetChannelTransferTestTime, SetChannelTransferTestTime}},
      {CheckBox11, {GetChannelIsdnVoipData, SetChannelIsdnVoipData}},
      {CheckBox15, {GetChannelCompression, SetChannelCompression}},
      {CheckBox16, {GetChannelDynamicCompression, SetChannelDynamicCompression}},
      {CheckBox19, {GetChannelAnalogClip, SetChannelAnalogClip}},
      {CheckBox20, {GetChannelDspFunctions, SetChannelDspFunctions}},
  };
  // Read once before the loop: counting always starts from the source's values and not from those
  // of the channel before.
  const std::string number = GetChannelNumber(source);
  const std::string ctiLine = GetChannelCtiLine(source);
  const std::uint8_t k5Line = GetChannelK5Line(source);
  int k = 0;
  // c is wider than a channel number, so it can step past 256 to end the loop; within the loop the
  // cast loses nothing.
  for (std::int64_t c = first; c <= last; ++c) {
    const auto channel = static_cast<std::uint16_t>(c);
    // Skipped before k is raised, so the source leaves no gap in the counting. Source 5 with the
    // range 4 to 7 gives channels 4, 6 and 7 the k values 1, 2 and 3; from number "120" they get
    // "121", "122" and "123".
    if (channel == source) continue;
    ++k;
    for (const auto& [box, s] : bytes)
      if (box->isChecked()) s.set(channel, s.get(source));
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
