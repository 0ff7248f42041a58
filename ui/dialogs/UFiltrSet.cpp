/*
 * Edits a call filter formula and lets the user try it on a made-up call before accepting it.
 * FormulaEdit loads the text and runs the dialog; the caller then reads the result from Formula,
 * which changes only on OK. For a test, TestCall builds a call record from the controls,
 * EvalFilterRules judges it with the formula as typed, and VerdictText turns the returned code
 * into the text of Label1. The help text lies over the test controls and is switched by one
 * button.
 */
#include "ui/dialogs/UFiltrSet.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "billing/UFilterRules.h"
#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

// The values are the positions of the entries in ComboBox1. Reordering that list without these
// would put the number into the wrong field of the test call.
enum TestField : int { kSubscriber = 0, kDialled = 1, kAccount = 2, kDdi = 3 };

struct Verdict {
  int result;
  const char* text;
};
// Above 0 the call is recorded, -1 refuses it, 0 leaves the decision to the next formula, and -2
// to -6 report errors in the formula. The constructor also measures these texts, so a longer one
// widens the label by itself.
constexpr Verdict kVerdicts[] = {
    {1, "Zarejestrować"},
    {-1, "Nie rejestrować"},
    {0, "Sprawdzić kolejną formułę"},
    {-2, "Błąd : nie zamknięta formuła"},
    {-3, "Błąd : nie określono zasad formuły"},
    {-4, "Błąd : nie zamknięte zasady"},
    {-5, "Błąd : nie podano warunku rejestrować czy nie"},
    {-6, "Błąd : nie podano warunków rejestracji"},
};

// One string for each line of the help, without a line break; HelpText adds it. The text is UTF-8
// and describes the syntax to the user, so a change to the rules of the formulas has to be
// repeated here.
constexpr const char* kHelp[] = {
    "Instrukcja pisania formuł filtrowania :",
    "",
    "Każda formuła zaczyna się znakiem \"{\" i kończy znakiem \"}\". W jednej linii może stać kilka",
    "formuł; sprawdzane są kolejno, aż któraś rozstrzygnie o rejestracji.",
    "Każda formuła ma część zasad ujętą w nawiasy \"(\" i \")\".",
    "Przykład : {(zasady1)formuła1}{(zasady2)formuła2}",
    "",
    "Część zasad musi zawierać znak decyzji oraz kryteria połączone logicznym LUB, a może też",
    "wskazywać numer, który ma być sprawdzany. Formuła może zawierać listę lub zakres numerów.",
    "",
    "Znaki decyzji :",
    "+ dla rejestrowania",
    "- dla nierejestrowania",
    "~ dla przejścia do następnej formuły",
    "",
    "Kryteria :",
    "ALL - wszystko, każda rozmowa spełnia ten warunek",
    "IN - rozmowa musi być przychodząca",
    "OUT - rozmowa musi byc wychodząca",
    "T=0 - w czasie trwania rozmowy wybrano tonowo cyfrę 0",
    "T=1 - w czasie trwania rozmowy wybrano tonowo cyfrę 1",
    "T=2 - w czasie trwania rozmowy wybrano tonowo cyfrę 2",
    "T=3 - w czasie trwania rozmowy wybrano tonowo cyfrę 3",
    "T=4 - w czasie trwania rozmowy wybrano tonowo cyfrę 4",
    "T=5 - w czasie trwania rozmowy wybrano tonowo cyfrę 5",
    "T=6 - w czasie trwania rozmowy wybrano tonowo cyfrę 6",
    "T=7 - w czasie trwania rozmowy wybrano tonowo cyfrę 7",
    "T=8 - w czasie trwania rozmowy wybrano tonowo cyfrę 8",
    "T=9 - w czasie trwania rozmowy wybrano tonowo cyfrę 9",
    "T=* - w czasie trwania rozmowy wybrano tonowo cyfrę *",
    "T=# - w czasie trwania rozmowy wybrano tonowo cyfrę #",
    "",
    "Numer sprawdzany przez formułę :",
    "AB numer abonenta wewnętrznego",
    "WB numer wybrany",
    "KD kod konta",
    "Di numer ddi",
    "Bez takiego wskazania lista numerów formuły nie jest sprawdzana.",
    "",
    "Zakres numerów :",
    "100,101,[200..299] oznacza numery 100, 101 oraz od 200 do 299.",
    "",
    "Przykłady :",
    "{(+,ALL)} - zachowaj wszystkie nagrania",
    "{(-,ALL)} - nie rejestruj wszystkich nagrań",
    "{(+,IN)} - zarejestrować przychodzące",
    "{(-,IN)} - nie rejestrować przychodzących",
    "{(+,IN,T=#)} - zarejestrować przychodzące lub z wybranym tonowo #",
    "{(+,ALL,AB)100,101,102} - zarejestrować dla numerów wewnętrznych 100,101,102",
    "{(-,ALL,AB)100,101,102} - nie rejestrować dla numerów wewnętrznych 100,101,102",
    "{(+,IN,AB)100,101,102} - zarejestrować przychodzące dla numerów wewnętrznych 100,101,102",
    "{(+,IN,OUT,AB)103,104} - zarejestrować przychodzące i wychodzące dla numerów wewnętrznych 103,104",
    "{(+,ALL,AB)[100..109]} - zarejestrować dla numerów od 100 do 109",
    "",
    "Aby zachować tylko wybrane nagrania :",
    "{(+,ALL,AB)[100..109]}{(-,ALL)} - zarejestrować dla numerów od 100 do 109, pozostałych nie rejestrować",
};

// The width is set after the caption, and captions put in later do not pass through here.
QPushButton* Button(QWidget* parent, const char* name, const char* text, int designWidth) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  SetButtonWidth(b, designWidth);
  return b;
}

}  // namespace

QString TFiltrSet::VerdictText(int result) {
  for (const auto& v : kVerdicts)
    if (v.result == result) return QString::fromUtf8(v.text);
  // A code without a row gives an empty text, which Button1Click takes as nothing to show.
  return {};
}

QString TFiltrSet::HelpText() {
  QString t;
  for (const char* line : kHelp) t += QString::fromUtf8(line) + QLatin1Char('\n');
  return t;
}

// The dialog is built once and may be used for several FormulaEdit calls; the formula is not set
// here but there.
TFiltrSet::TFiltrSet(QWidget* parent) : QDialog(parent, Qt::Tool), ShowModal([](TFiltrSet& d) { return d.exec(); }) {
  setObjectName(QStringLiteral("FiltrSet"));
  setWindowTitle(QStringLiteral("Tester formuł filtrowania"));
  auto* form = new QVBoxLayout(this);
  UseFormSpacing(form, 8, 6);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // QLineEdit applies this limit to text set by FormulaEdit as well as to typed text.
  Edit1->setMaxLength(255);
  form->addWidget(Edit1);

  // The test area; the help text covers it while shown.
  auto* area = new QGridLayout;
  area->setContentsMargins(0, 0, 0, 0);
  form->addLayout(area);
  auto* test = new QGridLayout;
  test->setContentsMargins(0, 0, 0, 0);
  // The test controls and Memo1 share this one cell, so the help covers them without moving
  // anything.
  area->addLayout(test, 0, 0);
  Button1 = Button(this, "Button1", "Test formuły", 110);
  test->addWidget(Button1, 0, 0);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  // Room for the longest verdict: the dialog does not change its size while it is open.
  int widest = 0;
  // Measured after the bold font has been set, since bold text is wider; with the normal font the
  // longest verdict could be cut off.
  for (const auto& v : kVerdicts)
    widest = std::max(widest, Label1->fontMetrics().horizontalAdvance(QString::fromUtf8(v.text)));
  Label1->setMinimumWidth(widest);
  test->addWidget(Label1, 0, 1, 1, 3);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // In the order of TestField, whose values TestCall compares with the current index.
  ComboBox1->addItems({QStringLiteral("Numer abonenta"), QStringLiteral("Numer wybrany"),
                       QStringLiteral("Numer konta"), QStringLiteral("Numer ddi")});
  test->addWidget(ComboBox1, 1, 0);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  SetFieldWidth(Edit2, 170);
  test->addWidget(Edit2, 1, 1);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  // The second entry, index 1, is the incoming call that TestCall asks for.
  ComboBox2->addItems({QStringLiteral("Wychodząca"), QStringLiteral("Przychodząca")});
  test->addWidget(ComboBox2, 1, 2);
  test->addWidget(new QLabel(QStringLiteral("Odbiornik DTMF-u"), this), 2, 0);
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  SetFieldWidth(Edit3, 170);
  test->addWidget(Edit3, 2, 1);
  test->setColumnStretch(3, 1);
  test->setRowStretch(3, 1);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(HelpText());
  // With its size hint ignored, the long help text cannot push the dialog larger than the test
  // area needs.
  Memo1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // Hidden explicitly, since a child not hidden would appear together with the dialog. It also
  // makes the first click on the help button open the help.
  Memo1->hide();
  area->addWidget(Memo1, 0, 0);

  Button4 = Button(this, "Button4", "Zamknij pomoc", 110);  // room for both captions
  // The button was made with the longer caption, so its width does not have to change when
  // Button4Click swaps the two.
  Button4->setText(QStringLiteral("Pomoc"));
  Button2 = Button(this, "Button2", "OK", 85);
  Button3 = Button(this, "Button3", "Anuluj", 85);
  // Enter in one of the input fields accepts the formula; it does not run the test.
  Button2->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button4);
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  form->addLayout(buttons);
  FixFormSize(this, QSize(600, 176));

  connect(Button1, &QPushButton::clicked, this, &TFiltrSet::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFiltrSet::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFiltrSet::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TFiltrSet::Button4Click);
}

int TFiltrSet::FormulaEdit(const QString& formula) {
  // Set before the dialog opens, so that after "Anuluj" or Escape Formula still holds the text
  // passed in, and not that of an earlier call.
  Formula = formula;
  Edit1->setText(formula);
  // ShowModal can be replaced to work the controls without a user; if it is empty, the dialog runs
  // by exec.
  return ShowModal ? ShowModal(*this) : exec();
}

// Fills in the direction and one number, the one chosen in ComboBox1. The other number fields stay
// zero, so a formula that checks one of them sees no number there.
TRozRecEx TFiltrSet::TestCall() const {
  TRozRecEx call;
  // The record starts with undefined content, and the rules may look at fields that are not set
  // below.
  std::memset(&call, 0, sizeof call);
  // Anything but index 1 counts as outgoing, including -1 when nothing is selected.
  call.TypRozmowy = ComboBox2->currentIndex() == 1 ? kTypIncoming : kTypOutgoing;
  const std::string number = Ss(Edit2->text());
  switch (ComboBox1->currentIndex()) {
    case kDialled:
      // Dialled numbers are stored packed while special_pack_dtmf is on.
      if (SpecialPackDtmf()) (void)call.NumerWybrany.SetRaw(NumberToBCD(ToAnsi(number)));
      else (void)call.NumerWybrany.Set(number);
      break;
    case kAccount: (void)call.KodKonta.Set(number); break;
    case kDdi: (void)call.NumerDDI_MSN.Set(number); break;
    // Takes kSubscriber and also an index of -1, so the typed number always ends up in some field.
    default: (void)call.NumerAbonenta.Set(number); break;
  }
  return call;
}

// Judges the text now in Edit1 and not Formula, so changes can be tried before they are accepted.
// The tone digits from Edit3 are passed beside the record, not in it.
void TFiltrSet::Button1Click() {
  const TRozRecEx call = TestCall();
  const QString verdict = VerdictText(EvalFilterRules(Ss(Edit1->text()), call, Ss(Edit3->text())));
  // For a code without a text the label keeps the verdict of the test before.
  if (!verdict.isEmpty()) Label1->setText(verdict);
}

void TFiltrSet::Button2Click() {
  // Must come before done, which ends the modal loop; the caller reads Formula as soon as
  // FormulaEdit returns.
  Formula = Edit1->text();
  done(1);
}

// Leaves Formula as FormulaEdit set it, whatever has been typed since.
void TFiltrSet::Button3Click() { done(2); }

void TFiltrSet::Button4Click() {
  // The help's own state serves as the switch, so no separate flag can get out of step with it.
  const bool show = Memo1->isHidden();
  Memo1->setVisible(show);
  // Being in the same cell does not decide which widget is in front; raising puts the help above
  // the test controls.
  if (show) Memo1->raise();
  Button4->setText(show ? QStringLiteral("Zamknij pomoc") : QStringLiteral("Pomoc"));
}

}  // namespace orv
