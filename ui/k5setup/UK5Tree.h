#pragma once
// The settings tree of the K5 setup dialog: node tags, the page and commit-kind numbers, the key
// filters of the inline editors, and the tree itself as a model (a page of 256 ports has some
// 17,000 nodes) with a view that hands drags and drops to the open page.
//
// A node tag is three bytes a, b, c packed as a x 65,536 + b x 256 + c: a the group within the
// page (it picks the editor's column and the commit's branch), b the element (port, header,
// module...), c the field within the group; 0 in c marks a group node. The model keeps each
// node's text and tag and nothing else: a page writes the texts from the instance record.
#include <QAbstractItemModel>
#include <QChar>
#include <QString>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

// ---- Node tags

inline constexpr std::uint32_t PackNodeTag(unsigned a, unsigned b, unsigned c) {
  return ((a & 0xFFu) << 16) | ((b & 0xFFu) << 8) | (c & 0xFFu);
}

struct TK5NodeTag {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
};

inline constexpr TK5NodeTag UnpackNodeTag(std::uint32_t tag) {
  return {static_cast<std::uint8_t>(tag >> 16), static_cast<std::uint8_t>(tag >> 8),
          static_cast<std::uint8_t>(tag)};
}

// ---- Page numbers (the tree's Tag) and commit kinds of the inline editors

inline constexpr std::uint8_t kK5PageNone = 0;
inline constexpr std::uint8_t kK5PagePabx = 1;
inline constexpr std::uint8_t kK5PagePorts = 2;
inline constexpr std::uint8_t kK5PageCard = 3;
inline constexpr std::uint8_t kK5PageExtensions = 4;
inline constexpr std::uint8_t kK5PageModems = 5;
inline constexpr std::uint8_t kK5PageIpModule = 6;

inline constexpr std::uint8_t kK5CommitPabx = 0;        // ApplyPabxEdit
inline constexpr std::uint8_t kK5CommitPorts = 1;       // ApplyPortEdit
inline constexpr std::uint8_t kK5CommitExtensions = 3;  // ApplyExtensionEdit
inline constexpr std::uint8_t kK5CommitConnection = 4;  // ApplyConnectionEdit
inline constexpr std::uint8_t kK5CommitIpModule = 5;    // ApplyIpModuleEdit
inline constexpr std::uint8_t kK5CommitNone = 255;      // the memory-card page has no editors

// Whether a commit kind has a commit routine (kind 2 and anything else get none).
inline constexpr bool K5CommitKindKnown(std::uint8_t kind) {
  return kind == kK5CommitPabx || kind == kK5CommitPorts || kind == kK5CommitExtensions ||
         kind == kK5CommitConnection || kind == kK5CommitIpModule;
}

// ---- Inline editors

// Styles of the inline list.
inline constexpr int kK5ComboEditable = 0;
inline constexpr int kK5ComboFixed = 2;
// The field number that an editable list does not show.
inline constexpr int kK5NoFieldNo = 31;

enum class TK5KeyFilter : std::uint8_t { EnterOnly, SignedNumber, Hex, DigitsStar };

// The character that a key typed into an editor with the filter gives: itself, its replacement
// ("." to "," for signed numbers, "a"-"f" to "A"-"F" for hex), or the null character when it is
// not typed at all. Backspace and Enter pass every filter.
QChar K5FilterKey(TK5KeyFilter filter, QChar ch);

// How an editable list (style 0) opens on a value: below the threshold as a typed number (the
// value itself for threshold 255, value + 1 for any other), at or above it as the named entry
// value - threshold. Returns the number's text, or an empty text with entry set to the entry.
QString K5ComboOpenNumber(int value, int threshold, int& entry);

// ---- The tree

class TK5TreeModel final : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TK5TreeModel(QObject* parent = nullptr);

  // A skeleton is built between these two: the view is told once, at the end.
  void BeginUpdate();
  void EndUpdate();
  // Every node gone (inside an update, or on its own).
  void Clear();
  // A new last child of parent (-1: a top-level node); the node's number.
  int Add(int parent, const QString& text, std::uint32_t tag);

  int Count() const { return static_cast<int>(nodes_.size()); }
  QString Text(int node) const;
  std::uint32_t Tag(int node) const;
  int Parent(int node) const;
  int ChildCount(int node) const;
  int Child(int node, int row) const;
  // A changed text is shown at once (outside an update); an equal one is left alone.
  void SetText(int node, const QString& text);
  // Many texts at once: the view is told at the end, keeping what it has expanded.
  void BeginTextUpdate();
  void EndTextUpdate();

  QModelIndex IndexOf(int node) const;
  int NodeOf(const QModelIndex& index) const;

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // The node a drag carries; -1 when the data is not one of ours.
  static int DraggedNode(const QMimeData* data);

 private:
  struct Node {
    int parent;
    int row;
    std::uint32_t tag;
    QString text;
    std::vector<int> children;
  };
  std::vector<Node> nodes_;
  std::vector<int> top_;
  bool updating_ = false;
  bool textUpdating_ = false;
  bool textsChanged_ = false;
};

// The view: double clicks, clicks and typed characters go to the dialog; a drag of one node onto
// another is offered to the page (accept) and carried out by it (drop). The view itself never
// moves a node.
class TK5TreeView final : public QTreeView {
  Q_OBJECT
 public:
  explicit TK5TreeView(QWidget* parent = nullptr);

  std::function<bool(int from, int to)> acceptDrop;
  std::function<void(int from, int to)> drop;
  std::function<void(QChar ch)> keyTyped;

  TK5TreeModel* Nodes() const;
  // The node under a point of the viewport; -1 for none.
  int NodeAt(const QPoint& pos) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace orv
