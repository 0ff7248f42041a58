// The in-place editors of the two settings trees: the five builders, the key filter of the edit
// box, the focus loss that commits, the channel tree's double click and the commit routine.
//
// An editor lives from the double click that opens it to the moment it loses the focus. The
// commit first detaches it (filter removed, field cleared, hidden, freed when the event loop is
// back), so the focus changes its own boxes cause cannot commit it a second time.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/window/USystemItems.h"
#include "ui/window/USystemSet.h"
#include "ui/window/UTextTreeModel.h"

namespace orv {
namespace {

// clInfoBk, the background of the edit box, the drop-down list and the check list.
const QColor kInfoBackground(255, 255, 225);
constexpr int kCheckBoxPanelWidth = 256;
constexpr int kCheckBoxPanelHeight = 18;
constexpr int kTrackBarWidth = 259;
constexpr int kTrackBarHeight = 20;
constexpr int kCheckListHeight = 36;
// The property holding the item a drop-down list opened with.
constexpr char kOpenedWith[] = "openedWith";

void InfoBackground(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, kInfoBackground);
  w->setPalette(p);
}

// A carrier panel in the tree's colour, without border.
QWidget* CarrierPanel(QTreeView* tree, int top, int left, int width, int height) {
  auto* panel = new QWidget(tree->viewport());
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setGeometry(left, top, width, height);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, tree->palette().color(QPalette::Base));
  panel->setPalette(p);
  return panel;
}

// Keys the digits-only box lets through: the digits and Backspace, and the keys that type
// nothing (arrows, Delete, Tab), which are no characters to filter.
bool DigitsBoxTakes(const QKeyEvent& k) {
  if (k.key() == Qt::Key_Backspace || k.key() == Qt::Key_Tab || k.key() == Qt::Key_Backtab) return true;
  const QString t = k.text();
  if (t.isEmpty())
    return k.key() != Qt::Key_Return && k.key() != Qt::Key_Enter && k.key() != Qt::Key_Escape;
  return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9');
}

int TextWidth(const QWidget* w, const QStringList& items) {
  int width = 0;
  for (const QString& s : items) width = std::max(width, w->fontMetrics().horizontalAdvance(s));
  return width;
}

}  // namespace

// ---- builders ----------------------------------------------------------------------------------

void TSysSet::AttachEditor(QWidget* control, QWidget* carrier, int tag, const QString& name,
                           const QString& hint) {
  SetTag(control, tag);
  control->setObjectName(name);
  if (!hint.isEmpty()) control->setToolTip(hint);
  control->setFocusPolicy(Qt::StrongFocus);
  // The focus loss commits; the context menu request is taken as handled (all but the check
  // list); the edit box's keys are filtered.
  control->installEventFilter(this);
  (carrier != nullptr ? carrier : control)->show();
  control->setFocus(Qt::OtherFocusReason);
}

void TSysSet::ShowInplaceEdit(QTreeView* tree, int top, int left, int width, int maxLength, int tag,
                              const QString& text, const QString& name, bool digitsOnly, std::int64_t maxValue,
                              const QString& hint) {
  auto* e = new QLineEdit(tree->viewport());
  InfoBackground(e);
  e->setGeometry(left, top, width, e->sizeHint().height());
  e->setMaxLength(maxLength);
  if (digitsOnly) e->setAcceptDrops(false);  // a dropped text is no key press
  e->setText(text);
  Edit = e;
  editDigits_ = digitsOnly;
  MaxEdit = maxValue;
  AttachEditor(e, nullptr, tag, name, hint);
}

void TSysSet::ShowInplaceCheckBox(QTreeView* tree, int top, int left, int tag, bool checked, const QString& name,
                                  const QString& hint) {
  QWidget* panel = CarrierPanel(tree, top + 2, left, kCheckBoxPanelWidth, kCheckBoxPanelHeight);
  auto* b = new QCheckBox(panel);
  b->move(0, 0);
  b->setChecked(checked);
  Panel = panel;
  CheckBox = b;
  AttachEditor(b, panel, tag, name, hint);
}

void TSysSet::ShowInplaceComboBox(QTreeView* tree, int top, int left, int width, int tag, int selected, int count,
                                  const QStringList& items, const QString& name, const QString& hint) {
  auto* c = new QComboBox(tree->viewport());  // a drop-down list: nothing can be typed
  InfoBackground(c);
  c->setGeometry(left, top, width, c->sizeHint().height());
  ComboBox = c;
  AttachEditor(c, nullptr, tag, name, hint);
  const int n = std::min(count, static_cast<int>(items.size()));
  for (int i = 0; i < n; ++i) c->addItem(items[i]);
  c->setCurrentIndex(n == 0 ? -1 : selected >= 0 && selected < count ? selected : 0);
  // The stored value it opened on: a list looked at and left on it changes nothing (one that
  // shows its first item for a value beyond the list stores that item).
  c->setProperty(kOpenedWith, selected);
}

void TSysSet::ShowInplaceTrackBar(QTreeView* tree, int top, int left, int tag, int position, const QString& name,
                                  int maximum, const QString& hint) {
  QWidget* panel = CarrierPanel(tree, top, left, kTrackBarWidth, kTrackBarHeight);
  auto* t = new QSlider(Qt::Horizontal, panel);
  t->setGeometry(0, 0, kTrackBarWidth, kTrackBarHeight);
  t->setRange(0, maximum);
  t->setValue(position);
  Panel = panel;
  TrackBar = t;
  AttachEditor(t, panel, tag, name, hint);
}

void TSysSet::ShowInplaceCheckList(QTreeView* tree, int top, int left, int width, int tag, std::uint32_t value,
                                   int count, const QStringList& items, const QString& name, const QString& hint) {
  auto* l = new QListWidget(tree->viewport());
  InfoBackground(l);
  l->setGeometry(left, top, width, kCheckListHeight);
  CheckList = l;
  AttachEditor(l, nullptr, tag, name, hint);
  const int n = std::min({count, static_cast<int>(items.size()), 16});
  for (int i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem(items[i], l);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    const std::uint32_t bit = 1u << i;
    item->setCheckState((value & bit) == bit ? Qt::Checked : Qt::Unchecked);
  }
}

// ---- the open editor ---------------------------------------------------------------------------

QWidget* TSysSet::OpenEditor() const {
  if (Edit != nullptr) return Edit;
  if (ComboBox != nullptr) return ComboBox;
  if (CheckBox != nullptr) return CheckBox;
  if (TrackBar != nullptr) return TrackBar;
  return CheckList;
}

QWidget* TSysSet::DetachEditor() {
  QWidget* control = OpenEditor();
  if (control == nullptr) return nullptr;
  control->removeEventFilter(this);
  QWidget* carrier = Panel != nullptr ? Panel : control;
  Edit = nullptr;
  ComboBox = nullptr;
  CheckBox = nullptr;
  TrackBar = nullptr;
  CheckList = nullptr;
  Panel = nullptr;
  editDigits_ = false;
  carrier->hide();
  carrier->deleteLater();
  return control;
}

void TSysSet::FreeInplaceEditor() { (void)DetachEditor(); }

TInplaceValue TSysSet::InplaceValue(QWidget* editor) const {
  TInplaceValue v;
  v.name = Ss(editor->objectName());
  v.tag = Tag(editor);
  if (editor == Edit) {
    v.kind = InplaceKind::Edit;
    v.text = Ss(Edit->text());
  } else if (editor == ComboBox) {
    v.kind = InplaceKind::ComboBox;
    v.index = ComboBox->currentIndex();
  } else if (editor == CheckBox) {
    v.kind = InplaceKind::CheckBox;
    v.checked = CheckBox->isChecked();
  } else if (editor == TrackBar) {
    v.kind = InplaceKind::TrackBar;
    v.position = TrackBar->value();
  } else if (editor == CheckList) {
    v.kind = InplaceKind::CheckList;
    for (int i = 0; i < CheckList->count() && i < 16; ++i)
      if (CheckList->item(i)->checkState() == Qt::Checked) v.bits |= 1u << i;
  }
  return v;
}

bool TSysSet::EditorEvent(QObject* watched, QEvent* e) {
  QWidget* open = OpenEditor();
  if (open == nullptr || watched != open) return false;
  switch (e->type()) {
    case QEvent::ContextMenu: return open != CheckList;
    case QEvent::KeyPress:
      return open == Edit && editDigits_ && !DigitsBoxTakes(*static_cast<QKeyEvent*>(e));
    case QEvent::FocusOut: {
      // A drop-down list opening its list, or the whole window losing the focus to another
      // program, leaves the editor where it is.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) CommitSetting(open);
      return false;
    }
    default: return false;
  }
}

QPoint TSysSet::EditorPlace(QTreeView* tree, const QModelIndex& node, int leftOffset) const {
  // The item's rectangle holds the icon; the text starts where the style puts it.
  QStyleOptionViewItem option;
  option.initFrom(tree->viewport());
  option.rect = tree->visualRect(node);
  option.font = tree->font();
  option.fontMetrics = tree->fontMetrics();
  option.text = node.data(Qt::DisplayRole).toString();
  option.features = QStyleOptionViewItem::HasDisplay;
  const QVariant icon = node.data(Qt::DecorationRole);
  if (icon.isValid()) {
    option.features |= QStyleOptionViewItem::HasDecoration;
    const int side = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(side, side);
  }
  const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
  return {text.left() + leftOffset, option.rect.top() - 2};
}

// ---- double clicks -----------------------------------------------------------------------------

void TSysSet::TreeView1DblClick() {
  const QModelIndex node = TreeView1->currentIndex();
  if (!node.isValid()) return;
  FreeInplaceEditor();
  OpenChannelEditor(node);
}

void TSysSet::OpenChannelEditor(const QModelIndex& node) {
  // The channel's node carries no data: it counts as the type, which only shows.
  const QVariant data = node.data(TTextTreeModel::kNodeDataRole);
  if (!data.isValid()) return;
  const int channel = ((data.toInt() >> 8) & 0xFF) + 1;
  const ChannelEditorRow* row = ChannelEditorByCode(data.toInt() & 0xFF);
  if (row == nullptr) return;
  // The editor covers the value: it starts where the item's label ends in the tree's font.
  QString label;
  for (const ChannelItemRow& item : ChannelItemRows())
    if (item.code == row->code) label = Qs(item.label);
  const QPoint at = EditorPlace(TreeView1, node, TreeView1->fontMetrics().horizontalAdvance(label));
  const TInplaceValue start = ChannelEditorStart(*row, static_cast<std::uint16_t>(channel), RecordingSettingsIo());
  const QString name = QString::fromLatin1(row->key);
  QStringList items;
  for (const std::string& s : ChannelChoiceTexts(row->choices)) items.push_back(Qs(s));
  const int count = static_cast<int>(items.size());
  switch (row->editor) {
    case InplaceKind::Edit: {
      const int width = TreeView1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (row->maxLength + 2) + 8;
      ShowInplaceEdit(TreeView1, at.y(), at.x(), width, row->maxLength, channel, Qs(start.text), name, row->digits,
                      row->maxValue, QString());
      break;
    }
    case InplaceKind::ComboBox:
      ShowInplaceComboBox(TreeView1, at.y(), at.x(), TextWidth(TreeView1, items) + 40, channel, start.index, count,
                          items, name, QString());
      break;
    case InplaceKind::CheckBox:
      ShowInplaceCheckBox(TreeView1, at.y(), at.x(), channel, start.checked, name, QString());
      break;
    case InplaceKind::TrackBar:
      ShowInplaceTrackBar(TreeView1, at.y(), at.x(), channel, start.position, name, row->maxValue, QString());
      break;
    case InplaceKind::CheckList:
      ShowInplaceCheckList(TreeView1, at.y(), at.x(), TextWidth(TreeView1, items) + 40, channel, start.bits, count,
                           items, name, QString());
      break;
    case InplaceKind::None: break;
  }
}

// The system tree: the groups of the reports, alarms, CTI, database, filters, ISDN and VoIP take
// their items first; the rest (services, folders, registration, billing, network, hardware,
// assistance) are USysSetSystemItems.cpp's. Headers and display-only items open nothing.
void TSysSet::TreeView2DblClick() {
  const QModelIndex node = TreeView2->currentIndex();
  if (!node.isValid()) return;
  FreeInplaceEditor();
  const int index = TTextTreeModel::AbsoluteOf(node);
  if (OpenReportCtiFilterItem(index)) return;
  (void)OpenSystemItem(index);
}

void TSysSet::CommitSystemItem(const TInplaceValue& value) {
  if (CommitReportCtiFilterItem(value)) return;
  const TCommitOutcome out = CommitSystemValue(value);
  if (out.outOfRange) ShowRangeBox(out.rangeMin, out.rangeMax);
}

// ---- the commit --------------------------------------------------------------------------------

void TSysSet::CommitSetting(QWidget* editor) {
  if (committing_ || editor == nullptr || editor != OpenEditor()) return;
  if (editor == ComboBox && ComboBox->currentIndex() == ComboBox->property(kOpenedWith).toInt()) {
    // Nothing chosen: nothing to store, and nothing for "Zastosuj" to apply.
    (void)DetachEditor();
    return;
  }
  committing_ = true;
  SettingsChanged();
  const TInplaceValue value = InplaceValue(editor);
  (void)DetachEditor();
  if (value.name == "Ust") {
    CommitSystemItem(value);
  } else {
    const TCommitOutcome out = CommitChannelValue(value, RecordingSettingsIo());
    if (out.outOfRange) ShowRangeBox(out.rangeMin, out.rangeMax);
    for (const std::string& m : out.messages)
      (void)ShowTimedBox(Qs(m), QString::fromUtf8(kRuleCaption), kMbIconInformation, 30000, kIdOk);
    if (value.tag >= 1 && value.tag <= kTreeChannels) RefreshChannelTree(static_cast<std::uint16_t>(value.tag));
  }
  RefreshSystemTree();
  committing_ = false;
}

}  // namespace orv
