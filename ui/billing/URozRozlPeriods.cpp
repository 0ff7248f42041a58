// The tariff editor's period grid: 8 rows of start time, end time and the period's charging
// fields, the rules for typing start times and amounts, the check of a start time against its
// neighbours, the end times and gap closing that follow from the start times, and which fields
// each charging algorithm opens.
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <iterator>

#include "core/UConvert.h"
#include "ui/billing/UBillingNames.h"
#include "ui/billing/URozRozl.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

// ASCII digits only, where QChar::isDigit also takes digits of other scripts: start times are
// compared as strings, and that gives time order only for '0' to '9'.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The wholly blank mask marks a row that has no period.
const QString& EmptyStart() {
  static const QString s = QString::fromLatin1(TStartTimeEdit::kEmpty);
  return s;
}

// A half-typed "1 :  " counts as a start too; StartTimeExit fills such blanks with zeros before it
// recomputes the rows.
bool HasStart(const QLineEdit* e) { return e->text() != EmptyStart(); }

// The editable places of "HH:MM".
bool Editable(int p) { return p == 0 || p == 1 || p == 3 || p == 4; }

}  // namespace

// ---- the masked start-time field ---------------------------------------------------------------

TStartTimeEdit::TStartTimeEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(5);
  setText(QString::fromLatin1(kEmpty));
  // A paste from the menu or a drop would change the text without passing keyPressEvent and could
  // break the five places.
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragEnabled(false);
  setAcceptDrops(false);
}

void TStartTimeEdit::keyPressEvent(QKeyEvent* event) {
  QString t = text();
  // A text of any other length is taken as blank, so indexing by place stays within the five
  // characters.
  if (t.size() != 5) t = QString::fromLatin1(kEmpty);
  // Over a selection a typed digit replaces only its first place: 1 typed over a fully selected
  // "08:00" gives "18:00".
  int p = hasSelectedText() ? selectionStart() : cursorPosition();
  const int key = event->key();
  // Moving the caret is the field's own business; everything that would change the text is
  // done here, so the text always keeps its five places.
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
      key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Delete) {
    if (isReadOnly()) return;
    // Places are blanked, not removed: "12:34" with places 1 to 3 selected becomes "1 : 4".
    // Neither keyRule nor typed is called, so the neighbour check waits until the field is left.
    const int from = p, to = hasSelectedText() ? selectionEnd() : p + 1;
    for (int i = from; i < to && i < 5; ++i)
      if (Editable(i)) t[i] = QLatin1Char(' ');
    setText(t);
    setCursorPosition(from);
    return;
  }
  const QString s = event->text();
  // A lone Shift, a function key and any typing into a read-only field end here, accepted so that
  // the parent does not get them.
  if (s.isEmpty() || isReadOnly()) {
    event->accept();
    return;
  }
  const QChar ch = s.at(0);
  if (ch == QLatin1Char('\b')) {
    // Where the rule lets it through (at the colon and at the end), the mask takes back the
    // place before the caret.
    if (keyRule && keyRule(ch, p)) return;
    int q = p - 1;
    // StartTimeKeyPress refuses Backspace at caret 3, so stepping over the colon matters only
    // under a rule that lets it through there, or with no rule set.
    if (q == 2) q = 1;
    if (q >= 0) {
      t[q] = QLatin1Char(' ');
      setText(t);
      setCursorPosition(q);
    }
    return;
  }
  // At the colon the key goes to the next place, under that place's rule.
  if (p == 2) p = 3;
  if (p >= 5) return;
  // Drops the selection and fixes the caret before the rule runs, since the rule may rewrite the
  // text itself.
  setCursorPosition(p);
  if (keyRule && keyRule(ch, p)) return;
  if (!IsDigit(ch)) return;
  t = text();  // the rule may have changed it
  t[p] = ch;
  int next = p + 1;
  if (next == 2) next = 3;
  // setText moves the caret to the end, so the caret is set after it, and typed comes last because
  // StartTimeChange reads the caret.
  setText(t);
  setCursorPosition(next);
  if (typed) typed();
}

// ---- building the rows -----------------------------------------------------------------------

void TRozRozl::BuildPeriodRows(QVBoxLayout* form) {
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  form->addWidget(GroupBox2, 1);
  // Columns: the row's mark, start, end, then each charging field with its unit beside it.
  auto* grid = new QGridLayout(GroupBox2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(6);
  constexpr int kFirstField = 3;
  struct Head {
    const char* text;
    const char* unit;
  };
  const Head heads[] = {{"Od godziny", nullptr},  {"Do godziny", nullptr}, {"Okres zal.", "s."},
                        {"Cena za o.", "zł"},     {"Okres zal.2", "s."},   {"Ile Okr.", nullptr},
                        {"Cena za o.2", "zł"},    {"Opłata ini.", "zł"},   {"Cena 60 s.", "zł"}};
  for (std::size_t k = 0; k < std::size(heads); ++k) {
    const Head& h = heads[k];
    auto* l = new QLabel(QString::fromUtf8(h.text), GroupBox2);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Two lines of heading, as the design draws them.
    l->setMinimumHeight(2 * l->fontMetrics().lineSpacing() + 2);
    // From the third heading on, each spans a field and its unit: "Cena za o." has k = 3 and
    // starts at column 3 + 2 * 1 = 5. The order of heads has to match the k passed to field()
    // below.
    const int column = k < 2 ? 1 + static_cast<int>(k) : kFirstField + 2 * static_cast<int>(k - 2);
    grid->addWidget(l, 0, column, 1, k < 2 ? 1 : 2);
    if (h.unit) {
      auto* u = new QLabel(QString::fromUtf8(h.unit), GroupBox2);
      // Grid row 1 is the first period's row; the rows below it show no unit.
      grid->addWidget(u, 1, column + 1);
    }
  }
  const QString amount = QStringLiteral("60,0000");
  auto field = [this, grid](const char* prefix, int i, int k, int width, int maxLength, const QString& widest,
                            const char* hint) {
    auto* e = new QLineEdit(GroupBox2);
    e->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
    e->setMaxLength(maxLength);
    SetFieldWidth(e, width, widest);
    e->setToolTip(QString::fromUtf8(hint));
    e->installEventFilter(this);
    grid->addWidget(e, i + 1, kFirstField + 2 * k);
    return e;
  };
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    auto* mark = new QLabel(QStringLiteral("%1).").arg(i + 1), GroupBox2);
    grid->addWidget(mark, i + 1, 0);

    auto* g = new TStartTimeEdit(GroupBox2);
    g->setObjectName(QStringLiteral("G%1").arg(i));
    SetFieldWidth(g, 40, QStringLiteral("00:00"));
    grid->addWidget(g, i + 1, 1);
    g->setToolTip(QString::fromUtf8(
        i == 0 ? "Tej godziny nie można zmienić ( doba rozpoczyna się od godziny 00:00 )"
               : "Godzina obowiązywania nowego okresu zaliczania"));
    g->keyRule = [this, i](QChar key, int caret) { return StartTimeKeyPress(i, key, caret); };
    g->typed = [this, i] { StartTimeChange(i); };
    g->installEventFilter(this);
    GStart[r] = g;

    auto* stop = new QLineEdit(GroupBox2);
    stop->setObjectName(QStringLiteral("GStop%1").arg(i));
    stop->setReadOnly(true);
    stop->setFrame(false);
    // End times are derived by RecomputePeriods, so Tab passes them by.
    stop->setFocusPolicy(Qt::NoFocus);
    stop->setToolTip(QString::fromUtf8("Godzina końca obowiązywania okresu rozliczeniowego"));
    SetFieldWidth(stop, 40, QStringLiteral("23:59"));
    grid->addWidget(stop, i + 1, 2);
    QPalette sp = stop->palette();
    sp.setColor(QPalette::Base, sp.color(QPalette::Button));
    stop->setPalette(sp);
    GStop[r] = stop;

    OkresP[r] = field("OkresP", i, 0, 49, 7, amount, "Podstawowy okres zaliczania");
    CenaOP[r] = field("CenaOP", i, 1, 49, 7, amount, "Cena jednego okresu zaliczania ( netto )");
    OkresD[r] = field("OkresD", i, 2, 49, 7, amount, "Dodatkowy okres zaliczania");
    IleOkD[r] = field("IleOkD", i, 3, 33, 2, QStringLiteral("99"),
                      "Przez ile pierwszych okresów zaliczania obowiązuje okres dodatkowy");
    // Has to come before the connection below: CountChange walks all 8 rows, and the later rows'
    // fields are still null at this point.
    IleOkD[r]->setText(QStringLiteral("0"));
    // textChanged is sent for setText as well, so filling_ mutes it while RecomputePeriods moves
    // rows; otherwise fields would open and close by half-moved rows.
    connect(IleOkD[r], &QLineEdit::textChanged, this, [this] {
      if (!filling_) CountChange();
    });
    CenaOD[r] = field("CenaOD", i, 4, 49, 7, amount, "Cena jednego dodatkowego okresu zaliczania ( netto )");
    OplatS[r] = field("OplatS", i, 5, 49, 7, amount, "Opłata za zainicjowanie połączenia ( netto )");
    Oplat6[r] = field("Oplat6", i, 6, 49, 7, amount, "Cena za 60 sekund rozmowy ( netto )");
  }
  // The unit columns keep their room on every row, the last column takes what is left.
  for (int k = 0; k < 7; ++k) grid->setColumnMinimumWidth(kFirstField + 2 * k + 1, 20);
  grid->setColumnStretch(kFirstField + 14, 1);
  grid->setRowStretch(kRows + 1, 1);
  GStart[0]->setText(QStringLiteral("00:00"));
  // Read-only, not disabled, so row 0 still takes the focus.
  GStart[0]->setReadOnly(true);
  // Row 1 stays open as the place for the first added period; StartTimeExit opens each further row
  // once the one before it holds a valid time.
  for (int i = 2; i < kRows; ++i) SetOpen(GStart[static_cast<std::size_t>(i)], false);
  GStop[0]->setText(QStringLiteral("23:59"));
}

// Enabling and colour are set apart: buttonFace gives a field that takes input but looks closed.
void TRozRozl::SetOpen(QLineEdit* field, bool open, bool buttonFace) {
  field->setEnabled(open);
  QPalette p = field->palette();
  // The colours come from the application's palette, because the field's own Base was overwritten
  // by earlier calls.
  const QColor c = (open && !buttonFace) ? QPalette().color(QPalette::Base)
                                         : QPalette().color(QPalette::Button);
  p.setColor(QPalette::Active, QPalette::Base, c);
  p.setColor(QPalette::Inactive, QPalette::Base, c);
  p.setColor(QPalette::Disabled, QPalette::Base, c);
  field->setPalette(p);
}

// End-time fields are not looked up, so they give -1 like any foreign object.
int TRozRozl::RowOf(const QObject* field) const {
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    if (field == GStart[r] || field == OkresP[r] || field == CenaOP[r] || field == OkresD[r] ||
        field == IleOkD[r] || field == CenaOD[r] || field == OplatS[r] || field == Oplat6[r])
      return i;
  }
  return -1;
}

// Start times and counts belong to a row too but have their own key rules, so they are left out.
bool TRozRozl::IsAmountField(const QObject* o) const {
  const int i = RowOf(o);
  if (i < 0) return false;
  const auto r = static_cast<std::size_t>(i);
  return o == OkresP[r] || o == CenaOP[r] || o == OkresD[r] || o == CenaOD[r] || o == OplatS[r] ||
         o == Oplat6[r];
}

// ---- start times -----------------------------------------------------------------------------

void TRozRozl::StartTimeEnter(int row) { BuforStart = GStart[static_cast<std::size_t>(row)]->text(); }

bool TRozRozl::StartTimeKeyPress(int row, QChar key, int caret) {
  TStartTimeEdit* g = GStart[static_cast<std::size_t>(row)];
  switch (caret) {
    case 0:
      if (key == QLatin1Char('0') || key == QLatin1Char('1')) return false;
      if (key == QLatin1Char('2')) {
        QString t = g->text();
        // A 2 over "19:30" would make 29 hours, so the 9 is blanked first and the field ends as "2
        // :30"; over "13:30" the 3 stays and gives "23:30". A blank sorts below '3' and is left
        // alone.
        if (t.size() == 5 && t.at(1) > QLatin1Char('3')) {
          t[1] = QLatin1Char(' ');
          g->setText(t);
          g->setCursorPosition(0);
        }
        return false;
      }
      return true;
    case 1: {
      const QString t = g->text();
      if (t.size() == 5 && t.at(0) == QLatin1Char('2'))
        return !(key >= QLatin1Char('0') && key <= QLatin1Char('3'));
      return !IsDigit(key);
    }
    case 3: return !(key >= QLatin1Char('0') && key <= QLatin1Char('5'));
    case 4: return !IsDigit(key);
    default: return false;  // the colon and the end: the mask alone decides
  }
}

// The caret reaches 5 only when the last minute digit is typed, so a full time is checked without
// waiting for the focus to leave. Leaving the field may then run StartTimeExit again on the
// corrected text.
void TRozRozl::StartTimeChange(int row) {
  if (GStart[static_cast<std::size_t>(row)]->cursorPosition() == 5) StartTimeExit(row);
}

// Expects StartTimeEnter to have run for this row, since BuforStart is what a refused time falls
// back to.
void TRozRozl::StartTimeExit(int row) {
  const auto r = static_cast<std::size_t>(row);
  TStartTimeEdit* g = GStart[r];
  QString text = g->text();
  if (text != EmptyStart()) {
    // "1 :3 " becomes "10:30"; the comparison below needs five filled characters.
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    g->setText(text);
    if (row > 0) {
      const QString prev = GStart[r - 1]->text();
      const bool hasNext = row < kRows - 1 && HasStart(GStart[r + 1]);
      const QString next = hasNext ? GStart[r + 1]->text() : QString();
      // Zero-padded "HH:MM" strings sort in time order. Both bounds are strict, so a time equal to
      // a neighbour's is refused as well.
      const bool valid = text > prev && (!hasNext || text < next);
      if (valid) {
        if (row < kRows - 1) SetOpen(GStart[r + 1], true);
      } else {
        QString msg = QString::fromUtf8("Błąd : Godzina na tym polu musi być większa od godziny ") + prev;
        if (hasNext) msg += QStringLiteral("\n\r     i mniejsza od godziny ") + next;
        ShowEditorError(msg);
        g->setText(BuforStart);
      }
    }
  }
  // Runs for a blank field too: clearing a start is how a period is removed. The fields are
  // refreshed last, as rows may have moved.
  RecomputePeriods();
  RefreshTariffFields();
}

void TRozRozl::ClearRowFields(int row) {
  const auto r = static_cast<std::size_t>(row);
  GStart[r]->setText(EmptyStart());
  for (QLineEdit* f : {OkresP[r], CenaOP[r], OkresD[r], IleOkD[r], CenaOD[r], OplatS[r], Oplat6[r]})
    f->clear();
}

// Needs from >= 1. The end time is not copied, because RecomputePeriods clears and rebuilds that
// column.
void TRozRozl::MoveRowUp(int from) {
  const auto s = static_cast<std::size_t>(from), d = s - 1;
  GStart[d]->setText(GStart[s]->text());
  OkresP[d]->setText(OkresP[s]->text());
  CenaOP[d]->setText(CenaOP[s]->text());
  OkresD[d]->setText(OkresD[s]->text());
  IleOkD[d]->setText(IleOkD[s]->text());
  CenaOD[d]->setText(CenaOD[s]->text());
  OplatS[d]->setText(OplatS[s]->text());
  Oplat6[d]->setText(Oplat6[s]->text());
}

void TRozRozl::RecomputePeriods() {
  // The old value is put back at the end, so a caller that is itself filling the fields stays
  // muted.
  const bool wasFilling = filling_;
  filling_ = true;
  for (QLineEdit* e : GStop) e->clear();
  // Gap closing: a period whose start was cleared is taken out, and the periods after it move up
  // whole, their prices with them.
  for (int j = 1; j <= kRows - 2; ++j) {
    if (!HasStart(GStart[static_cast<std::size_t>(j)]) &&
        HasStart(GStart[static_cast<std::size_t>(j + 1)])) {
      // Goes upwards so that each row is read before it is overwritten; row 7 has nothing below it
      // and is emptied afterwards.
      for (int k = j + 1; k < kRows; ++k) MoveRowUp(k);
      ClearRowFields(kRows - 1);
    }
  }
  for (int j = 0; j < kRows - 1; ++j) {
    const QString next = GStart[static_cast<std::size_t>(j + 1)]->text();
    // The first row without a successor runs to the end of the day; the rows after it keep the end
    // times cleared above.
    if (next == EmptyStart()) {
      GStop[static_cast<std::size_t>(j)]->setText(QStringLiteral("23:59"));
      break;
    }
    // Hours and minutes convert just like minutes and seconds: "08:00" gives 480, and 479 is
    // written back as "07:59".
    const int minute = MMSSToSeconds(Ss(next));
    GStop[static_cast<std::size_t>(j)]->setText(
        Qs(SecondsToMMSS(static_cast<std::uint16_t>(minute > 0 ? minute - 1 : 0))));
  }
  // The loop above looks one row ahead and stops at row 6, so a full grid needs its last end time
  // set here.
  if (HasStart(GStart[kRows - 1])) GStop[kRows - 1]->setText(QStringLiteral("23:59"));
  // Only closes starts whose predecessor is blank; with row 4 blank, row 5 closes while row 4
  // stays as it was.
  for (int j = kRows - 1; j >= 2; --j)
    if (!HasStart(GStart[static_cast<std::size_t>(j - 1)])) SetOpen(GStart[static_cast<std::size_t>(j)], false);
  filling_ = wasFilling;
}

void TRozRozl::RefreshTariffFields() {
  // An algorithm without an item (a foreign file) prices the initial fee only, as "Typ 4" does.
  int alg = Rozliczanie->currentIndex();
  if (alg < 0 || alg > 5) alg = 3;
  SetOpen(Jedn, alg == 0 || alg == 2);
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    if (!HasStart(GStart[r])) {
      for (QLineEdit* f : {OkresP[r], CenaOP[r], IleOkD[r], OkresD[r], CenaOD[r], OplatS[r], Oplat6[r]})
        SetOpen(f, false);
      continue;
    }
    // The same narrowing as in CountExit, so the fields open by the number that is shown after
    // leaving; a blank count reads as 0.
    const bool count = static_cast<std::uint8_t>(ReadLeadingInteger(Ss(IleOkD[r]->text()))) != 0;
    // From index 3 on OkresP stays enabled but takes the closed colour.
    SetOpen(OkresP[r], true, alg >= 3);
    SetOpen(CenaOP[r], alg == 1);
    SetOpen(IleOkD[r], alg == 1 || alg == 5);
    SetOpen(OkresD[r], (alg == 1 || alg == 5) && count);
    SetOpen(CenaOD[r], (alg == 1 || alg == 5) && count);
    SetOpen(OplatS[r], true);
    SetOpen(Oplat6[r], alg == 4 || alg == 5);
  }
}

// ---- amounts and counts ----------------------------------------------------------------------

bool TRozRozl::AmountKeyPress(QLineEdit* field, QChar key) {
  // A typed key replaces the selection: the rules look at the text without it, with the caret
  // where the selection began.
  QString text = field->text();
  int caret = field->cursorPosition();
  if (field->hasSelectedText()) {
    caret = field->selectionStart();
    text.remove(caret, field->selectedText().size());
  }
  if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
    if (text.contains(QLatin1Char(','))) return true;
    // The point is replaced by inserting the comma here, which also overwrites a selection;
    // returning true then drops the point itself.
    if (key == QLatin1Char('.')) {
      // Shown as the decimal comma.
      field->insert(QStringLiteral(","));
      return true;
    }
    return false;
  }
  // Signs pass at any place; AmountExit reads only the leading number, so "-1+2" ends as
  // "-1,0000".
  if (key == QLatin1Char('\b') || key == QLatin1Char('+') || key == QLatin1Char('-')) return false;
  if (IsDigit(key)) {
    // For "12,5678" with the caret at the end q is 3, and 7 > 6 refuses another digit; "12,567"
    // has 6 characters and still takes one.
    const int q = static_cast<int>(text.indexOf(QLatin1Char(','))) + 1;  // 1-based, 0: none
    return q > 0 && caret > q && text.size() > q + 3;
  }
  return true;
}

// The reader wants a decimal point while the field shows a comma, hence the swap. "12,5" comes
// back as "12,5000" and an empty field as "0,0000".
void TRozRozl::AmountExit(QLineEdit* field) {
  std::string s = Ss(field->text());
  for (char& c : s)
    if (c == ',') c = '.';
  field->setText(Qs(FormatAmount4(ReadLeadingDecimal(s))));
}

// An empty count comes back as "0", and a text that changes here refreshes the open fields through
// textChanged.
void TRozRozl::CountExit(int row) {
  QLineEdit* e = IleOkD[static_cast<std::size_t>(row)];
  const auto v = static_cast<std::uint8_t>(ReadLeadingInteger(Ss(e->text())));
  e->setText(QString::number(v));
}

}  // namespace orv
