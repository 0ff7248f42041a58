#pragma once
// TK5Inst, "Instalacja rejestratora": the modal dialog in which the operator installs and
// configures one K5 instance (1-8). It edits the live instance record (k5/UK5Inst.h) in place;
// only the 4,608-byte device image goes to the recorder (Konfiguracja_Zapis), and the system
// window's apply stores the record with the rest of the settings afterwards.
//
// The connection kind is the exception: the running collector fetches by it, so choosing another
// "Połączenie" only shows that kind's diagram. The kind goes into the record when "OK" or
// "Zastosuj" is pressed, and for the time of an exchange the operator starts with the recorder
// (which runs over the instance's link of that kind); "Anuluj" puts back the kind last kept.
// The status timer does not read over a kind that was not kept: it stops instead.
//
// The dialog's parts, one file each: the frame (UK5Inst.cpp: layout, connection kind, source and
// network fields, OK and cancel), the port test, search, timers and strip (UK5InstLink.cpp), the
// exchanges with the recorder (UK5InstIo.cpp), the settings tree with its inline editors and
// pages (UK5InstTree.cpp, UK5Page.h), and one file per page.
//
// Every device exchange of the dialog runs inside a TExchange guard: while one runs (a box that
// an exchange shows turns the event loop), timer ticks skip themselves and the operator's clicks
// on device actions are ignored, so no second exchange starts inside the first.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "k5/UK5Command.h"
#include "k5/UK5Inst.h"
#include "ui/k5setup/UK5Page.h"
#include "ui/k5setup/UK5Pictures.h"
#include "ui/k5setup/UK5Tree.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace orv {

class TK5Copy;
class TK5Smdr;

// Opens the dialog for instance 1-8, owned by the window, modally; frees it afterwards. Returns
// 0. An instance outside 1-8 opens nothing.
int ShowK5Setup(QWidget* owner, std::uint8_t instance);
// The dialog while ShowK5Setup runs; nullptr otherwise.
class TK5Inst;
TK5Inst* K5SetupDialog();

// The property that marks an inline editor of the settings tree (its value: the commit kind).
inline constexpr char kEditorProperty[] = "k5EditorKind";

// Connection combo items.
inline constexpr int kK5ItemCable = 0;
inline constexpr int kK5ItemModem = 1;
inline constexpr int kK5ItemSource = 2;
inline constexpr int kK5ItemNetwork = 3;
inline constexpr int kK5ItemCard = 4;
// The item of a stored connection kind; -1 for a kind the combo does not know.
int K5ConnectionItem(std::uint8_t linkKind);

// The alarm column of the status panel: level x 100 / capacity rounded (halves to even) and "%",
// or "--" when that is 0 or the capacity text is 0 or not a number.
QString K5AlarmText(std::uint32_t alarmLevel, const QString& capacityText);
// The capacity back from its panel text (apostrophes between thousands); false when not a number.
bool K5CapacityFromText(const QString& text, std::int64_t& capacity);
// 1'234'567
QString K5Thousands(std::uint32_t value);

// The service key chord: three letters held together at a click on the service picture. A
// setting ("ServiceChord=" in K5Setup.ini of the data folder), empty by default, so no service
// dialog opens until an installer sets one. Letters outside A-Z or a count other than three give
// no chord.
QString K5ServiceChord();

class TK5Inst : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Inst(QWidget* owner);
  ~TK5Inst() override;  // FormDestroy

  // Sets Prof and runs the dialog modally; the modal result.
  int ShowProfil(std::uint8_t Profil);
  // Sets Prof and shows the dialog without a modal loop (the opening runs as for ShowProfil);
  // for tests and the benchmark, which drive it from outside.
  void OpenProfil(std::uint8_t Profil);

  // ---- Fields of the form
  std::uint8_t Prof = 1;
  std::int32_t PozX = 0;
  std::int32_t PozY = 0;
  QLineEdit* Edit = nullptr;          // the inline editor now open, or none
  QComboBox* ComboBox = nullptr;
  QCheckBox* CheckBox = nullptr;
  std::uint8_t Anim = 0;
  bool First = false;
  std::unique_ptr<TKonfig> KonfigRd;  // the recorder's side (72,069 bytes: on the heap)
  bool KonfigTst = false;
  std::array<std::uint8_t, 128> Hardware{};
  TK5Smdr* Smdr = nullptr;            // the SMDR preview or terminal while it exists
  TK5Copy* Copy = nullptr;            // the copy dialog, made on first use

  // ---- Controls (objectName = the name here)
  QComboBox* Polaczenie = nullptr;
  QLabel* LabelPolaczenie = nullptr;
  QFrame* Panel1 = nullptr;
  // Panel values: Par1 capacity, Par2 free, Par3 used, Par4 alarm, Par5 date, Par6 time,
  // Par7 number, Par8 version, Par9 ports; Last1-Last3 the last record (time since, date, time).
  std::array<QLabel*, 9> Par{};
  std::array<QLabel*, 3> Last{};
  QPushButton* Zastosuj = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Szukaj": recorder or modem on all ports
  QPushButton* BitBtn2 = nullptr;  // "OK"
  QPushButton* BitBtn3 = nullptr;  // "Anuluj"
  QPushButton* BitBtn5 = nullptr;  // the strip's way back
  QPushButton* BitBtn6 = nullptr;  // "Szukaj": IP module finder
  QPushButton* Button2 = nullptr;  // "Ustaw": Lumo configuration
  QGroupBox* PortGroup = nullptr;
  std::array<QRadioButton*, 9> Port{};  // Port1-Port8 "COM1:"-"COM8:", Port9 "USB:"
  QComboBox* ComboBox1 = nullptr;       // PABX list
  QLabel* PabxTitle = nullptr;
  QGroupBox* Zrodlo = nullptr;          // "Źródło danych"
  std::array<QRadioButton*, 5> Source{};
  QLineEdit* SourceFile = nullptr;
  QLineEdit* SourceDir = nullptr;
  QCheckBox* DeleteAfter = nullptr;     // "Usuń plik(i) po zaimportowaniu"
  QCheckBox* ExcludeFile = nullptr;     // "Wyklucz plik"
  QLineEdit* LumoHost = nullptr;
  QLineEdit* LumoPort = nullptr;
  QComboBox* Decoder = nullptr;
  QLabel* NetAddressLabel = nullptr;
  QLineEdit* NetAddress = nullptr;
  QLabel* NetPortLabel = nullptr;
  QLineEdit* NetPort = nullptr;
  QLabel* VRej = nullptr;    // version on the recorder picture
  QLabel* VKarta = nullptr;  // card name
  QLabel* LIpTyp = nullptr;  // IP type
  QLabel* CInfo = nullptr;   // card help text
  std::array<QLabel*, 2> LSmdr{};  // SMDR line labels
  QStatusBar* StatusBar1 = nullptr;
  QTimer* Timer1 = nullptr;  // status, 1,000 ms
  QTimer* Timer2 = nullptr;  // Enter commits, 1 ms
  QTimer* Timer3 = nullptr;  // modem, 500 ms
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;  // "Zamknij edytor i zachowaj nastawy"
  QToolButton* ToolButton2 = nullptr;  // "Zainicjuj domyślnymi nastawami"
  QToolButton* ToolButton4 = nullptr;  // "Kopiuj nastawy"
  QToolButton* ToolButton5 = nullptr;  // "Rozpoznaj automatycznie" (PABX page; does nothing)
  QToolButton* ToolButton6 = nullptr;  // "Sprawdź ustawienia" (PABX page; does nothing)
  TK5TreeView* TreeView1 = nullptr;
  TK5TreeModel* TreeNodes = nullptr;

  // Pictures of the diagram.
  TK5Picture* ImgCentrala = nullptr;      // "Centrala abonencka"
  std::array<TK5Picture*, 4> ImgLinia{};  // telephone lines
  TK5Picture* ImgSmdr = nullptr;          // SMDR line
  TK5Picture* ImgPodglad = nullptr;       // "Podgląd Smdr"
  TK5Picture* Image7 = nullptr;           // "Rejestrator"
  TK5Picture* ImgRs232 = nullptr;         // the recorder's RS232 port
  TK5Picture* ImgUsb = nullptr;           // the recorder's USB port
  TK5Picture* ImgRj11 = nullptr;          // the recorder's RJ11 port
  TK5Picture* ImgKarta = nullptr;         // "Karta pamięci ( opcja )"
  TK5Picture* ImgTest = nullptr;          // "Test komunikacji" / "Testuj połączenie"
  TK5Picture* ImgStatus = nullptr;        // "Odczytuj status rejestratora"
  TK5Picture* ImgOdczyt = nullptr;        // "Odczyt konfiguracji rejestratora"
  TK5Picture* ImgGniazdo = nullptr;       // "Gniazdo rozszerzeń"
  TK5Picture* ImgPodlaczenie = nullptr;   // "Podłączenie rozszerzenia"
  std::array<TK5Picture*, 4> ImgRozsz{};  // "Rozszerzenia rejestratora"
  TK5Picture* ImgModemRej = nullptr;      // "Modem rejestratora"
  TK5Picture* ImgModemPc = nullptr;       // "Modem komputera" (modems page)
  TK5Picture* ImgModemLinia = nullptr;    // "Modem komputera" on the modem line (search)
  TK5Picture* ImgLiniaTel = nullptr;      // the telephone line between the modems
  TK5Picture* ImgZdalny = nullptr;        // "Łącz ze zdalnym modemem"
  TK5Picture* ImgTerminal = nullptr;      // "Terminal"
  TK5Picture* Image35 = nullptr;          // "Ustawienia portów"
  TK5Picture* ImgModulIp = nullptr;       // "Ustawienia modułu IP"
  TK5Picture* ImgSerwis = nullptr;        // the service picture
  TK5Picture* ImgPodgladPliku = nullptr;  // "Podgląd pliku"
  TK5Picture* ImgPlik = nullptr;          // "Plik z rozmowami"
  TK5Picture* ImgKomputerPlik = nullptr;  // "Komputer"
  std::array<TK5Picture*, 5> ImgSiec{};   // "Sieć Ethernet"
  std::array<TK5Picture*, 2> ImgKabel{};  // cables: recorder side, computer side
  TK5Picture* ImgComPc = nullptr;         // the computer's serial port
  TK5Picture* ImgUsbPc = nullptr;         // the computer's USB port
  TK5Picture* ImgKomputer = nullptr;
  TK5Picture* ImgMonitor = nullptr;
  TK5Picture* ImgMysz = nullptr;

  // ---- The frame (Part of the dialog)
  void FormShow();
  void PolaczenieChange();
  // The stored kind of the combo's item (0 or 1 for "Kabel" by the "USB:" button).
  std::uint8_t KindOfItem(int item) const;
  // The kind the combo shows, and the one in the instance record (what the collector uses).
  std::uint8_t ChosenKind() const;
  std::uint8_t StoredKind() const { return LinkKind(); }
  // The chosen kind into the record (when it differs).
  void ApplyLinkKind();
  // "OK" and "Zastosuj": the chosen kind is kept from now on.
  void KeepLinkKind();
  // A port button checked: the port test (button 0-8: COM1-COM8, USB).
  void PortClick(int button);
  void BitBtn1Click();  // search
  bool SearchRunning() const { return searching_; }
  void Timer1Timer();
  void Timer3Timer();
  void Panel1Click();   // the status timer on or off
  void FormDeactivate();
  void BitBtn5Click();
  void BitBtn2Click();  // OK
  void BitBtn3Click();  // Anuluj
  void ServiceClick();
  void TerminalClick();
  void StoreSourceGroup();
  void NetworkChanged(bool leaving, bool portField);
  // Is the SMDR preview form there?
  bool PreviewOpen() const { return Smdr != nullptr; }
  bool Shrunk() const;

  // ---- The exchanges with the recorder
  bool Konfiguracja_Odczyt(bool status, bool changes);
  bool Konfiguracja_Zapis();
  void CommunicationTest();
  void SmdrPreviewOn();
  void SmdrPreviewOff();
  // The configuration-read picture: the full read, refused while the preview runs.
  void ConfigReadClick();
  // The memory-card picture: changes read, then the card page when a card is known.
  void CardClick();
  // Whether an exchange of the dialog runs now.
  bool ExchangeRunning() const { return exchange_ > 0; }
  // While one lives, an exchange of the dialog runs; the last one to end puts the cursor back.
  class TExchangeGuard {
   public:
    explicit TExchangeGuard(TK5Inst& dlg) : dlg_(dlg) {
      if (dlg_.exchange_++ == 0) dlg_.ApplyLinkKind();
    }
    ~TExchangeGuard() {
      if (--dlg_.exchange_ == 0) dlg_.SetCursorKind(Qt::ArrowCursor);
    }
    TExchangeGuard(const TExchangeGuard&) = delete;
    TExchangeGuard& operator=(const TExchangeGuard&) = delete;

   private:
    TK5Inst& dlg_;
  };
  // The hourglass (Qt::WaitCursor), the application-starting cursor (Qt::BusyCursor) or the
  // default (Qt::ArrowCursor), over the whole application.
  void SetCursorKind(Qt::CursorShape shape);

  // ---- The settings tree
  // Opens a page (the steps every opener takes) with its status-bar title.
  void OpenPage(std::uint8_t number, const QString& title);
  TK5Page* CurrentPage() const { return page_.get(); }
  // The tree's Tag: the last page opened (0 before any).
  std::uint8_t TreePage() const { return treeTag_; }
  bool PageOpen() const;
  void ClosePage();       // "Zamknij edytor i zachowaj nastawy"
  void InitialisePage();  // "Zainicjuj domyślnymi nastawami"
  void ToolButton4Click();
  // The double click on the selected node; node -1: the current one.
  void LaunchEditor(int node = -1);
  void FreeEditors();
  QLineEdit* CreateTreeEdit(std::uint8_t kind, int top, int left, int width, int maxLength,
                            std::uint32_t tag, const QString& text, bool signedNumber, bool hex,
                            bool digitsStar);
  QCheckBox* CreateTreeCheckBox(std::uint8_t kind, int top, int left, std::uint32_t tag,
                                bool checked);
  QComboBox* CreateTreeComboBox(std::uint8_t kind, int top, int left, int width,
                                std::uint32_t tag, int value, const TK5List& entries, int style,
                                int threshold, int fieldNo);
  // The commit routine of an editor (its focus left it, or Enter).
  void CommitEditor(QWidget* editor);
  void Timer2Timer();
  // Drag and drop between two nodes (the view's drag handlers call these).
  bool TreeView1DragOver(int from, int to);
  void TreeView1EndDrag(int from, int to);
  void TreeView1Click(int node);
  void TreeView1KeyPress(QChar ch);
  // The node the tree has selected; -1 for none.
  int SelectedNode() const;
  void SelectNode(int node);

  // ---- Shared by the pages
  // "Zastosuj" by the rule: the instance's configuration differs from KonfigRd, or KonfigTst
  // is false.
  void UpdateZastosuj();
  bool KonfigDiffers() const;
  // The recorder's port count (Hardware byte 0; 0 is 256).
  int HardwarePorts() const { return Hardware[0] == 0 ? 256 : Hardware[0]; }
  // Shows a box through the message service with the dialog's time-out and default.
  int Box(const QString& text, const char* caption, std::uint32_t flags);
  void SetStatusText(const QString& text);
  QString StatusText() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildForm();
  void BuildDiagram();
  void BuildPanel();
  void BuildSourceGroup();
  void BuildTree();
  void AttachPortButtons(bool attach);
  void AttachSourceHandlers(bool attach);
  void ShowPortPictures();
  void ShowExtensionPictures();
  void ShowCardLabel();
  void HideDiagram();
  void SetPortChecked(int button, bool checked);
  bool TryPort(int button);
  void SetPanelRunning(bool running);
  void FillStatus(const K5BufferState& st);
  void ReadFailed(bool connected);
  // The end of an exchange: status text cleared, communication picture idle, default cursor.
  void EndExchange();
  void CloseLinks();
  std::uint8_t LinkKind() const;
  void SetLinkKind(std::uint8_t kind);
  void ApplyHintStyle();
  // Key filters, Enter, focus loss and the context menu of the inline editors.
  bool EditorEvent(QObject* watched, QEvent* e);

  std::unique_ptr<TK5Page> page_;
  std::uint8_t treeTag_ = kK5PageNone;
  int exchange_ = 0;           // nesting depth of TExchangeGuard
  std::uint8_t keptKind_ = 0;  // the record's kind at opening, or at the last OK or "Zastosuj"
  bool searching_ = false;
  bool committing_ = false;    // a commit runs: focus events it causes are ignored
  bool deactivateAttached_ = false;
  bool shown_ = false;
  std::uint8_t editorKind_ = kK5CommitNone;
  QPointer<QWidget> editorWidget_;
  int overrideCursors_ = 0;
};

}  // namespace orv
