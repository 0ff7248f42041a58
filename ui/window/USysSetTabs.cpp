// The SIP identification list's cells, switch and pop-up, and the P7 page's edits.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UMessage.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/window/USystemSet.h"

namespace orv {

namespace {

constexpr int kSipRows = 256;
// The stored lengths of the SIP list's columns 1-3: an editor takes no more than is kept.
constexpr int kSipLength[4] = {0, 16, 20, 16};

using SipSetter = void (*)(std::uint8_t, std::string_view);
constexpr SipSetter kSipSetter[4] = {nullptr, &SetSipTableNumber, &SetSipTableName, &SetSipTableExtension};

// Stores cell (column 1-3, row 1-256) into the SIP table.
void StoreSipCell(int column, int row, const QString& text) {
  if (column < 1 || column > 3 || row < 1 || row > kSipRows) return;
  kSipSetter[column](static_cast<std::uint8_t>(row - 1), Ss(text));
}

// The grid's cell editor: the stored length, and the edited text handed to the window when the
// edit ends with a changed text.
class TSipCellDelegate : public QStyledItemDelegate {
 public:
  explicit TSipCellDelegate(TSysSet* form) : QStyledItemDelegate(form), form_(form) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && index.column() >= 1 && index.column() <= 3)
      line->setMaxLength(kSipLength[index.column()]);
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const QString before = index.data(Qt::EditRole).toString();
    QStyledItemDelegate::setModelData(editor, model, index);
    const QString after = index.data(Qt::EditRole).toString();
    if (after == before) return;
    const int column = index.column(), row = index.row() + 1;
    // Stored at once; the duplicate report moves the current cell and opens a box, which must
    // wait until the view has finished closing this editor.
    StoreSipCell(column, row, after);
    QMetaObject::invokeMethod(
        form_, [form = form_, column, row, after] { form->StringGrid1SetEditText(column, row, after); },
        Qt::QueuedConnection);
  }

 private:
  TSysSet* form_;
};

// Clicks on the P7 page's "Wyrejestruj rozszerzenie" pictures.
class TImageClicks : public QObject {
 public:
  explicit TImageClicks(TSysSet* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
    for (int i = 0; i < TSysSet::kP7Rows; ++i) {
      if (watched == form_->Image[static_cast<std::size_t>(i)]) {
        form_->ImageClick(i + 1);
        return true;
      }
    }
    return false;
  }

 private:
  TSysSet* form_;
};

constexpr auto kEditing = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed;

}  // namespace

void TSysSet::SetUpTabs() {
  StringGrid1->setItemDelegate(new TSipCellDelegate(this));
  StringGrid1->setEditTriggers(kEditing);
  connect(StringGrid1, &QTableWidget::doubleClicked, this, &TSysSet::StringGrid1DblClick);
  connect(PopupMenu7, &QMenu::aboutToShow, this, &TSysSet::PopupMenu7Popup);
  if (QAction* paste = PopupMenu7->findChild<QAction*>(QStringLiteral("Wklej1")))
    connect(paste, &QAction::triggered, this, &TSysSet::Wklej1Click);

  auto* clicks = new TImageClicks(this);
  // Digits only; the "???" the refresh shows for a module without ports may be deleted.
  const auto digits = QRegularExpression(QStringLiteral("[0-9]{0,3}|\\?{1,3}"));
  for (int i = 0; i < kP7Rows; ++i) {
    const int n = i + 1;
    connect(MAc[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this, n] { MAcClick(n); });
    QLineEdit* box = MIx[static_cast<std::size_t>(i)];
    box->setMaxLength(3);
    box->setValidator(new QRegularExpressionValidator(digits, box));
    // The operator's edits only: the page's refresh writes the box too.
    connect(box, &QLineEdit::textEdited, this, [this, n](const QString& text) { MIxChange(n, text); });
    Image[static_cast<std::size_t>(i)]->installEventFilter(clicks);
  }
}

// ---- the SIP identification list ---------------------------------------------------------------

// Called when a cell's edit ends with a changed text: stores it, and reports every other row whose
// cell of the column holds the same text (the last one found stays the current cell).
void TSysSet::StringGrid1SetEditText(int column, int row, const QString& text) {
  if (row < 1) return;
  StoreSipCell(column, row, text);
  if (!text.isEmpty()) {
    for (int r = 1; r <= kSipRows; ++r) {
      if (r == row || SipCell(column, r) != text) continue;
      StringGrid1->setCurrentCell(r - 1, column);
      (void)ShowStandardBox(QStringLiteral("Znaleziono duplikat wpisu na pozycji ") + QString::number(r),
                            QStringLiteral("Informacja"), kMbOk | kMbIconInformation);
    }
  }
  SettingsChanged();
}

void TSysSet::StringGrid1DblClick() {
  StringGrid1->setEditTriggers(StringGrid1->currentColumn() != 0 ? kEditing : QAbstractItemView::NoEditTriggers);
}

void TSysSet::PopupMenu7Popup() {
  if (QAction* paste = PopupMenu7->findChild<QAction*>(QStringLiteral("Wklej1"))) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    paste->setEnabled(clipboard != nullptr && !clipboard->text().isEmpty() && StringGrid1->currentColumn() > 0);
  }
}

void TSysSet::Wklej1Click() {
  const int column = StringGrid1->currentColumn();
  int row = StringGrid1->currentRow() + 1;
  if (column < 1 || column > 3 || row < 1) return;
  QString rest = QGuiApplication::clipboard()->text();
  while (row <= kSipRows && !rest.isEmpty()) {
    // Lines end with CR LF or, as text copied on this system has them, with LF alone.
    const qsizetype end = rest.indexOf(QLatin1Char('\n'));
    QString piece = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QString() : rest.mid(end + 1);
    if (piece.endsWith(QLatin1Char('\r'))) piece.chop(1);
    SetSipCell(column, row, piece);
    StoreSipCell(column, row, piece);
    if (!piece.isEmpty()) {
      for (int r = 1; r <= kSipRows; ++r) {
        if (r == row || SipCell(column, r) != piece) continue;
        StringGrid1->setCurrentCell(r - 1, column);
        const QString question = QStringLiteral("Znaleziono duplikat wpisu \"") + piece + QStringLiteral("\" na pozycji ") +
                                 QString::number(r) + QString::fromUtf8(".\rCzy kontynuować ?");
        if (ShowStandardBox(question, QStringLiteral("Informacja"), kMbYesNo | kMbIconInformation) != kIdYes) break;
      }
    }
    SettingsChanged();
    ++row;
  }
}

void TSysSet::CheckBox4Click() {
  std::uint8_t flags = GetSipTableOptions();
  if (CheckBox4->isChecked()) flags = static_cast<std::uint8_t>(flags | kSipTableOnlyListed);
  else flags = static_cast<std::uint8_t>(flags & ~kSipTableOnlyListed);
  SetSipTableOptions(flags);
  SettingsChanged();
}

// ---- the P7 page -------------------------------------------------------------------------------

void TSysSet::MAcClick(int n) {
  if (n < 1 || n > kP7Rows) return;
  const auto slot = static_cast<std::uint8_t>(n);
  QCheckBox* box = MAc[static_cast<std::size_t>(n - 1)];
  // A slot without a module (identifier 0) cannot be switched on.
  const bool active = box->isChecked() && GetP7ModuleId(slot) != 0;
  SetP7ModuleActive(slot, active ? 1 : 0);
  if (box->isChecked() != active) {
    const QSignalBlocker quiet(box);
    box->setChecked(active);
  }
  SettingsChanged();
}

// Each row keeps its own typed text until a second has passed since its last change, so rows
// edited one after the other are all stored.
void TSysSet::MIxChange(int n, const QString& text) {
  if (n < 1 || n > kP7Rows) return;
  p7Pending_[static_cast<std::size_t>(n - 1)] = {true, text, TickMs() + kP7MappingDelayMs};
  ScheduleP7Mapping();
}

bool TSysSet::P7MappingPending(int n) const {
  return n >= 1 && n <= kP7Rows && p7Pending_[static_cast<std::size_t>(n - 1)].pending;
}

void TSysSet::ScheduleP7Mapping() {
  Timer3->stop();
  const std::uint64_t now = TickMs();
  std::uint64_t wait = kP7MappingDelayMs;
  bool any = false;
  for (const TP7Pending& p : p7Pending_) {
    if (!p.pending) continue;
    any = true;
    wait = std::min<std::uint64_t>(wait, p.dueMs > now ? p.dueMs - now : 0);
  }
  if (any) Timer3->start(static_cast<int>(wait));
}

void TSysSet::Timer3Timer() {
  Timer3->stop();
  const std::uint64_t now = TickMs();
  // Taken out before any range box, whose wait may run this again for other rows.
  std::array<TP7Pending, kP7Rows> due{};
  for (std::size_t i = 0; i < p7Pending_.size(); ++i) {
    if (!p7Pending_[i].pending || p7Pending_[i].dueMs > now) continue;
    due[i] = p7Pending_[i];
    p7Pending_[i].pending = false;
  }
  for (std::size_t i = 0; i < due.size(); ++i) {
    if (!due[i].pending) continue;
    const auto slot = static_cast<std::uint8_t>(i + 1);
    // The first channel is kept counted from 0; an emptied box gives 255, which the P7 engine
    // reads as channel 256.
    const QString& text = due[i].text;
    if (text.startsWith(QLatin1Char('?'))) continue;  // the placeholder, partly deleted
    const std::int64_t channel = StrToInt64Val(Ss(text));
    if (!text.isEmpty() && !InRangeOrBox(channel, 1, kTreeChannels)) continue;
    SetP7ModuleFirstChannel(slot, static_cast<std::uint8_t>(channel - 1));
    SettingsChanged();
  }
  ScheduleP7Mapping();
}

void TSysSet::ImageClick(int n) {
  if (n < 1 || n > kP7Rows) return;
  if (ShowTimedBox(QString::fromUtf8("Czy wyrejestrować rozszerzenie ?"), QStringLiteral("Pytanie"),
                   kMbYesNo | kMbIconQuestion, 30000, kIdNo) != kIdYes)
    return;
  const auto slot = static_cast<std::uint8_t>(n);
  // A mapping still being typed for the module goes with it.
  p7Pending_[static_cast<std::size_t>(n - 1)].pending = false;
  SetP7ModuleActive(slot, 0);
  SetP7ModuleId(slot, 0);
  SetP7ModuleFirstChannel(slot, 0);
  SetP7ModulePortCount(slot, 0);
  SetP7ModuleStatus(slot, 0);
  SettingsChanged();
}

}  // namespace orv
