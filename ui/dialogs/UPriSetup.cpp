#include "ui/dialogs/UPriSetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "core/USystemStatus.h"
#include "ui/EngineOps.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"

namespace orv {
namespace {

// The check boxes of one side: the byte of the side's seven, the bit, the two names, the caption.
struct PriBox {
  std::uint8_t byte;
  std::uint8_t bit;
  const char* rx;
  const char* tx;
  const char* caption;
};
constexpr std::array<PriBox, 14> kBoxes = {{
    {0, 3, "CheckBox1", "CheckBox10", "Extended HDB3 Error Detection"},
    {0, 2, "CheckBox2", "CheckBox14", "Alarm Mode"},
    {0, 1, "CheckBox3", "CheckBox17", "Force Resynchronization"},
    {1, 7, "CheckBox4", "CheckBox18", "Multiframe Force Resynchronization"},
    {1, 6, "CheckBox5", "CheckBox19", "Automatic Force Resynchronization"},
    {1, 2, "CheckBox6", "CheckBox20", "Error Counter Mode"},
    {2, 5, "CheckBox7", "CheckBox21", "Receive Transparent Mode"},
    {2, 4, "CheckBox8", "CheckBox22", "Disable AIS to System Interface"},
    {2, 3, "CheckBox9", "CheckBox23", "Send AIS Towards System Interface"},
    {2, 0, "CheckBox11", "CheckBox24", "Automatic Loss of Multiframe"},
    {3, 3, "CheckBox12", "CheckBox25", "Select CMI Precoding"},
    {3, 2, "CheckBox13", "CheckBox26", "Receive SA6 Access Synchron Mode"},
    {3, 0, "CheckBox15", "CheckBox27", "Extended CRC4 to Non CRC4 Interworking"},
    {4, 3, "CheckBox16", "CheckBox28", "Receive Equalizer On"},
}};
constexpr std::size_t kAutoForceResync = 4;  // the box checked by the defaults

// The three lists: byte, shift and mask of their index.
constexpr std::uint8_t kCodeByte = 0, kCodeShift = 4, kCodeMask = 0x03;
constexpr std::uint8_t kFramingByte = 2, kFramingShift = 6, kFramingMask = 0x03;
constexpr std::uint8_t kThresholdByte = 5, kThresholdShift = 4, kThresholdMask = 0x07;
// Bits every programmed block carries.
constexpr std::uint8_t kFixedBits[7] = {0xC0, 0x0A, 0x00, 0x00, 0x21, 0x00, 0x00};
constexpr std::size_t kSideBytes = 7;

constexpr int kDefaultCode = 3;       // "HDB3"
constexpr int kDefaultFraming = 2;    // "CRC4 Multiframe format"
constexpr int kDefaultThreshold = 3;  // "0,62 V"

const QStringList kCodes = {QStringLiteral("NRZ"), QStringLiteral("CMI"), QStringLiteral("AMI"), QStringLiteral("HDB3")};
const QStringList kFramings = {QStringLiteral("Doubleframe format"), QStringLiteral("Doubleframe format"),
                               QStringLiteral("CRC4 Multiframe format"),
                               QStringLiteral("CRC4 Multiframe format Annex B")};
const QStringList kThresholds = {QStringLiteral("1,36 V"), QStringLiteral("1,04 V"), QStringLiteral("0,84 V"),
                                 QStringLiteral("0,62 V"), QStringLiteral("0,43 V"), QStringLiteral("0,32 V"),
                                 QStringLiteral("0,22 V"), QStringLiteral("-")};

// A caption and its list in the side's grid; the list as wide as its longest item.
QComboBox* List(QGridLayout* grid, int row, const QString& name, const QStringList& items, bool editable,
                const char* caption) {
  QWidget* parent = grid->parentWidget();
  grid->addWidget(new QLabel(QString::fromLatin1(caption), parent), row, 0);
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  c->setEditable(editable);
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  SetListWidth(c, 150);
  grid->addWidget(c, row, 1);
  return c;
}

}  // namespace

TPriSetup::TPriSetup(QWidget* parent)
    : QDialog(parent, Qt::Tool), ShowModal([](TPriSetup& d) { return d.exec(); }) {
  setObjectName(QStringLiteral("PriSetup"));
  setWindowTitle(QStringLiteral("Ustawienia karty PRI"));
  auto* form = new QGridLayout(this);
  UseFormSpacing(form, 8, 8);

  for (int s = 0; s < 2; ++s) {
    Side& side = Sides[static_cast<std::size_t>(s)];
    side.group = new QGroupBox(s == 0 ? QStringLiteral(" Rx ") : QStringLiteral(" Tx "), this);
    side.group->setObjectName(s == 0 ? QStringLiteral("GroupBox1") : QStringLiteral("GroupBox2"));
    auto* grid = new QGridLayout(side.group);
    grid->setVerticalSpacing(4);
    const int base = s == 0 ? 1 : 4;
    side.code = List(grid, 0, QStringLiteral("ComboBox%1").arg(base), kCodes, false, "Receive Code");
    side.framing = List(grid, 1, QStringLiteral("ComboBox%1").arg(base + 1), kFramings, false,
                        "Receive Framing Select");
    side.threshold = List(grid, 2, QStringLiteral("ComboBox%1").arg(base + 2), kThresholds, true,
                          "Receive Input Threshold");
    side.threshold->setCurrentIndex(0);
    connect(side.threshold, &QComboBox::currentIndexChanged, this, [this, s](int i) {
      if (i >= 0) thresholdIndex_[static_cast<std::size_t>(s)] = i;
    });
    grid->setRowMinimumHeight(3, 4);
    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    for (std::size_t b = 0; b < kBoxes.size(); ++b) {
      auto* c = new QCheckBox(QString::fromLatin1(kBoxes[b].caption), side.group);
      c->setObjectName(QString::fromLatin1(s == 0 ? kBoxes[b].rx : kBoxes[b].tx));
      boxes->addWidget(c);
      side.boxes[b] = c;
    }
    grid->addLayout(boxes, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    form->addWidget(side.group, 0, s);
  }

  Button1 = new QPushButton(QStringLiteral("Programuj"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  SetButtonWidth(Button1, 120);
  Button3 = new QPushButton(QStringLiteral("Ustawienia domyślne"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  SetButtonWidth(Button3, 160);
  Button2 = new QPushButton(QStringLiteral("Zamknij"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  SetButtonWidth(Button2, 100);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  form->addLayout(buttons, 1, 0, 1, 2);
  FixFormSize(this, QSize(664, 375));
  connect(Button1, &QPushButton::clicked, this, &TPriSetup::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TPriSetup::Button3Click);
  connect(Button2, &QPushButton::clicked, this, [this] { done(kAbort); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TPriSetup::Timer1Timer);
}

int TPriSetup::UstawPri(std::uint8_t module) {
  RInst = module;
  Wait = kWaitTicks;
  Timer1->start();
  return ShowModal ? ShowModal(*this) : exec();
}

void TPriSetup::Timer1Timer() {
  if (GetModulePriConfigFlag(RInst) == 0) {
    if (--Wait > 0) return;
    Timer1->stop();
    (void)ShowTimedBox(QStringLiteral("Błąd odczytu konfiguracji karty."), QStringLiteral("Błąd"), kMbIconError,
                       30000, 1);
    return;
  }
  Timer1->stop();
  TPriBlock block{};
  for (std::size_t i = 0; i < kPriBlockBytes; ++i)
    block[i] = GetModulePriStatusByte(RInst, static_cast<std::uint8_t>(i));
  ShowBlock(block);
  (void)ShowTimedBox(QStringLiteral("Konfiguracja karty odczytana."), QStringLiteral("Informacja"),
                     kMbIconInformation, 30000, 1);
}

TPriBlock TPriSetup::BuildBlock() const {
  TPriBlock block{};
  for (std::size_t s = 0; s < 2; ++s) {
    std::uint8_t* b = block.data() + s * kSideBytes;
    const Side& side = Sides[s];
    for (std::size_t i = 0; i < kSideBytes; ++i) b[i] = kFixedBits[i];
    b[kCodeByte] |= static_cast<std::uint8_t>((side.code->currentIndex() & kCodeMask) << kCodeShift);
    b[kFramingByte] |= static_cast<std::uint8_t>((side.framing->currentIndex() & kFramingMask) << kFramingShift);
    b[kThresholdByte] |= static_cast<std::uint8_t>((thresholdIndex_[s] & kThresholdMask) << kThresholdShift);
    for (std::size_t k = 0; k < kBoxes.size(); ++k)
      if (side.boxes[k]->isChecked()) b[kBoxes[k].byte] |= static_cast<std::uint8_t>(1u << kBoxes[k].bit);
  }
  return block;
}

void TPriSetup::ShowBlock(const TPriBlock& block) {
  for (std::size_t s = 0; s < 2; ++s) {
    const std::uint8_t* b = block.data() + s * kSideBytes;
    Side& side = Sides[s];
    side.code->setCurrentIndex((b[kCodeByte] >> kCodeShift) & kCodeMask);
    side.framing->setCurrentIndex((b[kFramingByte] >> kFramingShift) & kFramingMask);
    side.threshold->setCurrentIndex((b[kThresholdByte] >> kThresholdShift) & kThresholdMask);
    thresholdIndex_[s] = side.threshold->currentIndex();
    for (std::size_t k = 0; k < kBoxes.size(); ++k)
      side.boxes[k]->setChecked((b[kBoxes[k].byte] >> kBoxes[k].bit) & 1u);
  }
}

void TPriSetup::Button1Click() {
  const TPriBlock block = BuildBlock();
  std::uint8_t config[kPriBlockBytes];
  std::copy(block.begin(), block.end(), config);
  (void)EngineOps().ProgramPriCard(RInst, config);
  EngineOps().RequestPriCardConfig(RInst);
  Wait = kWaitTicks;
  Timer1->start();
}

void TPriSetup::Button3Click() {
  for (Side& side : Sides) {
    side.code->setCurrentIndex(kDefaultCode);
    side.framing->setCurrentIndex(kDefaultFraming);
    side.threshold->setCurrentIndex(kDefaultThreshold);
    for (std::size_t k = 0; k < kBoxes.size(); ++k) side.boxes[k]->setChecked(k == kAutoForceResync);
  }
  for (std::size_t s = 0; s < 2; ++s) thresholdIndex_[s] = kDefaultThreshold;
}

}  // namespace orv
