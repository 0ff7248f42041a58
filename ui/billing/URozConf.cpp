/*
 * Shows one billing profile as a tree of 16 plans, 16 operators and two options, and edits a value
 * in place over its row. TRozConfModel keeps the rows and their texts, while the values stay in
 * the profile and are read through ValueText. A double-click opens the editor that kEditors names;
 * when the focus moves elsewhere, StoreEditorValue writes the value to the profile and refreshes
 * the tree. Prepare must choose the profile before the window is shown, because the show event
 * builds and fills the tree. ShowBillingConfig wraps the whole run and returns TablesChanged().
 */
#include "ui/billing/URozConf.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "billing/UBillingStore.h"
#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/UNetUsers.h"
#include "server/UChannelOperations.h"
#include "ui/billing/UBillingNames.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

constexpr int kPlanRows = 26;
constexpr int kOperatorRows = 10;
// Label columns are measured in characters, which lines the values up because the tree uses a
// fixed-pitch font.
constexpr int kPlanLabelWidth = 38;
constexpr int kOperatorLabelWidth = 31;
constexpr int kChangeLabelWidth = 18;
constexpr int kOptionLabelWidth = 29;
// The result of Anuluj. It differs from QDialog's Accepted (1) and from Rejected (0), which Escape
// gives.
constexpr int kModalAbort = 3;

// A label padded with blanks to its column, then ": ".
QString Padded(const char* label, int width) {
  // The width is counted after decoding, so a Polish letter takes one place although it is two
  // bytes in UTF-8. "Nazwa planu" has 11 characters, gets 27 blanks for a width of 38, and its
  // value starts after 40.
  QString s = QString::fromUtf8(label);
  if (s.size() < width) s += QString(width - s.size(), QLatin1Char(' '));
  return s + QStringLiteral(": ");
}

// Entry 0 gives "A" and entry 15 gives "P".
QString Letter(int i) { return QString(QChar(QLatin1Char('A').unicode() + i)); }

// The plan rows below "Plan L" (the change headings are added apart).
struct PlanRow {
  const char* label;
  // The third index into NodeInfo and the case number in ValueText. The tables below are in
  // display order, so these numbers don't run in sequence.
  std::uint8_t option;
};
constexpr PlanRow kPlanValueRows[] = {
    {"Nazwa planu", 0},          {"Tablica prefiksów", 1},     {"Tablica taryf", 2},
    {"Tablica świąt", 3},        {"Tablica CLIP", 4},          {"Korekta prefiksów 1", 14},
    {"Korekta prefiksów 2", 15}, {"Korekta prefiksów 3", 16},  {"Korekta prefiksów 4", 17},
    {"Korekta prefiksów 5", 18}, {"Korekta prefiksów 6", 19},  {"Korekta prefiksów 7", 20},
    {"Korekta prefiksów 8", 21}, {"Prefiks lokalny", 5},       {"Wycinanie prefiksu lokalnego", 6},
    {"Wstaw cyfry dla lokalnego prefiksu", 7},
    {"Wstaw cyfry dla pozostałych prefiksów", 8},
    {"Wstaw cyfry dla CLIP-u", 9}};
constexpr PlanRow kOperatorValueRows[] = {
    {"Nazwa operatora", 0},   {"Tryb rozliczania dla operatora", 8},
    {"Plan taryfikacji dla operatora", 1}, {"Prefiks wyjściowy", 2},
    {"Wycinanie prefiksu wyjściowego", 3}, {"Prefiks operatora", 4},
    {"Wycinanie prefiksu operatora", 5},   {"Prefiks lokalny", 6},
    {"Wycinanie prefiksu lokalnego", 7}};

// The in-place editor of a value row.
enum class EditorKind { Text, Digits, List, Switch, Date };
// Describes the editor for one area (0 for plans, 1 for operators) and option. The name becomes
// the widget's object name, by which StoreEditorValue later picks the setter, so a rename has to
// be made in both places. offset is in pixels from the left of the row, and a width of 0 means the
// widget's natural width. maxLength applies to the Text and Digits kinds.
struct EditorRow {
  std::uint8_t area, option;
  EditorKind kind;
  const char* name;
  int offset;
  int width;
  int maxLength;
};
// Covers options 0 to 21 of a plan and 0 to 8 of an operator, which are all the options the tree
// is built with. A new option needs a line here and a case in ValueText, TreeView1DblClick and
// StoreEditorValue.
constexpr EditorRow kEditors[] = {
    {0, 0, EditorKind::Text, "PlanN", 280, 177, 64},
    {0, 1, EditorKind::List, "PrefT", 280, 177, 0},
    {0, 2, EditorKind::List, "TaryT", 280, 177, 0},
    {0, 3, EditorKind::List, "SwiaT", 280, 177, 0},
    {0, 4, EditorKind::List, "ClipT", 280, 177, 0},
    {0, 5, EditorKind::Digits, "LocP", 280, 49, 6},
    {0, 6, EditorKind::Switch, "LocD", 280, 0, 0},
    {0, 7, EditorKind::Digits, "InsL", 280, 49, 6},
    {0, 8, EditorKind::Digits, "InsP", 280, 49, 6},
    {0, 9, EditorKind::Digits, "InsC", 280, 49, 6},
    {0, 10, EditorKind::Date, "DZm1", 140, 0, 0},
    {0, 11, EditorKind::List, "PZm1", 140, 73, 0},
    {0, 12, EditorKind::Date, "DZm2", 140, 0, 0},
    {0, 13, EditorKind::List, "PZm2", 140, 73, 0},
    {0, 14, EditorKind::Text, "KPr1", 280, 177, 33},
    {0, 15, EditorKind::Text, "KPr2", 280, 177, 33},
    {0, 16, EditorKind::Text, "KPr3", 280, 177, 33},
    {0, 17, EditorKind::Text, "KPr4", 280, 177, 33},
    {0, 18, EditorKind::Text, "KPr5", 280, 177, 33},
    {0, 19, EditorKind::Text, "KPr6", 280, 177, 33},
    {0, 20, EditorKind::Text, "KPr7", 280, 177, 33},
    {0, 21, EditorKind::Text, "KPr8", 280, 177, 33},
    {1, 0, EditorKind::Text, "OperN", 230, 177, 64},
    {1, 1, EditorKind::List, "OperP", 230, 73, 0},
    {1, 2, EditorKind::Text, "MmP", 230, 49, 6},
    {1, 3, EditorKind::Switch, "MmD", 230, 0, 0},
    {1, 4, EditorKind::Text, "OpP", 230, 129, 16},
    {1, 5, EditorKind::Switch, "OpD", 230, 0, 0},
    {1, 6, EditorKind::Text, "LoP", 230, 49, 6},
    {1, 7, EditorKind::Switch, "LoD", 230, 0, 0},
    {1, 8, EditorKind::List, "Mode", 230, 169, 0},
};

const EditorRow* EditorFor(std::uint8_t area, std::uint8_t option) {
  for (const EditorRow& e : kEditors)
    if (e.area == area && e.option == option) return &e;
  return nullptr;
}

template <std::size_t N>
std::vector<std::string> Names(const std::array<const char*, N>& a) {
  return std::vector<std::string>(a.begin(), a.end());
}

// Dates as the tree shows them; a value no calendar holds (a damaged file) shows as nothing.
bool CalendarDay(double t) {
  // NaN and infinity are refused first. The upper limit is the start of the day after 31.12.9999
  // and is excluded, so a time during that last day still counts.
  return std::isfinite(t) && t >= EncodeDateTime(1, 1, 1) && t < EncodeDateTime(9999, 12, 31) + 1;
}

// The remainder keeps a damaged plan number inside the 16 names; 17, for example, shows as entry
// 1.
QString PlanText(std::uint8_t n) { return QString::fromLatin1(PlanNames[n % 16]); }
QString Switch(std::uint8_t v) { return v ? QStringLiteral("Tak") : QStringLiteral("Nie"); }

}  // namespace

// ---- the tree model --------------------------------------------------------------------------

TRozConfModel::TRozConfModel(QObject* parent) : QAbstractItemModel(parent) {
  // Each element records its own three indices. The rows keep pointers to these elements, which
  // stay valid through any rebuild because the array is part of the model and not of nodes_.
  for (std::uint8_t a = 0; a < 2; ++a)
    for (std::uint8_t e = 0; e < 16; ++e)
      for (std::uint8_t o = 0; o < 32; ++o) NodeInfo[a][e][o] = TConfNodeInfo{a, e, o};
}

// Appends a row under parent, or at the top level for -1, and returns its number. That number is
// the position in nodes_, and it serves everywhere as the row's identity.
int TRozConfModel::Add(int parent, const QString& label, const TConfNodeInfo* info) {
  const int id = static_cast<int>(nodes_.size());
  std::vector<int>& siblings = parent < 0 ? top_ : nodes_[static_cast<std::size_t>(parent)].children;
  // siblings may point into nodes_, and this push_back can move that storage. The reference is
  // therefore used up to here, and the list is looked up afresh for adding the id.
  nodes_.push_back(Node{parent, static_cast<int>(siblings.size()), label, label, info, {}});
  (parent < 0 ? top_ : nodes_[static_cast<std::size_t>(parent)].children).push_back(id);
  return id;
}

// Creates the rows in a fixed order. A plan takes 1 + 18 + 1 + 2 * 3 = 26 rows and an operator 1 +
// 9 = 10, so the tree has 1 + 416 + 1 + 160 + 3 = 581 rows, numbered from 0. The two option rows
// are then 579 and 580. ValueText and others recognise them by kRozConfTransferRow and
// kRozConfLocalRow, so adding a row above them means those constants must follow.
void TRozConfModel::Build() {
  beginResetModel();
  nodes_.clear();
  top_.clear();
  // Row numbers waiting for Flush belong to the old tree and must not outlive it.
  dirty_.clear();
  nodes_.reserve(kRozConfRows);
  const int plans = Add(-1, QStringLiteral("Plany taryfikacji"), nullptr);
  for (int i = 0; i < 16; ++i) {
    const int plan = Add(plans, QStringLiteral("Plan ") + Letter(i), nullptr);
    for (const PlanRow& r : kPlanValueRows)
      Add(plan, Padded(r.label, kPlanLabelWidth), &NodeInfo[0][i][r.option]);
    const int change = Add(plan, QStringLiteral("Zmiana taryf"), nullptr);
    for (int c = 0; c < 2; ++c) {
      const int head = Add(change, QStringLiteral("Zmiana taryf %1").arg(c + 1), nullptr);
      // The first change uses options 10 (date) and 11 (plan), the second 12 and 13.
      Add(head, Padded("Data zmiany planu", kChangeLabelWidth), &NodeInfo[0][i][10 + 2 * c]);
      Add(head, Padded("Zmień na plan", kChangeLabelWidth), &NodeInfo[0][i][11 + 2 * c]);
    }
  }
  const int operators = Add(-1, QStringLiteral("Operatorzy"), nullptr);
  for (int i = 0; i < 16; ++i) {
    const int op = Add(operators, QStringLiteral("Operator ") + Letter(i), nullptr);
    for (const PlanRow& r : kOperatorValueRows)
      Add(op, Padded(r.label, kOperatorLabelWidth), &NodeInfo[1][i][r.option]);
  }
  const int options = Add(-1, QStringLiteral("Opcje rozliczania"), nullptr);
  // These two rows belong to the profile as a whole, not to one of 16 entries, so they carry no
  // node info.
  Add(options, Padded("Rozmowy łączone ( transfer )", kOptionLabelWidth), nullptr);
  Add(options, Padded("Rozmowy lokalne", kOptionLabelWidth), nullptr);
  endResetModel();
}

// Stores a text without telling the view; the row waits in dirty_ until Flush. An unchanged text
// is not queued, so a full refresh after one edit repaints just the rows that really differ.
void TRozConfModel::SetText(int row, const QString& text) {
  Node& n = nodes_[static_cast<std::size_t>(row)];
  if (n.text == text) return;
  n.text = text;
  dirty_.push_back(row);
}

void TRozConfModel::Flush() {
  lastFlushed_ = static_cast<int>(dirty_.size());
  for (int row : dirty_) {
    const QModelIndex i = IndexOf(row);
    // Sent after the texts are in place, so a view that reads the model from this signal sees the
    // finished state.
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
  dirty_.clear();
}

// Turns a row number into an index. The index holds the position among siblings as its row and the
// row number as its internal id, which RowOf reads back. A number out of range, including the -1
// that top rows have as parent, gives an invalid index.
QModelIndex TRozConfModel::IndexOf(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return createIndex(nodes_[static_cast<std::size_t>(row)].row, 0, static_cast<quintptr>(row));
}

int TRozConfModel::RowOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TRozConfModel::index(int row, int column, const QModelIndex& parent) const {
  // The tree has a single column, and asking for a position beyond the last child gives an invalid
  // index, as Qt expects.
  if (column != 0 || row < 0) return {};
  const std::vector<int>& s =
      parent.isValid() ? nodes_[static_cast<std::size_t>(RowOf(parent))].children : top_;
  if (row >= static_cast<int>(s.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(s[static_cast<std::size_t>(row)]));
}

QModelIndex TRozConfModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A top row has parent -1, which IndexOf turns into the invalid index that stands for the root.
  return IndexOf(nodes_[static_cast<std::size_t>(RowOf(child))].parent);
}

int TRozConfModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(top_.size());
  return static_cast<int>(nodes_[static_cast<std::size_t>(RowOf(parent))].children.size());
}

int TRozConfModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TRozConfModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return nodes_[static_cast<std::size_t>(RowOf(index))].text;
}

// ---- the dialog ------------------------------------------------------------------------------

TRozConf::TRozConf(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("RozConf"));
  TreeView1 = new QTreeView(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setMinimumSize(545, 393);
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setUniformRowHeights(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setExpandsOnDoubleClick(true);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  mono.setPointSizeF(font().pointSizeF());  // the form's size: the plan is read, not squinted at
  TreeView1->setFont(mono);
  QPalette p = TreeView1->palette();
  p.setColor(QPalette::Text, Qt::blue);
  TreeView1->setPalette(p);
  Model = new TRozConfModel(this);
  TreeView1->setModel(Model);
  // Mouse events of a tree view arrive at its viewport, so the filter has to be set there and not
  // on the view.
  TreeView1->viewport()->installEventFilter(this);
  connect(TreeView1, &QTreeView::doubleClicked, this, [this] { TreeView1DblClick(); });

  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Without this, QDialog would make the button its default, and Enter typed in an in-place editor
  // would press it and close the window.
  BitBtn1->setAutoDefault(false);
  BitBtn2 = new QPushButton(QStringLiteral("&Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setAutoDefault(false);
  // The plan over the whole window, the two buttons centred under it.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 8);
  form->setSpacing(7);
  form->addWidget(TreeView1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(21);
  buttons->addStretch(1);
  for (QPushButton* b : {BitBtn1, BitBtn2}) {
    SetButtonSize(b, QSize(75, 25));
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  form->addLayout(buttons);
  FixFormSize(this, QSize(545, 433));
  // The buttons just end the dialog with different results. Values go to the profile when an
  // editor loses the focus, not here.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kModalAbort); });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Nowa1 = PopupMenu1->addAction(QStringLiteral("&Nowa"));
  Nowa1->setObjectName(QStringLiteral("Nowa1"));
  PopupMenu1->addSeparator();
  Edytuj1 = PopupMenu1->addAction(QStringLiteral("&Edytuj"));
  Edytuj1->setObjectName(QStringLiteral("Edytuj1"));
  PopupMenu1->addSeparator();
  Usun1 = PopupMenu1->addAction(QString::fromUtf8("&Usuń"));
  Usun1->setObjectName(QStringLiteral("Usun1"));
  connect(Nowa1, &QAction::triggered, this, [this] { Nowa1Click(); });
  connect(Edytuj1, &QAction::triggered, this, [this] { Edytuj1Click(); });
  connect(Usun1, &QAction::triggered, this, [this] { Usun1Click(); });

  // Listens to focus changes of the whole application, because an editor is stored when the focus
  // goes to any widget outside it. The connection is kept so that the destructor can cut it.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
  Profil = 0;  // FormCreate
}

TRozConf::~TRozConf() {
  // The focus moves while the base classes take the child widgets down, when this part of the
  // object is gone already: no editor may be stored from there.
  disconnect(focusWatch_);
  DropEditor();
}

void TRozConf::Prepare(std::uint8_t Prof) {
  // Profiles are 0 (the default one) to 8; a higher number, such as 9, opens profile 0.
  Profil = Prof <= 8 ? Prof : 0;
  setWindowTitle(Profil == 0
                     ? QString::fromUtf8("Konfiguracja rozliczania : Profil domyślny")
                     : QStringLiteral("Konfiguracja rozliczania : Profil %1").arg(Profil));
  // The table names as they stand now are the measure for TablesChanged, so this has to run before
  // any editing.
  tablesAtStart_ = AllTableNames();
  tableFilesChanged_ = false;
}

// Collects 16 * 4 = 64 names, plan by plan in the order of options 1 to 4. The fixed order lets
// two lists be compared place by place.
std::vector<std::string> TRozConf::AllTableNames() const {
  std::vector<std::string> names;
  for (std::uint8_t plan = 0; plan < 16; ++plan)
    for (std::uint8_t kind = 1; kind <= 4; ++kind) names.push_back(TableName(plan, kind));
  return names;
}

// Compares with the state at Prepare, so a table name changed and then set back counts as
// unchanged unless tableFilesChanged_ is set. Other settings, such as prefixes or plan names,
// don't count.
bool TRozConf::TablesChanged() const { return tableFilesChanged_ || AllTableNames() != tablesAtStart_; }

int TRozConf::EdycjaNastaw(std::uint8_t Prof) {
  Prepare(Prof);
  return exec();
}

void TRozConf::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TRozConf::FormShow() {
  BuildSettingsTree();
  ShowSettingValues();
}

void TRozConf::BuildSettingsTree() {
  // An open editor lies over a row of the old tree and holds that row's entry, so it goes first.
  // Its text is not stored.
  DropEditor();
  Model->Build();
}

// ---- values ----------------------------------------------------------------------------------

QString TRozConf::ValueText(int row) const {
  const QString& label = Model->Label(row);
  const std::uint8_t p = Profil;
  // The two option rows have no node info, so they must be recognised by number before the info
  // test below returns the bare label.
  if (row == kRozConfTransferRow)
    return label + QString::fromUtf8(TransferModeNames[GetProfileTransferCallMode(p) ? 1 : 0]);
  if (row == kRozConfLocalRow)
    return label + QString::fromUtf8(LocalCallModeNames[GetProfileLocalCallMode(p) ? 1 : 0]);
  const TConfNodeInfo* info = Model->Info(row);
  if (!info) return label;
  const std::uint8_t e = info->Pozycja;
  if (info->Obszar == 0) {
    switch (info->Opcja) {
      case 0: return label + Qs(GetProfilePlanName(p, e));
      case 1: return label + Qs(GetProfilePrefixTable(p, e));
      case 2: return label + Qs(GetProfileTariffTable(p, e));
      case 3: return label + Qs(GetProfileHolidayTable(p, e));
      case 4: return label + Qs(GetProfileClipTable(p, e));
      case 5: return label + Qs(GetProfileLocalPrefix(p, e));
      case 6: return label + Switch(GetProfileCutLocalPrefix(p, e));
      case 7: return label + Qs(GetProfileLocalInsertDigits(p, e));
      case 8: return label + Qs(GetProfileOtherInsertDigits(p, e));
      case 9: return label + Qs(GetProfileClipInsertDigits(p, e));
      // Both change dates share this branch; a date outside the calendar leaves the label without
      // a value.
      case 10:
      case 12: {
        const double d = info->Opcja == 10 ? GetProfilePlanChangeDate1(p, e)
                                           : GetProfilePlanChangeDate2(p, e);
        return label + (CalendarDay(d) ? Qs(FormatDateYMD(d)) : QString());
      }
      case 11: return label + PlanText(GetProfileNextPlan1(p, e));
      case 13: return label + PlanText(GetProfileNextPlan2(p, e));
      default: {
        // Options 14 to 21 become corrections 1 to 8.
        const auto n = static_cast<std::uint8_t>(info->Opcja - 13);  // correction 1-8
        const std::string from = GetProfilePrefixCorrectionFrom(p, e, n);
        const std::string to = GetProfilePrefixCorrectionTo(p, e, n);
        // A correction without a prefix to look for shows nothing. With "12" and no replacement
        // the row reads "12 usuń"; with the replacement "34" it reads "12 zamień na 34".
        if (from.empty()) return label;
        if (to.empty()) return label + Qs(from) + QString::fromUtf8(" usuń");
        return label + Qs(from) + QStringLiteral(" zamień na ") + Qs(to);
      }
    }
  }
  switch (info->Opcja) {
    case 0: return label + Qs(GetProfileOperatorName(p, e));
    case 1: return label + PlanText(GetProfileOperatorPlan(p, e));
    case 2: return label + Qs(GetProfileOutgoingPrefix(p, e));
    case 3: return label + Switch(GetProfileCutOutgoingPrefix(p, e));
    case 4: return label + Qs(GetProfileOperatorPrefix(p, e));
    case 5: return label + Switch(GetProfileCutOperatorPrefix(p, e));
    // Reads the same setting as option 5 of the plan with the same number, and option 7 likewise
    // shares option 6. Editing either row therefore changes both.
    case 6: return label + Qs(GetProfileLocalPrefix(p, e));
    case 7: return label + Switch(GetProfileCutLocalPrefix(p, e));
    default: {
      // A mode no list item stands for (a foreign file) shows as its number.
      const std::uint8_t m = GetProfileOperatorBillingMode(p, e);
      return label + (m < 3 ? QString::fromUtf8(OperatorModeNames[m]) : QString::number(m));
    }
  }
}

// Refreshes all 498 value rows and skips the 83 headings. Painting is held back until Flush has
// announced the changed rows, so the tree is drawn once.
void TRozConf::ShowSettingValues() {
  BusyCursor busy;
  TreeView1->setUpdatesEnabled(false);
  for (int row = 0; row < Model->RowCount(); ++row)
    if (Model->Info(row) || row == kRozConfTransferRow || row == kRozConfLocalRow)
      Model->SetText(row, ValueText(row));
  Model->Flush();
  TreeView1->setUpdatesEnabled(true);
}

// ---- rows and editors ------------------------------------------------------------------------

int TRozConf::SelectedRow() const {
  // Gives -1 when no row is current.
  return TRozConfModel::RowOf(TreeView1->currentIndex());
}

void TRozConf::SelectRow(int row) {
  const QModelIndex i = Model->IndexOf(row);
  // The ancestors are opened first, because a row inside a closed branch has no place on screen to
  // scroll to.
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) TreeView1->expand(p);
  TreeView1->setCurrentIndex(i);
  TreeView1->scrollTo(i);
}

// Remembers where the row is drawn, in viewport coordinates. Editors are children of the viewport,
// so Place can use these numbers without converting them; the 2 pixels lift the editor slightly
// above the row.
void TRozConf::TakeRowPosition(int row) {
  const QRect r = TreeView1->visualRect(Model->IndexOf(row));
  PozX = r.left();
  PozY = r.top() - 2;
}

// Opens the editor that fits the current row and loads it with the stored value, not with the text
// shown in the tree. Headings have no info and no option number, so they are left to expand or
// collapse. The position has to be taken before an editor is opened, since Place relies on PozX
// and PozY.
void TRozConf::TreeView1DblClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  const TConfNodeInfo* info = Model->Info(row);
  if (!info && row != kRozConfTransferRow && row != kRozConfLocalRow) return;
  TakeRowPosition(row);
  // At most one editor exists at a time, as editor_ can hold just one.
  DropEditor();
  const std::uint8_t p = Profil;
  if (!info) {
    const bool transfer = row == kRozConfTransferRow;
    const std::uint8_t v = transfer ? GetProfileTransferCallMode(p) : GetProfileLocalCallMode(p);
    // The setters for these two rows take no entry number, so editorEntry_ may keep its old value
    // here.
    OpenChoiceEditor(transfer ? "XTrans" : "XLocal", 214, 209,
                     transfer ? Names(TransferModeNames) : Names(LocalCallModeNames), v ? 1 : 0);
    return;
  }
  const EditorRow* ed = EditorFor(info->Obszar, info->Opcja);
  if (!ed) return;
  const std::uint8_t e = info->Pozycja;
  // Place copies this number into the widget's tag, which tells StoreEditorValue which plan or
  // operator to write to.
  editorEntry_ = e;
  switch (ed->kind) {
    case EditorKind::Text:
    case EditorKind::Digits: {
      QString text;
      if (info->Obszar == 0) {
        switch (info->Opcja) {
          case 0: text = Qs(GetProfilePlanName(p, e)); break;
          case 5: text = Qs(GetProfileLocalPrefix(p, e)); break;
          case 7: text = Qs(GetProfileLocalInsertDigits(p, e)); break;
          case 8: text = Qs(GetProfileOtherInsertDigits(p, e)); break;
          case 9: text = Qs(GetProfileClipInsertDigits(p, e)); break;
          // Options 14 to 21 are edited as one text, search part and replacement joined by ';',
          // for example "12;34". StoreEditorValue splits it again.
          default: {
            const auto n = static_cast<std::uint8_t>(info->Opcja - 13);
            text = Qs(GetProfilePrefixCorrectionFrom(p, e, n) + ";" +
                      GetProfilePrefixCorrectionTo(p, e, n));
          }
        }
      } else {
        switch (info->Opcja) {
          case 0: text = Qs(GetProfileOperatorName(p, e)); break;
          case 2: text = Qs(GetProfileOutgoingPrefix(p, e)); break;
          case 4: text = Qs(GetProfileOperatorPrefix(p, e)); break;
          default: text = Qs(GetProfileLocalPrefix(p, e)); break;
        }
      }
      OpenTextEditor(ed->name, ed->offset, ed->width, ed->maxLength,
                     ed->kind == EditorKind::Digits, text);
      break;
    }
    case EditorKind::List: {
      if (info->Obszar == 0 && info->Opcja >= 1 && info->Opcja <= 4) {
        // Indexed by the option number 1 to 4; place 0 is a filler so that no subtraction is
        // needed.
        static const char* const masks[5] = {"", "*.PRX", "*.TRF", "*.SWX", "*.CLI"};
        std::vector<std::string> files;
        ListTableFiles(masks[info->Opcja], files);
        const std::string stored = TableName(e, info->Opcja);
        // Selects the first item, the one for no table, when the stored name is not among the
        // files.
        int sel = 0;
        for (std::size_t k = 0; k < files.size(); ++k)
          if (files[k] == stored) {
            sel = static_cast<int>(k);
            break;
          }
        OpenChoiceEditor(ed->name, ed->offset, ed->width, files, sel);
      } else if (info->Obszar == 1 && info->Opcja == 8) {
        const std::uint8_t m = GetProfileOperatorBillingMode(p, e);
        OpenChoiceEditor(ed->name, ed->offset, ed->width, Names(OperatorModeNames), m < 3 ? m : 0);
      } else {
        // What is left are the three plan choices: an operator's plan and the target plans of the
        // two changes. A number of 16 or more preselects the first plan.
        std::uint8_t n = 0;
        if (info->Obszar == 1) n = GetProfileOperatorPlan(p, e);
        else if (info->Opcja == 11) n = GetProfileNextPlan1(p, e);
        else n = GetProfileNextPlan2(p, e);
        OpenChoiceEditor(ed->name, ed->offset, ed->width, Names(PlanNames), n < 16 ? n : 0);
      }
      break;
    }
    case EditorKind::Switch: {
      std::uint8_t v = 0;
      if (info->Obszar == 1 && info->Opcja == 3) v = GetProfileCutOutgoingPrefix(p, e);
      else if (info->Obszar == 1 && info->Opcja == 5) v = GetProfileCutOperatorPrefix(p, e);
      else v = GetProfileCutLocalPrefix(p, e);
      OpenSwitchEditor(ed->name, ed->offset, v != 0);
      break;
    }
    case EditorKind::Date:
      OpenDateEditor(ed->name, ed->offset,
                     info->Opcja == 10 ? GetProfilePlanChangeDate1(p, e) : GetProfilePlanChangeDate2(p, e));
      break;
  }
}

// Gives a new editor its name, entry number and place, and makes it the current one. The caller
// must have filled it already, because its size hint and focus are used here.
void TRozConf::Place(QWidget* w, const char* name, int offset, int width) {
  w->setObjectName(QString::fromLatin1(name));
  w->setProperty("tag", static_cast<int>(editorEntry_));
  w->setContextMenuPolicy(Qt::NoContextMenu);
  const QSize natural = w->sizeHint();
  // A big editor (the calendar) opened near the edge moves in so it can be used whole.
  const int room = TreeView1->viewport()->height() - natural.height();
  // Moves the editor up if it would stick out below. With room 190 and a row at 300 it opens at
  // 190; if it is taller than the viewport, room is negative and it starts at 0. The horizontal
  // limit works the same way.
  const int top = std::max(0, std::min(PozY, room));
  const int w0 = width > 0 ? width : natural.width();
  const int left = std::max(0, std::min(PozX + offset, TreeView1->viewport()->width() - w0));
  w->setGeometry(left, top, w0, natural.height());
  // Set before the focus moves: setFocus sets off OnFocusChanged, which then finds the focus
  // inside the current editor and stores nothing.
  editor_ = w;
  w->show();
  w->setFocus(Qt::OtherFocusReason);
}

void TRozConf::OpenTextEditor(const char* name, int offset, int width, int maxLength, bool digits,
                              const QString& text) {
  auto* e = new QLineEdit(TreeView1->viewport());
  // The limit is set before the text, so a stored value that is too long is cut to it on opening.
  e->setMaxLength(maxLength);
  e->setText(text);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  e->setPalette(p);
  // eventFilter looks for this mark to decide whether typed characters need checking.
  if (digits) e->setProperty("digitsOnly", true);
  e->installEventFilter(this);
  Place(e, name, offset, width);
}

// The order of items matters: for plans and modes the position chosen here is the number that gets
// stored, while for table files the text is stored.
void TRozConf::OpenChoiceEditor(const char* name, int offset, int width,
                                const std::vector<std::string>& items, int selected) {
  auto* c = new QComboBox(TreeView1->viewport());
  c->setEditable(false);
  for (const std::string& s : items) c->addItem(Qs(s));
  c->setCurrentIndex(selected);
  QPalette p = c->palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::Button, p.color(QPalette::ToolTipBase));
  c->setPalette(p);
  Place(c, name, offset, width);
}

void TRozConf::OpenSwitchEditor(const char* name, int offset, bool checked) {
  auto* c = new QCheckBox(TreeView1->viewport());
  c->setChecked(checked);
  Place(c, name, offset, 0);
}

void TRozConf::OpenDateEditor(const char* name, int offset, double date) {
  auto* c = new QCalendarWidget(TreeView1->viewport());
  c->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
  // A date outside the calendar can't be selected, so the calendar then opens at day number 0.
  const DateParts d = DecodeDateTime(CalendarDay(date) ? date : 0.0);
  c->setSelectedDate(QDate(d.year, d.month, d.day));
  c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  QPalette p = c->palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  c->setPalette(p);
  Place(c, name, offset, 0);
}

bool TRozConf::AcceptDigitsOnly(QChar key) {
  // Just the ASCII digits pass, not digits of other scripts; Backspace is let through so that
  // typing can be corrected.
  return key == QLatin1Char('\b') || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

// Closes the editor without storing it.
void TRozConf::DropEditor() {
  if (!editor_) return;
  QWidget* e = editor_;
  // Cleared before hiding, because hiding a focused widget moves the focus. OnFocusChanged then
  // finds no editor and can't store this one.
  editor_ = nullptr;
  e->hide();
  // Deleted later and not at once, since this may run while the widget is still handling an event
  // of its own.
  e->deleteLater();
}

void TRozConf::OnFocusChanged(QWidget*, QWidget* now) {
  // A null now means that no widget of the application has the focus, for example after switching
  // to another program. The editor then stays open.
  if (!editor_ || !now) return;
  // The editor's own parts and pop-ups (a list's drop-down, the calendar's buttons) keep it.
  for (QWidget* w = now; w; w = w->parentWidget())
    if (w == editor_) return;
  StoreEditorValue();
}

// Writes the editor's value to the profile. The widget's type decides how the value is read, its
// object name which setting is meant, and its tag which of the 16 entries gets it. Afterwards the
// editor is closed and the tree refreshed.
void TRozConf::StoreEditorValue() {
  if (!editor_) return;
  QWidget* ed = editor_;
  const std::string name = ed->objectName().toStdString();
  const std::uint8_t p = Profil;
  const auto e = static_cast<std::uint8_t>(ed->property("tag").toInt());
  if (auto* t = qobject_cast<QLineEdit*>(ed)) {
    const std::string v = Ss(t->text());
    if (name == "PlanN") SetProfilePlanName(p, e, v);
    else if (name == "LocP" || name == "LoP") SetProfileLocalPrefix(p, e, v);
    else if (name == "InsL") SetProfileLocalInsertDigits(p, e, v);
    else if (name == "InsP") SetProfileOtherInsertDigits(p, e, v);
    else if (name == "InsC") SetProfileClipInsertDigits(p, e, v);
    else if (name == "OperN") SetProfileOperatorName(p, e, v);
    else if (name == "MmP") SetProfileOutgoingPrefix(p, e, v);
    else if (name == "OpP") SetProfileOperatorPrefix(p, e, v);
    else if (name.size() == 4 && name.compare(0, 3, "KPr") == 0) {
      // The digit in the name is the correction number, so "KPr3" writes correction 3.
      const auto n = static_cast<std::uint8_t>(name[3] - '0');
      // The text is split at the first ';': "12;34" replaces 12 with 34. Without one, "12" is all
      // search part with an empty replacement, which the tree shows as "12 usuń". Further
      // semicolons stay in the replacement.
      const std::size_t semi = v.find(';');
      SetProfilePrefixCorrectionFrom(p, e, n, semi == std::string::npos ? v : v.substr(0, semi));
      SetProfilePrefixCorrectionTo(p, e, n, semi == std::string::npos ? std::string() : v.substr(semi + 1));
    }
  } else if (auto* c = qobject_cast<QComboBox*>(ed)) {
    // A list without a selection has index -1, which is stored as the first item and not as 255.
    const int i = std::max(c->currentIndex(), 0);
    const std::string text = Ss(c->currentText());
    const auto b = static_cast<std::uint8_t>(i);
    if (name == "PrefT") SetProfilePrefixTable(p, e, text);
    else if (name == "TaryT") SetProfileTariffTable(p, e, text);
    else if (name == "SwiaT") SetProfileHolidayTable(p, e, text);
    else if (name == "ClipT") SetProfileClipTable(p, e, text);
    else if (name == "PZm1") SetProfileNextPlan1(p, e, b);
    else if (name == "PZm2") SetProfileNextPlan2(p, e, b);
    else if (name == "OperP") SetProfileOperatorPlan(p, e, b);
    else if (name == "Mode") SetProfileOperatorBillingMode(p, e, b);
    else if (name == "XTrans") SetProfileTransferCallMode(p, i > 0 ? 1 : 0);
    else if (name == "XLocal") SetProfileLocalCallMode(p, i > 0 ? 1 : 0);
  } else if (auto* k = qobject_cast<QCheckBox*>(ed)) {
    const std::uint8_t v = k->isChecked() ? 1 : 0;
    if (name == "LocD" || name == "LoD") SetProfileCutLocalPrefix(p, e, v);
    else if (name == "MmD") SetProfileCutOutgoingPrefix(p, e, v);
    else if (name == "OpD") SetProfileCutOperatorPrefix(p, e, v);
  } else if (auto* m = qobject_cast<QCalendarWidget*>(ed)) {
    const QDate d = m->selectedDate();
    // Builds the value from the calendar day alone, so the stored change date carries no time of
    // day.
    const TDateTime day = EncodeDateTime(d.year(), d.month(), d.day());
    if (name == "DZm1") SetProfilePlanChangeDate1(p, e, day);
    else if (name == "DZm2") SetProfilePlanChangeDate2(p, e, day);
  }
  DropEditor();
  // All values are read again, not just this one, because an edit can show in a second row, as the
  // local prefix does.
  ShowSettingValues();
}

// Fills list with the entry for no table, followed by the matching files without their extension.
// Earlier contents of list are replaced.
std::uint8_t TRozConf::ListTableFiles(const std::string& mask, std::vector<std::string>& list) const {
  list.assign(1, kNoTableName);
  std::vector<std::string> files;
  ListSettingsFiles(files, mask);
  for (const std::string& f : files) {
    if (list.size() >= 256) break;  // room for "( brak )" and 255 names
    // The masks in use end in a dot and three letters, so four characters are cut: "Klienci.CLI"
    // becomes "Klienci". A shorter name gives an empty entry.
    list.push_back(f.size() >= 4 ? f.substr(0, f.size() - 4) : std::string());
  }
  return static_cast<std::uint8_t>(list.size());
}

bool TRozConf::eventFilter(QObject* object, QEvent* event) {
  if (object == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() == Qt::RightButton) {
      // A right-click leaves the selection as it is: the menu acts on the selected row.
      TreeView1MouseDown(Qt::RightButton);
      // Returning true keeps the press from the tree, which would otherwise move the selection to
      // the clicked row.
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && object == editor_ && object->property("digitsOnly").toBool()) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Arrows and similar keys produce no text and pass. A refused character is swallowed here,
    // before the line edit sees it.
    if (!text.isEmpty() && !AcceptDigitsOnly(text.at(0))) return true;
  }
  return QDialog::eventFilter(object, event);
}

// ---- the entry for the system window -------------------------------------------------------------

namespace {
// The form variable: the dialog exists only while ShowBillingConfig runs.
TRozConf* RozConf = nullptr;
}

// Runs the dialog for one profile and returns when it is closed. The result of exec is not used:
// the answer is whether tables changed, whichever way the window was closed.
bool ShowBillingConfig(QWidget* owner, std::uint8_t profile) {
  if (!RozConf) RozConf = new TRozConf(owner);
  RozConf->EdycjaNastaw(profile);
  // Has to be asked before the dialog is deleted, as the names from the start are kept in it.
  const bool changed = RozConf->TablesChanged();
  delete RozConf;
  RozConf = nullptr;
  return changed;
}

}  // namespace orv
