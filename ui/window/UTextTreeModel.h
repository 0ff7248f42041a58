#pragma once
// The model behind both settings trees: a tree of fixed shape whose nodes are numbered in the
// order they were added (the "absolute index" by which the window addresses them, as in the
// original tree views), each with a text, an icon of ImageList1 and an optional data value.
// The texts are the tree's own (written by the trees' refreshes from the settings); a change of a
// text repaints only the rows whose text really changed.
#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QVariant>
#include <vector>

namespace orv {

class TTextTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // The role that carries a node's data value (an int; invalid when the node has none).
  static constexpr int kNodeDataRole = Qt::UserRole + 1;
  // The role that carries the absolute index.
  static constexpr int kAbsoluteIndexRole = Qt::UserRole + 2;

  explicit TTextTreeModel(QObject* parent = nullptr);

  // Rebuilding: Clear, then Add in node order (parent -1 = top level; a parent must come before
  // its children), then EndBuild. The views see one reset.
  void BeginBuild();
  int Add(int parent, const QString& text, int icon, QVariant data = {});
  void EndBuild();

  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  const QString& Text(int absolute) const { return nodes_[static_cast<std::size_t>(absolute)].text; }
  int Icon(int absolute) const { return nodes_[static_cast<std::size_t>(absolute)].icon; }
  QVariant NodeData(int absolute) const { return nodes_[static_cast<std::size_t>(absolute)].data; }
  int Parent(int absolute) const { return nodes_[static_cast<std::size_t>(absolute)].parent; }
  // Sets a text; returns true when it changed. Changes are announced by Flush.
  bool SetText(int absolute, const QString& text);
  // Announces the changed rows (dataChanged per run of neighbouring rows).
  void Flush();

  QModelIndex IndexOf(int absolute) const;
  static int AbsoluteOf(const QModelIndex& index);

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Node {
    int parent;
    int row;
    QString text;
    int icon;
    QVariant data;
    std::vector<int> children;
  };
  std::vector<Node> nodes_;
  std::vector<int> top_;
  std::vector<int> dirty_;  // absolute indexes changed since the last Flush
  bool building_ = false;
};

}  // namespace orv
