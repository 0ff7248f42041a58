#pragma once
// A settings page of the K5 setup dialog: one content of its settings tree. A page is one file:
// a table of its items (group and field of the node tag, label, editor kind with its limits, the
// value text, the editor's opening value and what the commit stores) and the few hooks where it
// does more than the table says (its skeleton, a refresh after a commit, initialising, closing,
// drag and drop, the status tick).
//
// The dialog does what every page shares (Part of the tree framework): opening (busy cursor, tool
// bar, tree over the client area, title in the status bar, skeleton, values), placing one inline
// editor over a node, the key filters, Enter, the commit contract (editor detached first, the
// page's store, editor freed, texts refilled, "Zastosuj" re-evaluated), closing and initialising.
// Everything a page writes goes through the configuration accessors of k5/UK5Config.h or one
// UpdateK5InstRec, so each write holds the instance-table lock for that write alone.
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ui/k5setup/UK5Tree.h"

namespace orv {

class TK5Inst;
class TK5TreeModel;

enum class TK5EditorKind : std::uint8_t { None, Edit, Check, Combo };

// What an inline editor held when it was left.
struct TK5EditValue {
  TK5EditorKind kind = TK5EditorKind::None;
  std::uint32_t tag = 0;
  QString text;     // the text editor's text, or the editable list's text
  int index = -1;   // the list's selected entry (-1 none)
  bool checked = false;
};

// A list's entries, 0 to high, in this order.
struct TK5List {
  const char* const* items = nullptr;
  int high = -1;
};

// What an item row's functions are given: the page and the element byte b of the node's tag.
class TK5Page;
using TK5ItemText = QString (*)(TK5Page& page, std::uint8_t b);
using TK5ItemValue = int (*)(TK5Page& page, std::uint8_t b);
using TK5ItemStore = void (*)(TK5Page& page, std::uint8_t b, const TK5EditValue& v);

// One row of a page's item table: the node (group a, field c; b is the element) and its editor.
struct TK5Item {
  std::uint8_t group;
  std::uint8_t field;
  const char* label;        // fixed width, so the values line up in the monospaced tree
  TK5EditorKind editor;
  int width = 0;            // pixels: text editor and list
  int maxLength = 0;        // text editor
  TK5KeyFilter filter = TK5KeyFilter::EnterOnly;
  TK5List list{};           // list entries
  TK5ItemText text = nullptr;      // the value text after the label
  TK5ItemText editText = nullptr;  // text editor: the text it opens with
  TK5ItemValue value = nullptr;    // list: the value it opens on; check box: non-zero ticked
  TK5ItemStore store = nullptr;    // the commit; none: the editor only closes
  int style = kK5ComboFixed;       // list style
  int threshold = 255;             // editable list (see K5ComboOpenNumber)
  TK5ItemValue fieldNo = nullptr;  // editable list: the SMDR field number; none: 31
};

class TK5Page {
 public:
  explicit TK5Page(TK5Inst& dlg) : dlg_(dlg) {}
  virtual ~TK5Page() = default;
  TK5Page(const TK5Page&) = delete;
  TK5Page& operator=(const TK5Page&) = delete;

  // The tree's Tag while the page is open (kK5Page...), and the commit kind of its editors.
  virtual std::uint8_t Number() const = 0;
  virtual std::uint8_t CommitKind() const = 0;
  virtual std::span<const TK5Item> Items() const { return {}; }
  // Left edge of the editors of group a, in characters of the tree's font past the node's text
  // rectangle (the label's width: 23 characters are the 161 pixels of 7-pixel characters).
  virtual int EditorColumn(std::uint8_t a) const;

  // Clears the tree and adds the skeleton between BeginUpdate and EndUpdate; no values yet.
  virtual void Build(TK5TreeModel& nodes) = 0;
  // Writes label and value into every item node.
  virtual void Fill();
  // After a commit of the node tagged so: what changed (by default everything).
  virtual void Refresh(std::uint32_t tag);

  // The double click: places the editor of the selected node's row (none for group nodes).
  virtual void Launch(int node);
  // The store of a commit: the row's store function. The editor is already gone from the tree.
  virtual void Commit(const TK5EditValue& v);

  // "Zainicjuj domyślnymi nastawami": whether it asks first, and what it does after a Yes.
  virtual bool AsksBeforeInitialise() const { return true; }
  virtual void Initialise() {}
  // "Zamknij edytor i zachowaj nastawy": first whether the page may close at all (false keeps
  // it open), then before the tree is hidden, and after.
  virtual bool MayClose() { return true; }
  virtual void BeforeClose() {}
  virtual void AfterClose() {}
  // A click on a node (only the PABX page binds one).
  virtual bool BindsClick() const { return false; }
  virtual void Click(int node) { (void)node; }
  // Drag and drop between two nodes of the page: on the PABX page the page chooses the nodes
  // that take a drop, beside the framework's own rule.
  virtual bool AcceptDrop(int from, int to) { (void)from, (void)to; return false; }
  virtual void Drop(int from, int to) { (void)from, (void)to; }
  // "Kopiuj nastawy" (only the ports page copies).
  virtual void CopySettings() {}
  // The status timer's tick while the page is open: true restarts the timer.
  virtual bool StatusTick() { return true; }

  TK5Inst& Dialog() { return dlg_; }
  std::uint8_t Instance() const;
  // The row of (group, field), or nullptr.
  const TK5Item* FindItem(std::uint8_t group, std::uint8_t field) const;
  // "label" + value text of a node's row; an empty text for a node without a row.
  QString ItemNodeText(std::uint32_t tag);

 protected:
  // Fills the item nodes among [first, last].
  void FillRange(int first, int last);

  TK5Inst& dlg_;

 private:
  mutable std::vector<std::int16_t> rowOf_;  // (group << 8 | field) -> row, built on first use
};

// The page of a number (kK5Page...): ports here, the others in their own files.
std::unique_ptr<TK5Page> MakeK5Page(std::uint8_t number, TK5Inst& dlg);

// Each page file defines its maker.
std::unique_ptr<TK5Page> MakeK5PabxPage(TK5Inst& dlg);
std::unique_ptr<TK5Page> MakeK5PortsPage(TK5Inst& dlg);
std::unique_ptr<TK5Page> MakeK5CardPage(TK5Inst& dlg);
std::unique_ptr<TK5Page> MakeK5ExtensionsPage(TK5Inst& dlg);
std::unique_ptr<TK5Page> MakeK5ModemsPage(TK5Inst& dlg);
std::unique_ptr<TK5Page> MakeK5IpModulePage(TK5Inst& dlg);

// The text of entry i of a list; empty outside it.
QString K5ListText(const TK5List& list, int i);

}  // namespace orv
