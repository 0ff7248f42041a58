#pragma once
// The system window: the operator's one screen. Created hidden at start-up, it lives as long as
// the process; the tray icon brings it up. Its five pages: the channel status panel with the
// channel settings tree, the system page with the engine, module and card buttons and the system
// settings tree, the P7 extensions, the hidden console and the SIP number list.
//
// The handlers live in several files by area, so each can grow on its own:
//   USystemSet.cpp         the form, its life cycle, OK/Anuluj/Zastosuj, Start/Stop, module and
//                          card buttons, the SIP list buttons, the buttons "RUN[]" presses
//   USysSetRefresh.cpp     Timer1Timer: engine buttons, the page in front, the script debugger
//   USysSetTrees.cpp       the two settings trees (build and refresh)
//   USysSetPanel.cpp       the status panel's views, view buttons, scroll bar, row buttons
//   USysSetSystemTab.cpp   the system page's commands, the console, the apply routine
//   USysSetEditors.cpp     the trees' in-place editors, the channel tree's double click and the
//                          commit every editor ends in (rules in UChannelCommit)
//   USysSetSystemItems.cpp the system tree's service, folder, registration, card, billing,
//                          network, module and start-up items (their table in USystemItems)
//   USysSetDialogs.cpp     the windows of other areas this one opens (monitors, prompt choice,
//                          USB card description, PRI set-up), one function each
//   USysSetPopups.cpp      the pop-up menus of the channel rows and status lines
//   USysSetProgram.cpp     the channel program panel and editor
//   USysSetCopy.cpp        copying channel settings
//   USysSetTabs.cpp        the SIP list's pop-up and switch, the P7 page's edits
//   USysSetTray.cpp        the tray icon
// Each page is a widget class of its own, laid out by Qt (UChannelPage with UStatusPanel and
// UProgramPanel, USystemPage, UP7Page, UConsolePage, USipPage); the window keeps a pointer to
// every control under its original name. Every control's objectName is its name in the original
// form ("Button1", "TreeView2", ...).
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "server/UClientRemote.h"
#include "ui/window/UChannelCommit.h"
#include "ui/window/UChannelTree.h"
#include "ui/window/USysSetDialogs.h"
#include "ui/window/UTextTreeModel.h"
#include "ui/window/UWindowLayout.h"

namespace orv {

class TAuto;
class TCopy1;
class TSipPage;
class TStatusPanel;

// A Delphi-style tag on a control (view numbers, row numbers, card numbers, level modes).
int Tag(const QObject* o);
void SetTag(QObject* o, int tag);

class TSysSet : public QWidget, public SystemButtons {
  Q_OBJECT
 public:
  explicit TSysSet(QWidget* owner);
  ~TSysSet() override;  // FormDestroy: presses Stop when Stop is enabled

  static constexpr int kRows = 16;
  static constexpr int kP7Rows = 16;

  // ---- SystemButtons: "RUN[]" presses a button from a session thread; the press runs on the
  // window's thread and returns when the handler has returned (or at once when the program stops).
  void Press(SystemButton button) override;

  // ---- life cycle
  void FormCreate();
  void FormShow();
  void FormClose();

  // ---- settings trees (USysSetTrees.cpp)
  void BuildChannelTree();
  // One channel 1-256 (channel 256 included); anything else does nothing.
  void RefreshChannelTree(std::uint16_t channel);
  // Every channel.
  void RefreshChannelTreeAll();
  void BuildSystemTree();
  void RefreshSystemTree();

  // ---- status panel (USysSetPanel.cpp)
  void BuildStatusView(int firstChannel, int view);
  int FirstChannel() const;  // ScrollBar1's position + 1
  int ViewMode() const;      // the tag of BitBtn6
  // The level markers of the rows in view: trigger level green, hold level red.
  void PaintBox1Paint(QPainter& canvas);
  void LCDMouseEnter(int row);
  void LCDMouseLeave(int row);

  // ---- in-place editors of both settings trees (USysSetEditors.cpp). At most one is open; it
  // carries the item key as its objectName ("Ust" in the system tree) and the channel or item
  // index as its tag, and commits through CommitSetting when it loses the focus. The builders
  // take the tree and the place in its viewport's coordinates first.
  void ShowInplaceEdit(QTreeView* tree, int top, int left, int width, int maxLength, int tag,
                       const QString& text, const QString& name, bool digitsOnly, std::int64_t maxValue,
                       const QString& hint);
  void ShowInplaceCheckBox(QTreeView* tree, int top, int left, int tag, bool checked, const QString& name,
                           const QString& hint);
  void ShowInplaceComboBox(QTreeView* tree, int top, int left, int width, int tag, int selected, int count,
                           const QStringList& items, const QString& name, const QString& hint);
  void ShowInplaceTrackBar(QTreeView* tree, int top, int left, int tag, int position, const QString& name,
                           int maximum, const QString& hint);
  void ShowInplaceCheckList(QTreeView* tree, int top, int left, int width, int tag, std::uint32_t value,
                            int count, const QStringList& items, const QString& name, const QString& hint);
  // Frees the open editor without committing it (a double click's first step).
  void FreeInplaceEditor();
  // The open editor's control, nullptr when none is open.
  QWidget* OpenEditor() const;
  // Where a double click on `node` opens its editor: the text's top - 2, its left + leftOffset.
  QPoint EditorPlace(QTreeView* tree, const QModelIndex& node, int leftOffset) const;
  // The focus-loss handler of every editor: schedules the apply, stores the value by the editor's
  // name (channel items here, "Ust" through CommitSystemItem), frees the editor, rewrites the
  // trees. Runs once per editor; focus changes caused by its own boxes are ignored.
  void CommitSetting(QWidget* editor);
  // The system tree's branch of the commit: stores by the item index in value.tag.
  void CommitSystemItem(const TInplaceValue& value);
  // The value an editor holds now.
  TInplaceValue InplaceValue(QWidget* editor) const;
  // ---- system tree items of reports and alarms, TAPI/CTI, database, VoIP, recording filters and
  // number rules (USysSetReportItems.cpp). Open: the item's example box, editor or formula tester;
  // Commit: stores an editor of those items. Both return false for any other index.
  bool OpenReportCtiFilterItem(int index);
  bool CommitReportCtiFilterItem(const TInplaceValue& value);
  QLineEdit* Edit = nullptr;
  QComboBox* ComboBox = nullptr;
  QCheckBox* CheckBox = nullptr;
  QSlider* TrackBar = nullptr;
  QListWidget* CheckList = nullptr;
  QWidget* Panel = nullptr;     // the check box's or the track bar's carrier
  std::int64_t MaxEdit = 0;     // the open edit box's largest number (-1: none)

  // ---- system tree: services, folders, registration options, advanced, billing, network,
  // connected hardware and assistance items (USysSetSystemItems.cpp)
  // Where the editor of system item `index` opens: over its value, right after its label. The
  // tree is scrolled so that `width` pixels of the editor are in view (a default width when 0)
  // while its left edge stays in view.
  QPoint SystemItemPlace(int index, int width = 0);
  // Opens the editor or runs the dialog of one of these items; false when the index is none of
  // them (a header, a display-only item, or an item of the other groups).
  bool OpenSystemItem(int index);

  // ---- the apply routine (Zastosuj and Timer5)
  // Also says, in the status line, that billing tables changed since the last apply take effect
  // at the next start of recording (the collector loads them when it starts).
  void ZastosujClick();
  // A setting changed in the window: enables Zastosuj and starts Timer5 unless it runs.
  void SettingsChanged();
  // Timer5's tick: the apply, once the clock has reached 60 s after the first change.
  void Timer5Timer();

  // ---- loops of this window's own (monitor windows, modal dialogs) that a shut-down must end
  // before the window may go.
  bool NestedLoopRunning() const { return nestedLoops_ > 0; }
  void EndNestedLoops();

  // ---- the status refresh (USysSetRefresh.cpp)
  void Timer1Timer();

  // ---- the SIP list, grid row r 1-256 and column 0-3 as the original grid numbers them
  QString SipCell(int column, int row) const;
  void SetSipCell(int column, int row, const QString& text);

  // ---- controls
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet5;
  QWidget* TabSheet3;
  QWidget* TabSheet4;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Anuluj
  QPushButton* Zastosuj;
  // The window's own notes beside its buttons (not a setting; empty at first).
  QLabel* StatusLine;

  // page 0: the channel status panel
  TStatusPanel* StatusPanel;
  std::array<QLabel*, kRows> Kanal{}, Typ{}, RTime{}, PTime{}, CData{}, MData{}, RData{}, SData{},
      LCD{}, DTMF{}, Info{};
  std::array<QProgressBar*, kRows> LevCh{};
  std::array<QToolButton*, kRows> TreeButton{};     // SpeedButton1, SpeedButton3-17
  std::array<QToolButton*, kRows> ProgramButton{};  // SpeedButton2, SpeedButton18-32
  std::array<QFrame*, kRows> Bevel{};               // the row separators, as wide as the row
  QFrame* Shape7 = nullptr;                         // view 1's backgrounds
  QFrame* Shape8 = nullptr;
  QScrollBar* ScrollBar1;
  QGroupBox* GroupView;  // " Widok : "
  QPushButton* BitBtn6;
  QPushButton* BitBtn7;
  QPushButton* BitBtn8;
  QPushButton* BitBtn9;
  QPushButton* BitBtn10;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label68;
  QLabel* Label69;
  QLabel* Label70;
  QLabel* Label38;
  QWidget* PaintBox1;
  QWidget* Panel1;
  QComboBox* ComboBox1;
  QPushButton* BitBtn3;
  QCheckBox* CheckBox11;  // "Debug"
  QPushButton* BitBtn4;
  QLineEdit* Edit1;
  QPushButton* BitBtn5;
  QPushButton* BitBtn11;
  QPushButton* BitBtn12;
  QPlainTextEdit* Memo1;
  QLabel* Label83 = nullptr;  // the channel whose program was copied
  QPushButton* Kopiuj;
  QTreeView* TreeView1;

  // page 1: the system page
  QGroupBox* GroupSystem;  // " System rejestracji "
  QGroupBox* GroupBox6;    // " Bufory systemu "
  QLabel* K6Status;
  QLabel* K5Status;
  QLabel* P7Status;
  QLabel* W8Status;
  QLabel* T4Status;
  QLabel* StatK6;
  QLabel* StatK5;
  QLabel* StatP7;
  QLabel* StatW8;
  QLabel* StatT4;
  QLabel* StatSQL;
  QLabel* SQLStatus;
  QLabel* TypSQL;
  QLabel* TypK6;
  QLabel* TypK5;
  QLabel* TypP7;
  QLabel* TypW8;
  QLabel* TypT4;
  // The status values by their names: Label39 ... Label134 (see the .cpp for the list).
  QLabel* StatusLabel(int number) const;
  QComboBox* Modul;
  QPushButton* Button1;  // Start
  QPushButton* Button2;  // Stop
  QPushButton* Button3;  // Reset
  QPushButton* Button5;  // W8 Reset
  QPushButton* Button4;  // cl
  QPushButton* Button6;  // wd
  QPushButton* Button10;
  QPushButton* Button11;
  std::array<QPushButton*, 4> CardReset{};   // Button18-21, tags 17-20
  std::array<QPushButton*, 4> CardReinit{};  // Button35-38
  std::array<QPushButton*, 4> CardTest{};    // Button51-54
  QCheckBox* CheckBox2;
  QPushButton* Button83;
  QPushButton* Button67;
  QPushButton* Button68;
  QPushButton* Button82;
  QPushButton* Button34;
  QPushButton* Button13;
  QTreeView* TreeView2;

  // page 2: P7 extensions
  std::array<QCheckBox*, kP7Rows> MAc{};
  std::array<QLabel*, kP7Rows> MId{}, MPr{}, MZx{}, MTp{};
  std::array<QLineEdit*, kP7Rows> MIx{};
  std::array<QLabel*, 17> Image{};

  // page 3: console
  QCheckBox* CheckBox8;
  QComboBox* ComboBox2;
  QComboBox* ComboBox3;

  // page 4: SIP numbers
  TSipPage* SipPage;
  QTableWidget* StringGrid1;
  QCheckBox* CheckBox4;
  QPushButton* Button16;
  QPushButton* Button17;
  QLineEdit* Edit11;
  QPushButton* Button22;

  // timers
  QTimer* Timer1;
  QTimer* Timer2;
  QTimer* Timer3;
  QTimer* Timer4;
  QTimer* Timer5;

  // tray
  QSystemTrayIcon* TrayIcon1;  // nullptr where the desktop has no tray
  QWidget* TrayStandIn;        // the small window that stands in for it there
  void SetTrayAnimation(bool on);
  int TrayFrame() const { return trayFrame_; }

  // pop-up menus
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QMenu* PopupMenu3;
  QMenu* PopupMenu4;
  QMenu* PopupMenu5;
  QMenu* PopupMenu6;
  QMenu* PopupMenu7;

  TNodeInfoTable NodeInfo{};
  TTextTreeModel* ChannelTreeModel;
  TTextTreeModel* SystemTreeModel;

 public slots:
  void BitBtn1Click();
  void BitBtn2Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button5Click();
  void Button10Click();
  void Button11Click();
  void Button18Click();
  void Button16Click();
  void Button17Click();
  void Button22Click();
  void TrayIcon1Click();

  // ---- hooks of the other handlers: empty until their areas are built
  // status panel
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn9Click();
  void BitBtn10Click();
  void ScrollBar1Change();
  void LevChMouseDown(int row);
  void SpeedButton1Click(int row);
  void TreeView1Click();
  // program panel
  void SpeedButton2Click(int row);
  void ComboBox1Change();
  void ComboBox1Enter();
  void Memo1Change();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void Edit1Enter();
  void BitBtn11Click();
  void BitBtn12Click();
  void CheckBox11Click();
  // editors
  void TreeView1DblClick();
  void TreeView2DblClick();
  // copy
  void KopiujClick();
  // system page
  void Button4Click();
  void Button6Click();
  void Button35Click(int card);
  void Button51Click(int card);
  void Button67Click();
  void Button68Click();
  void CheckBox2Click();
  void Button82Click();
  void Button83Click();
  void Button34Click();
  // The six labels of " Bufory systemu " that open the console, by their place 1-6 in the order.
  void ConsoleLabelClick(int step);
  void TabSheet3Show();
  void CheckBox8Click();
  void Button75Click();
  void Button76Click();
  void Button77Click();
  void Button78Click();
  void Button79Click();
  // tabs
  void CheckBox4Click();
  void Timer3Timer();
  // pop-ups: the action chosen, by its objectName, on the row (or label) it was opened on
  void PopupAction(const QString& action, int row);
  void PopupMenu1Popup();

 public:
  // ---- copy, SIP list, P7 page and tray login (USysSetCopy.cpp, USysSetTabs.cpp, USysSetTray.cpp)
  // Steps of KopiujClick after the dialog's OK: copies from the source channel as the dialog
  // says, rewrites the channel tree and schedules the apply.
  void CopyChannels(const TCopy1& dialog, int source);
  // Dragging a channel node of TreeView1 onto another (absolute node indexes; -1 none): whether
  // the node may be dragged, and the drop, which copies every channel setting but the VLANs.
  bool TreeView1DragOver(int dragged) const;
  void TreeView1EndDrag(int dragged, int target);
  // The SIP grid, column 0-3 and row 1-256 as the original grid numbers them: an edited cell's
  // text, the double click that switches editing, and the "Wklej" pop-up.
  void StringGrid1SetEditText(int column, int row, const QString& text);
  void StringGrid1DblClick();
  void PopupMenu7Popup();
  void Wklej1Click();
  // The P7 page, row n 1-16: "Aktywny", a change of "Mapuj do kanałów", "Wyrejestruj".
  void MAcClick(int n);
  void MIxChange(int n, const QString& text);
  void ImageClick(int n);
  // A typed mapping of row n still waits for its second of quiet.
  bool P7MappingPending(int n) const;
  static constexpr int kP7MappingDelayMs = 1000;
  // How the tray click's login dialog is shown: exec() unless a test answers it.
  std::function<void(TAuto&)> ShowAuto;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildPage0();
  void BuildPage1();
  void BuildPage2();
  void BuildPage3();
  void BuildPage4();
  void BuildPopups();
  void BuildTray();
  // Each area's own connections, after the pages are built.
  void SetUpPanel();
  void SetUpPopups();
  void SetUpProgram();
  void SetUpSystemTab();
  // Copy, SIP list, P7 page, tray login.
  void SetUpCopy();
  void SetUpTabs();
  void ScheduleP7Mapping();
  struct TP7Pending {
    bool pending = false;
    QString text;
    std::uint64_t dueMs = 0;
  };
  std::array<TP7Pending, kP7Rows> p7Pending_{};
  bool loginOpen_ = false;
  // Event filters of the areas: true when the event was handled.
  bool PanelEvent(QObject* watched, QEvent* e);
  bool EditorEvent(QObject* watched, QEvent* e);
  bool ProgramEvent(QObject* watched, QEvent* e);
  bool SystemTabEvent(QObject* watched, QEvent* e);
  // Editors: the common steps of the builders, and detaching the open one.
  void AttachEditor(QWidget* control, QWidget* carrier, int tag, const QString& name, const QString& hint);
  QWidget* DetachEditor();
  // The channel tree's double click for one item.
  void OpenChannelEditor(const QModelIndex& node);
  // Runs a wait of the window's own (a monitor or a modal dialog), counted for the shut-down.
  template <class F>
  auto Nested(F&& wait) {
    struct Count {
      int& n;
      ~Count() { --n; }
    } count{++nestedLoops_};
    return wait();
  }
  int PopupChannel(int row) const;
  // The channel program panel: the channel chosen in ComboBox1 (1-256), save and its result.
  int ProgramChannel() const;
  bool SaveProgram();
  void AttachPopup(QWidget* w, QMenu* menu, int row);
  // The engine buttons and caption for the stopped or the running state.
  void ShowEngineStopped();
  void ShowEngineRunning();
  // Refresh pieces (USysSetRefresh.cpp).
  void RefreshEngineState();
  void RefreshChannelPage();
  void RefreshSystemPage();
  void RefreshP7Page();
  void RefreshConsolePage();
  void ScriptDebuggerCheck();

  TStatusLabels statusLabels_{};  // Label<n> of the system page and console by n
  int popupRow_ = 0;
  int trayFrame_ = 0;
  QTimer* trayTimer_ = nullptr;
  std::atomic<bool> gone_{false};  // set when the window is being destroyed
  bool committing_ = false;        // CommitSetting is running (its boxes move the focus)
  bool editDigits_ = false;        // the open edit box takes digits only
  bool programLoading_ = false;     // the memo is being filled, not edited
  std::uint64_t applyDueMs_ = 0;   // when Timer5's apply is due (tick of the core clock)
  int nestedLoops_ = 0;
  bool billingTablesChanged_ = false;  // by the billing configuration since the last apply
  // ---- the driver names the TAPI/CTI driver list opened with ("( brak )" first)
  QStringList ctiDriverChoices_;
  std::array<QLabel*, 6> consoleLabels_{};
};

}  // namespace orv
