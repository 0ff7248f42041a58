#include "ui/window/UTextTreeModel.h"

#include <algorithm>

#include "ui/window/UImageLists.h"

namespace orv {

TTextTreeModel::TTextTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TTextTreeModel::BeginBuild() {
  beginResetModel();
  building_ = true;
  nodes_.clear();
  top_.clear();
  dirty_.clear();
}

int TTextTreeModel::Add(int parent, const QString& text, int icon, QVariant data) {
  const int id = static_cast<int>(nodes_.size());
  std::vector<int>& siblings = parent < 0 ? top_ : nodes_[static_cast<std::size_t>(parent)].children;
  nodes_.push_back(Node{parent, static_cast<int>(siblings.size()), text, icon, std::move(data), {}});
  (parent < 0 ? top_ : nodes_[static_cast<std::size_t>(parent)].children).push_back(id);
  return id;
}

void TTextTreeModel::EndBuild() {
  building_ = false;
  endResetModel();
}

bool TTextTreeModel::SetText(int absolute, const QString& text) {
  if (absolute < 0 || absolute >= NodeCount()) return false;
  Node& n = nodes_[static_cast<std::size_t>(absolute)];
  if (n.text == text) return false;
  n.text = text;
  if (!building_) dirty_.push_back(absolute);
  return true;
}

void TTextTreeModel::Flush() {
  if (dirty_.empty()) return;
  std::sort(dirty_.begin(), dirty_.end());
  dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
  // Nodes of one parent added one after the other have neighbouring absolute indexes and rows.
  std::size_t i = 0;
  while (i < dirty_.size()) {
    std::size_t j = i;
    const Node& first = nodes_[static_cast<std::size_t>(dirty_[i])];
    while (j + 1 < dirty_.size()) {
      const Node& next = nodes_[static_cast<std::size_t>(dirty_[j + 1])];
      const Node& cur = nodes_[static_cast<std::size_t>(dirty_[j])];
      if (next.parent != first.parent || next.row != cur.row + 1) break;
      ++j;
    }
    emit dataChanged(IndexOf(dirty_[i]), IndexOf(dirty_[j]), {Qt::DisplayRole});
    i = j + 1;
  }
  dirty_.clear();
}

QModelIndex TTextTreeModel::IndexOf(int absolute) const {
  if (absolute < 0 || absolute >= NodeCount()) return {};
  return createIndex(nodes_[static_cast<std::size_t>(absolute)].row, 0, static_cast<quintptr>(absolute));
}

int TTextTreeModel::AbsoluteOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TTextTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const std::vector<int>& siblings =
      parent.isValid() ? nodes_[static_cast<std::size_t>(AbsoluteOf(parent))].children : top_;
  if (row >= static_cast<int>(siblings.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex TTextTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(nodes_[static_cast<std::size_t>(AbsoluteOf(child))].parent);
}

int TTextTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(top_.size());
  if (parent.column() != 0) return 0;
  return static_cast<int>(nodes_[static_cast<std::size_t>(AbsoluteOf(parent))].children.size());
}

int TTextTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TTextTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int a = AbsoluteOf(index);
  const Node& n = nodes_[static_cast<std::size_t>(a)];
  switch (role) {
    case Qt::DisplayRole: return n.text;
    case Qt::DecorationRole: return ImageList1Icon(n.icon);
    case kNodeDataRole: return n.data;
    case kAbsoluteIndexRole: return a;
    default: return {};
  }
}

}  // namespace orv
