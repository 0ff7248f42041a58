#include "ui/k5setup/UK5Tree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace orv {

namespace {

constexpr char kNodeMime[] = "application/x-orvanta-k5-node";
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;

}  // namespace

QChar K5FilterKey(TK5KeyFilter filter, QChar ch) {
  const char16_t u = ch.unicode();
  if (u == kBackspace || u == kEnter) return ch;
  switch (filter) {
    case TK5KeyFilter::EnterOnly: return ch;
    case TK5KeyFilter::SignedNumber:
      if (u == '.') return QChar(u',');
      if (u == '+' || u == ',' || u == '-' || (u >= '0' && u <= '9')) return ch;
      return QChar();
    case TK5KeyFilter::Hex:
      if (u >= 'a' && u <= 'f') return QChar(static_cast<char16_t>(u - 'a' + 'A'));
      if (u == '$' || u == ';' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')) return ch;
      return QChar();
    case TK5KeyFilter::DigitsStar:
      if (u == '*' || (u >= '0' && u <= '9')) return ch;
      return QChar();
  }
  return QChar();
}

QString K5ComboOpenNumber(int value, int threshold, int& entry) {
  entry = -1;
  if (threshold == 255) {
    if (value < 255) return QString::number(value);
    entry = value - 255;
    return {};
  }
  if (value < threshold) return QString::number(value + 1);
  entry = value - threshold;
  return {};
}

// ---- Model ----------------------------------------------------------------------------------

TK5TreeModel::TK5TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TK5TreeModel::BeginUpdate() {
  if (updating_) return;
  updating_ = true;
  beginResetModel();
}

void TK5TreeModel::EndUpdate() {
  if (!updating_) return;
  updating_ = false;
  endResetModel();
}

void TK5TreeModel::Clear() {
  const bool own = !updating_;
  if (own) beginResetModel();
  nodes_.clear();
  top_.clear();
  if (own) endResetModel();
}

int TK5TreeModel::Add(int parent, const QString& text, std::uint32_t tag) {
  const int id = Count();
  std::vector<int>& siblings =
      parent >= 0 && parent < Count() ? nodes_[parent].children : top_;
  const int row = static_cast<int>(siblings.size());
  const bool own = !updating_;
  const int p = parent >= 0 && parent < Count() ? parent : -1;
  if (own) beginInsertRows(p >= 0 ? IndexOf(p) : QModelIndex(), row, row);
  nodes_.push_back({p, row, tag, text, {}});
  // nodes_ may have moved: take the sibling list again.
  (p >= 0 ? nodes_[p].children : top_).push_back(id);
  if (own) endInsertRows();
  return id;
}

void TK5TreeModel::BeginTextUpdate() {
  textUpdating_ = true;
  textsChanged_ = false;
}

void TK5TreeModel::EndTextUpdate() {
  textUpdating_ = false;
  if (!textsChanged_ || updating_) return;
  textsChanged_ = false;
  emit layoutAboutToBeChanged();
  emit layoutChanged();
}

QString TK5TreeModel::Text(int node) const {
  return node >= 0 && node < Count() ? nodes_[node].text : QString();
}

std::uint32_t TK5TreeModel::Tag(int node) const {
  return node >= 0 && node < Count() ? nodes_[node].tag : 0;
}

int TK5TreeModel::Parent(int node) const {
  return node >= 0 && node < Count() ? nodes_[node].parent : -1;
}

int TK5TreeModel::ChildCount(int node) const {
  if (node < 0) return static_cast<int>(top_.size());
  return node < Count() ? static_cast<int>(nodes_[node].children.size()) : 0;
}

int TK5TreeModel::Child(int node, int row) const {
  const std::vector<int>& c = node < 0 ? top_ : nodes_[node].children;
  return row >= 0 && row < static_cast<int>(c.size()) ? c[row] : -1;
}

void TK5TreeModel::SetText(int node, const QString& text) {
  if (node < 0 || node >= Count() || nodes_[node].text == text) return;
  nodes_[node].text = text;
  if (textUpdating_) {
    textsChanged_ = true;
  } else if (!updating_) {
    const QModelIndex i = IndexOf(node);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
}

QModelIndex TK5TreeModel::IndexOf(int node) const {
  if (node < 0 || node >= Count()) return {};
  return createIndex(nodes_[node].row, 0, static_cast<quintptr>(node));
}

int TK5TreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  const auto n = static_cast<int>(index.internalId());
  return n < Count() ? n : -1;
}

QModelIndex TK5TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0) return {};
  const int child = Child(parent.isValid() ? NodeOf(parent) : -1, row);
  return child >= 0 ? createIndex(row, 0, static_cast<quintptr>(child)) : QModelIndex();
}

QModelIndex TK5TreeModel::parent(const QModelIndex& child) const {
  return IndexOf(Parent(NodeOf(child)));
}

int TK5TreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return ChildCount(parent.isValid() ? NodeOf(parent) : -1);
}

int TK5TreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TK5TreeModel::data(const QModelIndex& index, int role) const {
  const int n = NodeOf(index);
  if (n < 0) return {};
  if (role == Qt::DisplayRole) return nodes_[n].text;
  if (role == Qt::UserRole) return QVariant::fromValue(nodes_[n].tag);
  return {};
}

Qt::ItemFlags TK5TreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions TK5TreeModel::supportedDragActions() const { return Qt::CopyAction; }
Qt::DropActions TK5TreeModel::supportedDropActions() const { return Qt::CopyAction; }

QStringList TK5TreeModel::mimeTypes() const { return {QString::fromLatin1(kNodeMime)}; }

QMimeData* TK5TreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kNodeMime), QByteArray::number(NodeOf(indexes.front())));
  return data;
}

int TK5TreeModel::DraggedNode(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(kNodeMime))) return -1;
  bool ok = false;
  const int n = data->data(QString::fromLatin1(kNodeMime)).toInt(&ok);
  return ok ? n : -1;
}

// ---- View -----------------------------------------------------------------------------------

TK5TreeView::TK5TreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
}

TK5TreeModel* TK5TreeView::Nodes() const { return qobject_cast<TK5TreeModel*>(model()); }

int TK5TreeView::NodeAt(const QPoint& pos) const {
  return Nodes() != nullptr ? Nodes()->NodeOf(indexAt(pos)) : -1;
}

void TK5TreeView::dragEnterEvent(QDragEnterEvent* e) {
  if (TK5TreeModel::DraggedNode(e->mimeData()) >= 0) e->acceptProposedAction();
  else e->ignore();
}

void TK5TreeView::dragMoveEvent(QDragMoveEvent* e) {
  const int from = TK5TreeModel::DraggedNode(e->mimeData());
  const int to = NodeAt(e->position().toPoint());
  if (from >= 0 && to >= 0 && acceptDrop && acceptDrop(from, to)) e->acceptProposedAction();
  else e->ignore();
}

void TK5TreeView::dropEvent(QDropEvent* e) {
  const int from = TK5TreeModel::DraggedNode(e->mimeData());
  const int to = NodeAt(e->position().toPoint());
  if (from >= 0 && to >= 0 && acceptDrop && acceptDrop(from, to)) {
    if (drop) drop(from, to);
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void TK5TreeView::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  QTreeView::keyPressEvent(e);
  if (t.size() == 1 && keyTyped) keyTyped(t.front());
}

}  // namespace orv
