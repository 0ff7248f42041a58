/*
 * Edits a whole tariff table held in memory, showing one tariff and one day type of it at a time.
 * PrepareNew and PrepareEdit zero or load the record, ShowTariff copies the chosen part into the
 * fields, and StoreTariff reads the fields back, which has to happen before a save because the
 * file is written from the record alone. In whole-week mode the shown day stands for all day types
 * and is copied to each of them on storing. The event filter turns focus changes and typed keys
 * into calls of the field handlers.
 */
#include "ui/billing/URozRozl.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <cstring>
#include <utility>

#include "core/UConvert.h"
#include "ui/billing/UBillingNames.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

constexpr char kExt[] = ".TRF";

// The position is the day index that ShownDay returns and that picks the day in Okresy and
// Taryfy2, so the order must not change. The holiday is index 7.
const char* const kDayNames[8] = {"Poniedziałek", "Wtorek",  "Środa",     "Czwartek",
                                  "Piątek",       "Sobota",  "Niedziela", "Święto"};

// The position in this list is what StoreTariff writes to Algorytm: "Typ 1" is stored as 0 and
// "Typ 6" as 5. Moving an entry would change the meaning of tables already saved.
const char* const kAlgorithms[6] = {
    "Typ 1 : Opłata = (CzasRozmowy / OkresZaliczeniowy) * CenaImpulsu",
    "Typ 2 : Opłata = (CzasRozmowy / OkresZaliczeniowy) * CenaOkresu",
    "Typ 3 : Opłata = (CenaImpulsu / OkresZaliczeniowy) * CzasRozmowy",
    "Typ 4 : Opłata = Opłata za zainicjowanie",
    "Typ 5 : Opłata = Opłata za zainicjowanie + CzasRozmowy * Opłata za 1 sekunde",
    "Typ 6 : Opłata = Okres(y) zaliczeniowe * CenaOkresu + Typ 5"};

// A null name leaves the label without an object name, as for the amounts' captions and units. The
// parent owns the label.
QLabel* Caption(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A text field of the design's width, or wider where its widest value needs it.
QLineEdit* Field(QWidget* parent, const char* name, int maxLength, int designWidth, const QString& widest,
                 const char* hint = nullptr) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(maxLength);
  SetFieldWidth(e, designWidth, widest);
  if (hint) e->setToolTip(QString::fromUtf8(hint));
  return e;
}

// An amount text as the store reads it: every "," a ".", then the number as far as it goes.
float Amount(const QLineEdit* e) {
  std::string s = Ss(e->text());
  for (char& c : s)
    if (c == ',') c = '.';
  // Both separators end up the same: "1,5" and "1.5" are read as 1.5.
  return static_cast<float>(ReadLeadingDecimal(s));
}

QString Amount4(float v) { return Qs(FormatAmount4(v)); }

// Compares field by field and exactly, without tolerance. The initial fee and the price for 60 s
// are kept apart in Taryfy2, so ShowTariff has to compare them in addition.
bool SamePeriod(const TOkresTaryfy& a, const TOkresTaryfy& b) {
  return a.PoczatekMin == b.PoczatekMin && a.OkresZal == b.OkresZal &&
         a.CenaOkresu == b.CenaOkresu && a.IleOkresow2 == b.IleOkresow2 &&
         a.OkresZal2 == b.OkresZal2 && a.CenaOkresu2 == b.CenaOkresu2;
}

}  // namespace

TRozRozl::TRozRozl(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      table_(std::make_unique<TTablicaTaryf>()) {
  // The record is plain data that new does not set to zero by itself. Zeroed, it is a valid empty
  // table even before one of the Prepare methods runs.
  std::memset(table_.get(), 0, sizeof *table_);
  setObjectName(QStringLiteral("RozRozl"));
  setWindowTitle(QStringLiteral("Edytor taryf"));
  auto* form = new QVBoxLayout(this);
  UseFormSpacing(form, 8, 8);
  // The parts are built from top to bottom, which gives the layout order and also Qt's default Tab
  // order.
  BuildUpper(form);
  BuildPeriodRows(form);
  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Without this, Enter in a text field would press a button of the dialog and so save or close
  // it.
  BitBtn1->setAutoDefault(false);
  BitBtn2 = new QPushButton(QStringLiteral("&Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setAutoDefault(false);
  for (QPushButton* b : {BitBtn1, BitBtn2}) SetButtonWidth(b, 75);
  form->addLayout(RightButtons({BitBtn1, BitBtn2}));
  FixFormSize(this, QSize(656, 548));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TRozRozl::~TRozRozl() = default;

void TRozRozl::BuildUpper(QVBoxLayout* form) {
  const QString amount = QStringLiteral("60,0000");
  // The table's and the tariff's names and lists, each under its caption.
  auto* names = new QGridLayout;
  names->setVerticalSpacing(2);
  Label1 = Caption(this, "Label1", "Nazwa tablicy taryf");
  Edit1 = Field(this, "Edit1", 64, 200, {});
  Label1->setBuddy(Edit1);
  Label2 = Caption(this, "Label2", "Numer taryfy");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // The items are in tariff order, so the list's index is the tariff number ShownTariff hands out.
  for (const char* n : TariffNames()) ComboBox1->addItem(Qs(n));
  SetListWidth(ComboBox1, 110);
  Label3 = Caption(this, "Label3", "Nazwa taryfy");
  Edit2 = Field(this, "Edit2", 24, 170, {});
  // Only a caption: a click on it does nothing.
  Label4 = Caption(this, "Label4", "Taryfa lokalna");
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  // The extra first item shifts the tariffs by one: TaryfaLocal 0 means no local tariff, and the
  // tariff with index 5 is stored as 6.
  ComboBox2->addItem(QString::fromLatin1(kNoLocalTariff));
  for (const char* n : TariffNames()) ComboBox2->addItem(Qs(n));
  SetListWidth(ComboBox2, 134);
  const std::pair<QLabel*, QWidget*> columns[] = {{Label1, Edit1}, {Label2, ComboBox1}, {Label3, Edit2}, {Label4, ComboBox2}};
  for (int c = 0; c < 4; ++c) {
    names->addWidget(columns[c].first, 0, c);
    names->addWidget(columns[c].second, 1, c);
  }
  names->setColumnStretch(4, 1);
  form->addLayout(names);

  // Left: metering, the algorithm and the tariff's amounts; right: the day types.
  auto* middle = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  CheckBox1 = new QCheckBox(QStringLiteral("Telezaliczanie"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  left->addWidget(CheckBox1);
  left->addSpacing(6);
  Label5 = Caption(this, "Label5", "Algorytm rozliczania :");
  left->addWidget(Label5);
  Rozliczanie = new QComboBox(this);
  Rozliczanie->setObjectName(QStringLiteral("Rozliczanie"));
  for (const char* a : kAlgorithms) Rozliczanie->addItem(QString::fromUtf8(a));
  SetListWidth(Rozliczanie, 440);
  left->addWidget(Rozliczanie);
  left->addSpacing(12);

  GroupBox1 = new QGroupBox(QString::fromUtf8("Dzień tygodnia"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setToolTip(QString::fromUtf8("Okresy rozliczeniowe zależne od dnia tygodnia"));
  auto* days = new QGridLayout(GroupBox1);
  days->setVerticalSpacing(2);
  for (int d = 0; d < 8; ++d) {
    auto* r = new QRadioButton(QString::fromUtf8(kDayNames[d]), GroupBox1);
    r->setObjectName(QStringLiteral("Dzien%1").arg(d + 1));
    // Two columns of four: index 5, Saturday, goes to row 1 of the second column.
    days->addWidget(r, d % 4, d / 4);
    Dzien[static_cast<std::size_t>(d)] = r;
    r->installEventFilter(this);
    // The clicked signal comes from the operator, not from setChecked, so ShowTariff can select a
    // day without running DzienClick.
    connect(r, &QRadioButton::clicked, this, [this] { DzienClick(); });
  }
  Dzien[0]->setChecked(true);
  Tydzien = new QCheckBox(QString::fromUtf8("Cały tydzień"), GroupBox1);
  Tydzien->setObjectName(QStringLiteral("Tydzien"));
  Tydzien->setToolTip(QString::fromUtf8("Okresy rozliczeniowe na cały tydzień"));
  days->addWidget(Tydzien, 4, 0, 1, 2);
  // The window starts in whole-week mode. The day buttons are disabled by hand here, since
  // setChecked does not run TydzienClick.
  Tydzien->setChecked(true);
  for (QRadioButton* r : Dzien) r->setEnabled(false);
  Tydzien->installEventFilter(this);
  connect(Tydzien, &QCheckBox::clicked, this, [this] { TydzienClick(true); });
  GroupBox1->setMinimumWidth(std::max(190, GroupBox1->minimumSizeHint().width()));

  // The table holds the address of each member pointer, so the loop below can create the field and
  // store it in its member in one step.
  struct Amt {
    QLineEdit** field;
    const char* name;
    const char* label;
    const char* unit;
    int max;
    const char* hint;
  };
  const Amt amounts[] = {
      {&Edit50, "Edit50", "Czas bezpłatny", "s.", 3, "Czas bezpłatnej rozmowy"},
      {&Edit51, "Edit51", "Prowizja zł", nullptr, 7, "Prowizja w złotych ( netto )"},
      {&Edit52, "Edit52", "Prowizja %", nullptr, 7, "Prowizja w % od kwoty końcowej"},
      {&Jedn, "Jedn", "Cena Impulsu", "zł", 7, nullptr},
      {&Edit54, "Edit54", "Podatek VAT", "%", 7, nullptr},
  };
  // Each amount under its caption with its unit beside it.
  auto* amountGrid = new QGridLayout;
  amountGrid->setVerticalSpacing(2);
  amountGrid->setHorizontalSpacing(4);
  constexpr int kBetweenAmounts = 12;
  int col = 0;
  // Each amount takes three grid columns: field, unit and gap. The fourth one, Jedn, therefore
  // starts at column 9, and after the fifth, col is 15, the column that takes up the spare width.
  for (const Amt& a : amounts) {
    amountGrid->addWidget(Caption(this, nullptr, a.label), 0, col, 1, 2);
    *a.field = Field(this, a.name, a.max, 56, amount, a.hint);
    (*a.field)->installEventFilter(this);
    amountGrid->addWidget(*a.field, 1, col);
    if (a.unit) amountGrid->addWidget(Caption(this, nullptr, a.unit), 1, col + 1);
    // The unit's room, then a gap before the next caption.
    amountGrid->setColumnMinimumWidth(col + 1, 24);
    amountGrid->setColumnMinimumWidth(col + 2, kBetweenAmounts);
    col += 3;
  }
  amountGrid->setColumnStretch(col, 1);
  left->addLayout(amountGrid);
  left->addStretch(1);
  middle->addLayout(left, 1);
  middle->addWidget(GroupBox1, 0, Qt::AlignTop);
  form->addLayout(middle);

  ComboBox1->installEventFilter(this);
  // The activated signal is sent only for the operator's choice, so the Prepare methods can set
  // the index without starting a tariff change.
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
  // This signal also fires when code changes the index. It is connected only now, after the items
  // were added, because adding the first one changes the index while the period rows do not exist
  // yet.
  connect(Rozliczanie, &QComboBox::currentIndexChanged, this, [this] { RozliczanieChange(); });
  Rozliczanie->installEventFilter(this);
}

// ---- ways in ---------------------------------------------------------------------------------

void TRozRozl::PrepareNew() {
  PrepareTableName(Edit1, false);
  std::memset(table_.get(), 0, sizeof *table_);
  // Has to come before ShowTariff, which takes the tariff to show from this list.
  ComboBox1->setCurrentIndex(0);
  // In a zeroed table all day types are equal, so the week check turns whole-week mode on for a
  // new table.
  ShowTariff(true);
  ShowEditorInfo(QString::fromUtf8("Proszę podać nazwę tablicy taryf."));
  Edit1->setFocus();
}

void TRozRozl::PrepareEdit(const QString& NazwaTablicy) {
  PrepareTableName(Edit1, true);
  // A failed load shows its own message and does not keep the window from opening. The name field
  // gets a name only when the load succeeded.
  LoadTariffTable(Ss(NazwaTablicy));
  ComboBox1->setCurrentIndex(0);
  ShowTariff(true);
}

int TRozRozl::NowaTablica() {
  PrepareNew();
  return exec();
}

int TRozRozl::EdycjaTablicy(const QString& NazwaTablicy) {
  PrepareEdit(NazwaTablicy);
  return exec();
}

// ---- table and window ------------------------------------------------------------------------

int TRozRozl::ShownTariff() const {
  const int t = ComboBox1->currentIndex();
  // A list without a selection gives -1. Falling back to 0 keeps the result usable as an array
  // index.
  return t >= 0 && t < kTariffCount ? t : 0;
}

int TRozRozl::ShownDay() const {
  for (int d = 0; d < 8; ++d)
    if (Dzien[static_cast<std::size_t>(d)]->isChecked()) return d;
  return 0;
}

// Reads the fields into the shown tariff. The periods are zeroed first, all day types in
// whole-week mode and otherwise only the shown one, so rows that are not open are left as zeros.
// ShowTariff takes a zero start after the first row as the end of the list.
void TRozRozl::StoreTariff() {
  TTablicaTaryf& tab = *table_;
  const int t = ShownTariff();
  const int d = ShownDay();
  TTaryfa& tar = tab.Taryfy[t];
  const bool week = Tydzien->isChecked();
  tar.CzasBezplatny = 0;
  tar.ProwizjaZl = 0;
  tar.ProwizjaProc = 0;
  for (int day = 0; day < kDayTypeCount; ++day) {
    // Outside whole-week mode the other day types are left alone, since their periods are not in
    // the fields and would be lost.
    if (!week && day != d) continue;
    std::memset(&tar.Okresy[day], 0, sizeof tar.Okresy[day]);
    std::memset(&tab.Taryfy2[t][day], 0, sizeof tab.Taryfy2[t][day]);
  }
  // An algorithm the list has no item for (a foreign file) is kept as it is.
  if (Rozliczanie->currentIndex() >= 0)
    tar.Algorytm = static_cast<std::uint8_t>(Rozliczanie->currentIndex());
  // The field takes at most three characters, so the value fits the 16-bit number.
  tar.CzasBezplatny = static_cast<std::uint16_t>(ReadLeadingInteger(Ss(Edit50->text())));
  tar.ProwizjaZl = Amount(Edit51);
  tar.ProwizjaProc = Amount(Edit52);
  for (int i = 0; i < kRows; ++i) {
    if (!IsOpen(OkresP[static_cast<std::size_t>(i)])) continue;  // no start time
    TOkresTaryfy& o = tar.Okresy[d][i];
    // The conversion for minutes and seconds serves hours and minutes as well, because both count
    // in sixties: "08:30" gives 510, the minute of the day.
    o.PoczatekMin = MMSSToSeconds(Ss(GStart[static_cast<std::size_t>(i)]->text()));
    o.OkresZal = Amount(OkresP[static_cast<std::size_t>(i)]);
    o.CenaOkresu = Amount(CenaOP[static_cast<std::size_t>(i)]);
    o.IleOkresow2 =
        static_cast<std::uint8_t>(ReadLeadingInteger(Ss(IleOkD[static_cast<std::size_t>(i)]->text())));
    o.OkresZal2 = Amount(OkresD[static_cast<std::size_t>(i)]);
    o.CenaOkresu2 = Amount(CenaOD[static_cast<std::size_t>(i)]);
    tab.Taryfy2[t][d][i].OplataIni = Amount(OplatS[static_cast<std::size_t>(i)]);
    tab.Taryfy2[t][d][i].Cena60s = Amount(Oplat6[static_cast<std::size_t>(i)]);
  }
  // The value goes to the tariff's own slot and to the table-wide field, which thus holds the
  // amount of the tariff stored last. ShowTariff reads only the per-tariff slots.
  tab.TablicaJed[t] = tab.Jednostka = Amount(Jedn);
  tab.TablicaVAT[t] = tab.Podatek = Amount(Edit54);
  if (week) {
    for (int day = 0; day < kDayTypeCount; ++day) {
      // The shown day is the source of the copy, and memcpy must not copy a block onto itself.
      if (day == d) continue;
      std::memcpy(&tar.Okresy[day], &tar.Okresy[d], sizeof tar.Okresy[d]);
      std::memcpy(&tab.Taryfy2[t][day], &tab.Taryfy2[t][d], sizeof tab.Taryfy2[t][d]);
    }
  }
  // There is one local tariff for the whole table, not one per tariff. A missing selection, -1, is
  // stored as 0.
  tab.TaryfaLocal = static_cast<std::uint8_t>(std::max(ComboBox2->currentIndex(), 0));
  (void)tab.TaryfaNazwa[t].Set(Ss(Edit2->text()));
  tab.Telezaliczanie[t] = CheckBox1->isChecked() ? 1 : 0;
}

// Fills the fields from the record for the shown tariff and day. With DetectWeek it first decides
// between whole-week and single-day mode from the data; without it the mode stays as the operator
// set it.
void TRozRozl::ShowTariff(bool DetectWeek) {
  const TTablicaTaryf& tab = *table_;
  const int t = ShownTariff();
  const TTaryfa& tar = tab.Taryfy[t];
  filling_ = true;
  if (DetectWeek) {
    // The other day types are compared with the first one, over all periods including the unused
    // ones. The first difference ends both loops.
    bool uniform = true;
    for (int d = 1; d < kDayTypeCount && uniform; ++d)
      for (int p = 0; p < kPeriodCount && uniform; ++p)
        uniform = SamePeriod(tar.Okresy[d][p], tar.Okresy[0][p]) &&
                  tab.Taryfy2[t][d][p].OplataIni == tab.Taryfy2[t][0][p].OplataIni &&
                  tab.Taryfy2[t][d][p].Cena60s == tab.Taryfy2[t][0][p].Cena60s;
    if (uniform) Dzien[0]->setChecked(true);
    if (Tydzien->isChecked() != uniform) {
      Tydzien->setChecked(uniform);
      // setChecked sends no clicked signal, so the switch of mode is done by hand. Passing false
      // matters: storing now would write the old field contents over the record about to be shown.
      // The nested ShowTariff does not detect again, which ends the recursion.
      TydzienClick(false);
    }
  }
  const int d = ShownDay();

  Edit50->clear();
  Edit51->clear();
  Edit52->clear();
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    // The first period always starts at 0, so only the later rows are opened and emptied before
    // the new starts are filled in.
    if (i > 0) {
      SetOpen(GStart[r], true);
      GStart[r]->setText(QString::fromLatin1(TStartTimeEdit::kEmpty));
    }
    for (QLineEdit* f : {OkresP[r], CenaOP[r], OkresD[r], IleOkD[r], CenaOD[r], OplatS[r], Oplat6[r]})
      f->clear();
  }
  // An algorithm beyond the list is shown as no selection. StoreTariff sees the -1 and leaves the
  // stored value unchanged.
  Rozliczanie->setCurrentIndex(tar.Algorytm < Rozliczanie->count() ? tar.Algorytm : -1);
  Edit50->setText(QString::number(tar.CzasBezplatny));
  Edit51->setText(Amount4(tar.ProwizjaZl));
  Edit52->setText(Amount4(tar.ProwizjaProc));
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    const TOkresTaryfy& o = tar.Okresy[d][i];
    // Starts of 0, 480 and 0 mean two periods: the zero in a later row ends the list, and the rows
    // from there on stay empty.
    if (i >= 1 && o.PoczatekMin == 0) break;
    // A start beyond the day (a damaged file) shows as the day's last minute.
    const std::uint16_t start = i == 0 ? 0 : std::min<std::uint16_t>(o.PoczatekMin, kMinutesPerDay - 1);
    GStart[r]->setText(Qs(SecondsToMMSS(start)));
    OkresP[r]->setText(Amount4(o.OkresZal));
    CenaOP[r]->setText(Amount4(o.CenaOkresu));
    IleOkD[r]->setText(QString::number(o.IleOkresow2));
    OkresD[r]->setText(Amount4(o.OkresZal2));
    CenaOD[r]->setText(Amount4(o.CenaOkresu2));
    OplatS[r]->setText(Amount4(tab.Taryfy2[t][d][i].OplataIni));
    Oplat6[r]->setText(Amount4(tab.Taryfy2[t][d][i].Cena60s));
  }
  Jedn->setText(Amount4(tab.TablicaJed[t]));
  Edit54->setText(Amount4(tab.TablicaVAT[t]));
  // A value the list has no item for is shown as no local tariff, and the next StoreTariff then
  // saves it as 0.
  ComboBox2->setCurrentIndex(tab.TaryfaLocal < ComboBox2->count() ? tab.TaryfaLocal : 0);
  Edit2->setText(Qs(tab.TaryfaNazwa[t].Get()));
  CheckBox1->setChecked(tab.Telezaliczanie[t] != 0);
  filling_ = false;
  // Runs after filling_ is cleared and all rows are in place, because it works on the complete set
  // of periods.
  RecomputePeriods();
  RefreshTariffFields();
}

void TRozRozl::TydzienClick(bool operatorClick) {
  if (Tydzien->isChecked()) {
    // The box is already checked when the click arrives, so StoreTariff works in whole-week mode
    // and copies the shown day to the others. With Wednesday shown, its periods replace those of
    // the other day types.
    if (operatorClick) StoreTariff();
    ShowTariff(false);
    for (QRadioButton* r : Dzien) r->setEnabled(false);
  } else {
    // Passing false keeps the box as it was clicked. With equal day types, detection would find a
    // uniform week and check it again at once.
    ShowTariff(false);
    for (QRadioButton* r : Dzien) r->setEnabled(true);
  }
}

// ---- the file --------------------------------------------------------------------------------

bool TRozRozl::SaveTariffTable(const std::string& name) {
  (void)table_->TaryfaHeader.IDPliku.SetRaw(kTariffMagic);
  (void)table_->TaryfaHeader.NazwaPliku.Set(name);
  // The record is written as it lies in memory, so the layout of TTablicaTaryf is the file format.
  // Zero or a negative result counts as a failed save.
  return WriteTableFile(name, kExt, table_.get(), sizeof *table_) > 0;
}

void TRozRozl::LoadTariffTable(const std::string& name) {
  // A file shorter than the record leaves its tail zeroed, which reads as empty tariffs and not as
  // leftovers of an earlier table.
  std::memset(table_.get(), 0, sizeof *table_);
  const std::string file = TableFileName(name, kExt);
  // TableFileName may give no usable name. The message then shows the requested name with the
  // extension, and the load ends as a read error without touching the disk.
  const QString shown = Qs(file.empty() ? name + kExt : file);
  const std::int64_t n = file.empty() ? -1 : ReadTableFile(name, kExt, table_.get(), sizeof *table_);
  if (n < 0) {
    ShowEditorError(Qs(kReadErrorText) + shown);
    return;
  }
  if (!MagicMatches(table_->TaryfaHeader.IDPliku, TableKind::Tariff)) {
    ShowEditorError(Qs(kFormatErrorText) + shown);
    return;
  }
  // Takes the name of the file found, less the four characters of ".TRF". The file name cannot be
  // empty here, since that case has already returned as a read error.
  Edit1->setText(Qs(file.substr(0, file.size() - 4)));
}

void TRozRozl::BitBtn1Click() {
  // Only the shown tariff has to be stored. This comes before the name is checked, so edits reach
  // the record even if the save is refused and the window stays open.
  StoreTariff();
  const auto save = [this](const std::string& name) { return SaveTariffTable(name); };
  if (SaveNamedTable(Edit1, "Proszę podać nazwę tablicy taryf.", save)) accept();
}

void TRozRozl::BitBtn2Click() { reject(); }

// Backspace counts as typed, so the key rules below have to let it through themselves. Tab and
// Enter carry text too, but it is not printable, and Ctrl chords are ruled out by their modifier.
bool TRozRozl::TypedKey(const QKeyEvent& k) {
  if (k.text().isEmpty() || (k.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0) return false;
  const QChar key = k.text().at(0);
  return key == QLatin1Char('\b') || key.isPrint();
}

// True means the key is allowed, the reverse of the KeyPress handlers, whose true drops the key.
// The event filter therefore negates this one.
bool TRozRozl::DigitKeyRule(QChar key) {
  return key == QLatin1Char('\b') || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

// ---- events ----------------------------------------------------------------------------------

bool TRozRozl::eventFilter(QObject* object, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn) {
    if (object == ComboBox1) ComboBox1Enter();
    else if (object == Tydzien) TydzienEnter();
    else if (qobject_cast<QRadioButton*>(object)) DzienEnter();
    else if (const int row = RowOf(object); row >= 0 && object == GStart[static_cast<std::size_t>(row)])
      StartTimeEnter(row);
  } else if (type == QEvent::FocusOut) {
    // The cast is valid because Qt delivers FocusOut as a QFocusEvent, and the reason tells
    // whether the operator really left the field.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A pop-up or another window taking the focus is no leaving of the field.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      if (object == Rozliczanie) {
        RozliczanieChange();
      } else if (const int row = RowOf(object); row >= 0) {
        const auto r = static_cast<std::size_t>(row);
        if (object == GStart[r]) StartTimeExit(row);
        else if (object == IleOkD[r]) CountExit(row);
        else AmountExit(static_cast<QLineEdit*>(object));
      }
    }
  } else if (type == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const QString text = k->text();
    // The rules are for what is typed into a field: Tab, Enter, Delete and the control chords
    // (Ctrl+A, the clipboard) move about and edit as in any field.
    if (TypedKey(*k)) {
      // TypedKey has already refused an empty text, so the first character exists.
      const QChar key = text.at(0);
      // Returning true from the filter swallows the key, and the field never sees it.
      if (object == Edit50) return !DigitKeyRule(key);
      if (object == Jedn || object == Edit54 || object == Edit51 || object == Edit52)
        return AmountKeyPress(static_cast<QLineEdit*>(object), key);
      if (const int row = RowOf(object); row >= 0) {
        if (object == IleOkD[static_cast<std::size_t>(row)]) return CountKeyPress(key);
        if (IsAmountField(object)) return AmountKeyPress(static_cast<QLineEdit*>(object), key);
      }
    }
  }
  // Focus events get here after their handler has run, so the fields still do their own focus
  // work, and so do keys that no rule applies to.
  return QDialog::eventFilter(object, event);
}

}  // namespace orv
