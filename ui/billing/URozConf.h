#pragma once
// The billing configuration dialog "Konfiguracja rozliczania": the settings of one billing
// profile as a tree of 581 labelled rows (16 plans, 16 operator rules, two options). A
// double-click on a value row opens a small editor over it; the value is stored in the profiles
// block as soon as that editor loses the focus, and there is no undo ("&Anuluj" only closes).
// The pop-up menu of a plan's four table rows creates, edits or deletes the table file
// (URozConfTables.cpp).
//
// How a caller opens it: ShowBillingConfig(owner, profile) with the profile number 1-8 (0 or a
// number above 8 edits the default profile 0). It returns when the operator closes the dialog;
// the caller then saves the settings when it applies them (the profiles block is written by
// SaveAllSettings).
#include <QAbstractItemModel>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// True when the dialog changed billing tables: a plan's table of a kind, or a table file it
// created, edited or deleted. The billing engine loads its tables when recording starts, so such
// a change waits for the next start.
bool ShowBillingConfig(QWidget* owner, std::uint8_t profile);
// The note the windows show after such a change.
inline constexpr char kBillingTablesNote[] =
    "Zmiany tablic billingowych zaczną obowiązywać od następnego startu rejestracji.";

inline constexpr int kRozConfRows = 581;
inline constexpr int kRozConfFirstOperatorRow = 417;
inline constexpr int kRozConfTransferRow = 579;
inline constexpr int kRozConfLocalRow = 580;

// The area (0 plans, 1 operators), entry (0-15) and option of a value row.
struct TConfNodeInfo {
  std::uint8_t Obszar;
  std::uint8_t Pozycja;
  std::uint8_t Opcja;
};

// The fixed tree: rows by absolute number (depth-first), each with its parent, its label and
// the value record it points to. Texts change; the shape never does.
class TRozConfModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TRozConfModel(QObject* parent);

  void Build();  // BuildSettingsTree's rows
  int RowCount() const { return static_cast<int>(nodes_.size()); }
  const QString& Text(int row) const { return nodes_[static_cast<std::size_t>(row)].text; }
  const QString& Label(int row) const { return nodes_[static_cast<std::size_t>(row)].label; }
  // nullptr for headings and the two option rows.
  const TConfNodeInfo* Info(int row) const { return nodes_[static_cast<std::size_t>(row)].info; }
  int Parent(int row) const { return nodes_[static_cast<std::size_t>(row)].parent; }
  // Sets a row's text; the view hears of the rows that changed at Flush.
  void SetText(int row, const QString& text);
  void Flush();
  // How many rows the last Flush announced.
  int LastFlushed() const { return lastFlushed_; }

  QModelIndex IndexOf(int row) const;
  static int RowOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // NodeInfo[area][entry][option] as the original keeps it.
  TConfNodeInfo NodeInfo[2][16][32];

 private:
  struct Node {
    int parent;
    int row;  // among its siblings
    QString label;
    QString text;
    const TConfNodeInfo* info;
    std::vector<int> children;
  };
  int Add(int parent, const QString& label, const TConfNodeInfo* info);
  std::vector<Node> nodes_;
  std::vector<int> top_;
  std::vector<int> dirty_;
  int lastFlushed_ = 0;
};

class TRozConf : public QDialog {
  Q_OBJECT
 public:
  explicit TRozConf(QWidget* owner);
  ~TRozConf() override;

  int EdycjaNastaw(std::uint8_t Prof);
  // Profil and caption as EdycjaNastaw sets them, without the modal show.
  void Prepare(std::uint8_t Prof);
  // Whether billing tables changed since Prepare (see ShowBillingConfig).
  bool TablesChanged() const;

  void BuildSettingsTree();
  void ShowSettingValues();
  // Opens the editor of the selected row (nothing for a heading).
  void TreeView1DblClick();
  // The open editor's value into the profiles block; the editor is then removed.
  void StoreEditorValue();
  // Entry 0 "( brak )", then the names (less their extension) of the data folder's files that
  // match the mask, at most 255; returns how many entries, "( brak )" included.
  std::uint8_t ListTableFiles(const std::string& mask, std::vector<std::string>& list) const;
  static bool AcceptDigitsOnly(QChar key);

  // ---- the table rows' pop-up menu (URozConfTables.cpp)
  void TreeView1MouseDown(Qt::MouseButton button);
  void Nowa1Click();
  void Edytuj1Click();
  void Usun1Click();

  // The tree row selected (absolute number), -1 for none; selecting a row by number (tests).
  int SelectedRow() const;
  void SelectRow(int row);
  // The open in-place editor (at most one), or nullptr.
  QWidget* OpenEditor() const { return editor_; }

  std::uint8_t Profil = 0;
  int PozX = 0;
  int PozY = 0;
  std::uint8_t PObszar = 0;
  std::uint8_t PPozycja = 0;
  std::uint8_t POpcja = 0;

  QTreeView* TreeView1;
  TRozConfModel* Model;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QMenu* PopupMenu1;
  QAction* Nowa1;
  QAction* Edytuj1;
  QAction* Usun1;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void FormShow();
  QString ValueText(int row) const;
  void TakeRowPosition(int row);
  void DropEditor();
  void OpenTextEditor(const char* name, int offset, int width, int maxLength, bool digits,
                      const QString& text);
  void OpenChoiceEditor(const char* name, int offset, int width, const std::vector<std::string>& items,
                        int selected);
  void OpenSwitchEditor(const char* name, int offset, bool checked);
  void OpenDateEditor(const char* name, int offset, double date);
  void Place(QWidget* w, const char* name, int offset, int width);
  void OnFocusChanged(QWidget* old, QWidget* now);
  // The plan's table name of a kind (option 1-4) and its setter.
  std::string TableName(std::uint8_t entry, std::uint8_t option) const;
  void SetTableName(std::uint8_t entry, std::uint8_t option, const std::string& name);

  QWidget* editor_ = nullptr;
  std::uint8_t editorEntry_ = 0;
  // The plans' table names at Prepare, and whether a table file was written or deleted since.
  std::vector<std::string> tablesAtStart_;
  bool tableFilesChanged_ = false;
  std::vector<std::string> AllTableNames() const;
  QMetaObject::Connection focusWatch_;
};

}  // namespace orv
