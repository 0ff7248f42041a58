/*
 * Runs the dialog that reads the configuration record of a Lumo service, spreads it over five
 * pages and writes it back, and that can test a data source. Exchanges with the service are jobs
 * for a worker; a job's answer is a function run later on the window's thread, where the widgets
 * and LumoCnf are used. Three slots, wait_, status_ and count_, hold the calls still out and
 * decide whether an answer is still wanted. Wait disables the window until the answer or Esc. A
 * test writes the record, starts the source and then asks for its status on a timer, while a
 * second timer refreshes the buffered byte count.
 */
#include "ui/k5setup/UK5Lumo.h"

#include <QApplication>
#include <QCheckBox>
#include <QMetaObject>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <cstring>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "ui/ULumoNetPol.h"
#include "ui/common/KeyState.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

constexpr int kBoxMs = 30000;
// Ticks of Timer1, which come once a second, so a test is given up after two minutes.
constexpr int kTestTicks = 120;
// How often the dialog looks at Esc while the operator waits for an exchange.
constexpr int kEscWatchMs = 50;
const QString kCaption = QStringLiteral("Ustawienia wirtualnego rejestratora");

// Widgets placed on a page in two columns: a label over its control.
class TPlacer {
 public:
  explicit TPlacer(QWidget* page) : page_(page) {}
  // The page becomes the parent and so the owner of what is made here. A label takes 16 pixels and
  // pushes its control down: with y = 6 the label is at 6, the control at 22 to 44, and the next
  // row can start at 50.
  template <class W>
  W* Add(const char* name, const char* label, int x, int y, int w) {
    if (label != nullptr) {
      auto* l = new QLabel(QString::fromUtf8(label), page_);
      l->setGeometry(x, y, 420, 16);
      y += 16;
    }
    auto* widget = new W(page_);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(x, y, w, 22);
    return widget;
  }
  // The limit counts characters, while the record's fields count bytes of the ANSI text; PutText
  // makes the final cut.
  QLineEdit* Edit(const char* name, const char* label, int x, int y, int w, int max, bool password = false) {
    QLineEdit* e = Add<QLineEdit>(name, label, x, y, w);
    e->setMaxLength(max);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
  }
  // An item's position is the value stored in the record (see SetIndex and Index), so items may be
  // added at the end but not reordered.
  QComboBox* Combo(const char* name, const char* label, int x, int y, int w, std::initializer_list<const char*> items) {
    QComboBox* c = Add<QComboBox>(name, label, x, y, w);
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    return c;
  }
  QCheckBox* Check(const char* name, const char* text, int x, int y) {
    QCheckBox* c = Add<QCheckBox>(name, nullptr, x, y, 180);
    c->setText(QString::fromUtf8(text));
    return c;
  }
  QPushButton* Button(const char* name, int x, int y) {
    QPushButton* b = Add<QPushButton>(name, nullptr, x, y, 90);
    b->setText(QStringLiteral("Sprawdź"));
    // Buttons in a QDialog are auto-default, so without this Enter in an edit field could start a
    // test.
    b->setAutoDefault(false);
    return b;
  }

 private:
  QWidget* page_;
};

// Converts before it cuts, because N is a number of bytes: for a field of 32, a text of 40 ANSI
// bytes keeps its first 32.
template <std::size_t N>
void PutText(ShortString<N>& field, const QLineEdit* e) {
  std::string ansi = ToAnsi(Ss(e->text()));
  if (ansi.size() > N) ansi.resize(N);
  (void)field.SetRaw(ansi);
}

// A number typed into a field of max: not a number is 0; one that does not fit keeps the field
// (the range box says why). The record is packed: the value goes in by assignment.
template <class Set>
bool PutNumber(const QLineEdit* e, std::int64_t max, Set set) {
  // With max 65535, "502" is set and gives true; "70000" or "-1" shows the range box, gives false
  // and does not call set.
  const std::int64_t v = StrToInt64Val(Ss(e->text()));
  if (!InRangeOrBox(v, 0, max)) return false;
  set(v);
  return true;
}

// A value with no item clears the selection, so an unknown number in the record shows as an empty
// list and not as a wrong choice.
void SetIndex(QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); }
// No selection is stored as 0. A value that SetIndex could not show therefore turns into 0 once
// the page is collected.
std::uint8_t Index(const QComboBox* c) { return static_cast<std::uint8_t>(c->currentIndex() < 0 ? 0 : c->currentIndex()); }

}  // namespace

// One exchange handed to the worker. Given up, it stops at its next wait and its result is
// dropped: the flag is set on the window's thread, which is also where the result arrives.
struct TLumoCall {
  // Atomic because one thread sets it and another reads it; shared so that the worker can still
  // look at it after the dialog has let the call go or is destroyed.
  TLumoCancel cancel = std::make_shared<std::atomic<bool>>(false);
};

// Builds the widgets and timers without asking the service anything; the first read waits for the
// dialog to be shown. Of the three timers only Timer2 starts here.
TLumoConf::TLumoConf(QWidget* owner) : QDialog(owner) {
  InstallKeyStateTracker();  // Esc is looked at as the key state, whatever has the focus
  setObjectName(QStringLiteral("TLumoConf"));
  setWindowTitle(kCaption);
  setFixedSize(470, 420);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(6, 6, 458, 300);
  // The order is part of the stored data: a page's index is written as the record's Source and
  // handed to the test calls, so pages cannot be moved about freely.
  const char* const kPages[] = {"Port RS232", "Klient TCP/IP", "Serwer TCP/IP", "Klient FTP", "Serwer FTP"};
  QWidget* pages[5];
  for (int i = 0; i < 5; ++i) {
    pages[i] = new QWidget(PageControl1);
    pages[i]->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    PageControl1->addTab(pages[i], QString::fromUtf8(kPages[i]));
  }

  TPlacer p0(pages[0]);
  ComboBox1 = p0.Combo("ComboBox1", "Port", 8, 6, 100, {});
  // The index and not the COM number goes into the record: COM1: is 0 and COM3: is 2.
  for (int i = 1; i <= 32; ++i) ComboBox1->addItem(QStringLiteral("COM%1:").arg(i));
  // Ten digits are what the largest 32-bit speed, 4294967295, needs; Collect checks the value
  // itself.
  Edit2 = p0.Edit("Edit2", "Prędkość", 120, 6, 100, 10);
  ComboBox2 = p0.Combo("ComboBox2", "Bity danych", 8, 50, 100, {"5 bitów", "6 bitów", "7 bitów", "8 bitów"});
  ComboBox3 = p0.Combo("ComboBox3", "Bity stopu", 120, 50, 100, {"1 bit", "1.5 bitu", "2 bity"});
  ComboBox4 = p0.Combo("ComboBox4", "Parzystość", 232, 50, 100, {"NONE", "ODD", "EVEN", "MARK", "SPACE"});
  CheckBox2 = p0.Check("CheckBox2", " stan linii DTR", 8, 96);
  CheckBox3 = p0.Check("CheckBox3", " stan linii RTS", 200, 96);
  ComboBox9 = p0.Combo("ComboBox9", "Protokół", 8, 124, 260, {"Pobieraj surowe dane"});
  BitBtn3 = p0.Button("BitBtn3", 352, 238);

  TPlacer p1(pages[1]);
  Edit3 = p1.Edit("Edit3", "Adres hosta", 8, 6, 300, 64);
  // Five digits let 65535 in but also 99999, so the length does not replace the range check in
  // Collect.
  Edit4 = p1.Edit("Edit4", "Port", 320, 6, 60, 5);
  Edit17 = p1.Edit("Edit17", "Login", 8, 50, 180, 32);
  Edit18 = p1.Edit("Edit18", "Hasło", 200, 50, 180, 32, true);
  ComboBox5 = p1.Combo("ComboBox5", "Protokół", 8, 94, 260, {"Pobieraj surowe dane", "Panasonic KX-TD(A)(E) PCCNA"});
  BitBtn4 = p1.Button("BitBtn4", 352, 238);

  TPlacer p2(pages[2]);
  Edit5 = p2.Edit("Edit5", "Port", 8, 6, 60, 5);
  Edit19 = p2.Edit("Edit19", "Login", 8, 50, 180, 32);
  Edit20 = p2.Edit("Edit20", "Hasło", 200, 50, 180, 32, true);
  ComboBox6 = p2.Combo("ComboBox6", "Protokół", 8, 94, 260, {"Pobieraj surowe dane"});
  BitBtn5 = p2.Button("BitBtn5", 352, 238);

  TPlacer p3(pages[3]);
  Edit6 = p3.Edit("Edit6", "Adres hosta", 8, 6, 300, 64);
  Edit7 = p3.Edit("Edit7", "Port", 320, 6, 60, 5);
  Edit8 = p3.Edit("Edit8", "Login", 8, 50, 180, 32);
  Edit9 = p3.Edit("Edit9", "Hasło", 200, 50, 180, 32, true);
  CheckBox4 = p3.Check("CheckBox4", " Pasywny", 8, 94);
  Edit13 = p3.Edit("Edit13", "Plik rejestracji ( ścieżka dostępu wg konwencji używanego serwera FTP )", 8, 120, 430, 128);
  Edit21 = p3.Edit("Edit21", "Interwał kontroli", 8, 164, 60, 5);
  (new QLabel(QStringLiteral("s"), pages[3]))->setGeometry(72, 184, 12, 16);
  ComboBox7 = p3.Combo("ComboBox7", "Sposób pobierania danych", 120, 164, 200, {"Usuń plik po odczycie"});
  BitBtn6 = p3.Button("BitBtn6", 352, 238);

  TPlacer p4(pages[4]);
  Edit10 = p4.Edit("Edit10", "Port", 8, 6, 60, 5);
  Edit16 = p4.Edit("Edit16", "Data port", 80, 6, 60, 5);
  Edit11 = p4.Edit("Edit11", "Login", 8, 50, 180, 32);
  Edit12 = p4.Edit("Edit12", "Hasło", 200, 50, 180, 32, true);
  Edit15 = p4.Edit("Edit15", "Wirtualny katalog serwera", 8, 94, 430, 128);
  Edit14 = p4.Edit("Edit14", "Plik rejestracji w wirtualnym katalogu serwera", 8, 138, 430, 128);
  Edit22 = p4.Edit("Edit22", "Interwał kontroli", 8, 182, 60, 5);
  ComboBox8 = p4.Combo("ComboBox8", "Sposób pobierania danych", 120, 182, 200,
                       {"Usuń plik po odczycie", "Śledzenie zmian w pliku"});
  BitBtn7 = p4.Button("BitBtn7", 352, 238);
  // The server pages are shown as the service has them and written back unchanged.
  for (QWidget* w : {pages[2], pages[4]})
    for (QWidget* c : w->findChildren<QWidget*>()) c->setEnabled(false);

  auto* extra = new QLabel(QStringLiteral("Opcje dodatkowe :"), this);
  extra->setGeometry(10, 312, 200, 16);
  // Parented to the dialog and not to a page, so these options stay in view whichever page is
  // open.
  TPlacer below(this);
  CheckBox1 = below.Check("CheckBox1", "Zapis rejestracji do pliku", 10, 330);
  CheckBox1->setGeometry(10, 330, 220, 22);
  Edit1 = below.Edit("Edit1", "Port Lumo", 240, 314, 60, 5);
  StaticText1 = new QLabel(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(10, 360, 300, 18);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(270, 388, 90, 26);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(370, 388, 90, 26);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
  QPushButton* tests[] = {BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7};
  // i is captured by value and equals the index of the button's page. The buttons of pages 2 and 4
  // were disabled with their pages above, so in use the index is 0, 1 or 3.
  for (int i = 0; i < 5; ++i) connect(tests[i], &QPushButton::clicked, this, [this, i] { TestClick(i); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  Timer2->start();
  EscWatch = new QTimer(this);
  EscWatch->setObjectName(QStringLiteral("EscWatch"));
  EscWatch->setInterval(kEscWatchMs);
  connect(EscWatch, &QTimer::timeout, this, [this] { EscWatchTick(); });
  // For an owner that is a window, geometry() is in screen coordinates, so the two centres are
  // brought together on the screen.
  if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

// Answers may still be on their way and they hold pointers to the slots in this object. Giving up
// each call first makes them return before they touch a slot.
TLumoConf::~TLumoConf() {
  for (std::shared_ptr<TLumoCall>* call : {&wait_, &status_, &count_})
    if (*call) GiveUp(*call);
  // Takes back the wait cursor if a wait was cut off; without a wait it does nothing.
  EndWait();
  if (Timer1->isActive()) QApplication::restoreOverrideCursor();  // a test still running
}

// Host and Port are copied into the job, which uses no member of the dialog and has no cancel
// flag, so it may run even after the dialog is gone.
int TLumoConf::ConnectAndSet(const std::string& Host, std::uint16_t Port) {
  // The worker owns the connection: the target is set there, before the dialog's first read.
  LumoPost([Host, Port] { LumoSetTarget(Host, Port); }, nullptr);
  return exec();
}

bool TLumoConf::Busy() const { return wait_ || status_ || count_; }

// Runs work on the worker and the function it returns on the window's thread. work must therefore
// leave widgets alone and use values copied beforehand; whatever touches the dialog belongs in the
// returned function. The slot is filled before posting, so that even a quick answer finds its call
// there.
std::shared_ptr<TLumoCall> TLumoConf::Post(TWork work, std::shared_ptr<TLumoCall>* slot) {
  auto call = std::make_shared<TLumoCall>();
  *slot = call;
  const TLumoCancel cancel = call->cancel;
  LumoPost(
      [slot, call, cancel, work = std::move(work)] {
        std::function<void()> then = work();
        // Back on the window's thread; the dialog is there unless the call was given up.
        QMetaObject::invokeMethod(
            qApp,
            [slot, call, cancel, then = std::move(then)] {
              // The order of the two tests matters: after the dialog is destroyed slot points to
              // freed memory, and the flag, kept alive by the shared pointer, is what stops the
              // code from following it. The comparison drops the answer of a call that has been
              // replaced.
              if (cancel->load() || *slot != call) return;
              // Emptied before then runs, because then may open a message box, whose event loop
              // lets timers in, or post a new call into the same slot.
              slot->reset();
              then();
            },
            Qt::QueuedConnection);
      },
      cancel);
  return call;
}

// Needs a call that is set; the callers check that first. The flag goes up before the pointer is
// dropped, and the worker's own copy keeps the call alive until it is finished.
void TLumoConf::GiveUp(std::shared_ptr<TLumoCall>& call) {
  call->cancel->store(true);
  call.reset();
}

// For exchanges the operator has to wait for. failed runs when Esc ends the wait, not when the
// exchange itself fails; that result comes back through work's function. The disabled window keeps
// the operator from starting another one meanwhile.
void TLumoConf::Wait(TWork work, std::function<void()> failed) {
  // The buffered-bytes question gives way: the worker takes one exchange at a time.
  if (count_) {
    GiveUp(count_);
    // The dropped answer would have started Timer2 again. Without this line the count of waiting
    // data would not be refreshed any more.
    Timer2->start();
  }
  waitFailed_ = std::move(failed);
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Besides watching Esc, the running timer marks that a wait is on; EndWait relies on it.
  EscWatch->start();
  Post(
      [this, work = std::move(work)] {
        // The second half of the answer calls EndWait first, so then finds an enabled window and a
        // normal cursor and may show a box, close the dialog or start a test.
        std::function<void()> then = work();
        return std::function<void()>([this, then = std::move(then)] {
          EndWait();
          then();
        });
      },
      &wait_);
}

void TLumoConf::EndWait() {
  // Makes a second call harmless. Override cursors are stacked in Qt, so one restore too many
  // would take away a cursor set by somebody else.
  if (!EscWatch->isActive()) return;
  EscWatch->stop();
  waitFailed_ = nullptr;
  QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void TLumoConf::EscWatchTick() {
  if (!wait_ || !KeyHeld(Qt::Key_Escape)) return;
  // Moved out first, since EndWait clears waitFailed_. It is called last, when the window is
  // usable again, because it may show a box and close the dialog.
  std::function<void()> failed = std::move(waitFailed_);
  GiveUp(wait_);
  EndWait();
  if (failed) failed();
}

void TLumoConf::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A spontaneous show comes from the window system, for instance when a minimised window returns.
  // Reading again then would overwrite what the operator has typed.
  if (!e->spontaneous()) FormShow();
}

void TLumoConf::NetworkError() {
  (void)ShowTimedBox(QStringLiteral("Błąd połączenia sieciowego."), QStringLiteral("Błąd"),
                     kMbOk | kMbIconError, kBoxMs, kIdOk);
}

// Reads the record as the dialog opens. After a failure or Esc the dialog stays open with the
// fields not filled in.
void TLumoConf::FormShow() {
  Wait(
      [this] {
        // The worker fills a buffer of its own, and LumoCnf is replaced on the window's thread
        // after a complete read, so a failed one leaves the old record whole. The shared pointer
        // carries the buffer across both steps.
        auto read = std::make_shared<TLumoCnf>();
        const bool ok = LumoReadConfig(reinterpret_cast<std::uint8_t*>(read.get()), sizeof *read);
        return std::function<void()>([this, ok, read] {
          if (!ok) {
            NetworkError();
            return;
          }
          LumoCnf = *read;
          Fill();
        });
      },
      [this] { NetworkError(); });
}

// The way from record to widgets; Collect is the way back. A field added to one needs its line in
// the other, except on the server pages, which Collect does not read.
void TLumoConf::Fill() {
  const TLumoCnf& c = LumoCnf;
  SetIndex(ComboBox1, c.CnfSerClient.Port);
  Edit2->setText(QString::number(c.CnfSerClient.Speed));
  SetIndex(ComboBox2, c.CnfSerClient.Data);
  SetIndex(ComboBox3, c.CnfSerClient.Stop);
  SetIndex(ComboBox4, c.CnfSerClient.Parity);
  CheckBox2->setChecked(c.CnfSerClient.DTR_Out != 0);
  CheckBox3->setChecked(c.CnfSerClient.RTS_Out != 0);
  SetIndex(ComboBox9, c.CnfSerClient.Prot);
  Edit3->setText(Qs(c.CnfTcpClient.Host.Get()));
  Edit4->setText(QString::number(c.CnfTcpClient.Port));
  Edit17->setText(Qs(c.CnfTcpClient.Login.Get()));
  Edit18->setText(Qs(c.CnfTcpClient.Pass.Get()));
  SetIndex(ComboBox5, c.CnfTcpClient.Prot);
  Edit5->setText(QString::number(c.CnfTcpServer.Port));
  Edit19->setText(Qs(c.CnfTcpServer.Login.Get()));
  Edit20->setText(Qs(c.CnfTcpServer.Pass.Get()));
  SetIndex(ComboBox6, c.CnfTcpServer.Prot);
  Edit6->setText(Qs(c.CnfFtpClient.Host.Get()));
  Edit7->setText(QString::number(c.CnfFtpClient.Port));
  Edit8->setText(Qs(c.CnfFtpClient.Login.Get()));
  Edit9->setText(Qs(c.CnfFtpClient.Pass.Get()));
  CheckBox4->setChecked(c.CnfFtpClient.Pasiv != 0);
  Edit13->setText(Qs(c.CnfFtpClient.FtpFile.Get()));
  Edit21->setText(QString::number(c.CnfFtpClient.Interval));
  SetIndex(ComboBox7, c.CnfFtpClient.Mode);
  Edit10->setText(QString::number(c.CnfFtpServer.Port));
  Edit16->setText(QString::number(c.CnfFtpServer.DataPort));
  Edit11->setText(Qs(c.CnfFtpServer.Login.Get()));
  Edit12->setText(Qs(c.CnfFtpServer.Pass.Get()));
  Edit15->setText(Qs(c.CnfFtpServer.VDir.Get()));
  Edit14->setText(Qs(c.CnfFtpServer.FtpFile.Get()));
  Edit22->setText(QString::number(c.CnfFtpServer.Interval));
  SetIndex(ComboBox8, c.CnfFtpServer.Mode);
  CheckBox1->setChecked(c.LogFile != 0);
  Edit1->setText(QString::number(c.Port));
  // The stored source decides which page opens first; a number past the last page leaves the
  // current one open.
  if (c.Source < PageControl1->count()) PageControl1->setCurrentIndex(c.Source);
}

// Puts the widgets into LumoCnf and returns false if any number was refused. A refused number
// keeps its former value in the record while the other fields are still taken.
bool TLumoConf::Collect() {
  TLumoCnf& c = LumoCnf;
  c.Ver = 0;
  c.Size = sizeof(TLumoCnf);
  // The page left open is the choice of source: turning pages changes what will be stored.
  c.Source = static_cast<std::uint8_t>(PageControl1->currentIndex());
  bool ok = true;
  c.CnfSerClient.Port = Index(ComboBox1);
  // PutNumber stands to the left of && so that it runs even after an earlier refusal; each bad
  // number then gets its own box in one pass.
  ok = PutNumber(Edit2, 0xFFFFFFFFll, [&](std::int64_t v) { c.CnfSerClient.Speed = static_cast<std::uint32_t>(v); }) && ok;
  c.CnfSerClient.Data = Index(ComboBox2);
  c.CnfSerClient.Stop = Index(ComboBox3);
  c.CnfSerClient.Parity = Index(ComboBox4);
  c.CnfSerClient.DTR_Out = CheckBox2->isChecked() ? 1 : 0;
  c.CnfSerClient.RTS_Out = CheckBox3->isChecked() ? 1 : 0;
  c.CnfSerClient.Prot = Index(ComboBox9);
  PutText(c.CnfTcpClient.Host, Edit3);
  ok = PutNumber(Edit4, 65535, [&](std::int64_t v) { c.CnfTcpClient.Port = static_cast<std::uint16_t>(v); }) && ok;
  PutText(c.CnfTcpClient.Login, Edit17);
  PutText(c.CnfTcpClient.Pass, Edit18);
  c.CnfTcpClient.Prot = Index(ComboBox5);
  PutText(c.CnfFtpClient.Host, Edit6);
  ok = PutNumber(Edit7, 65535, [&](std::int64_t v) { c.CnfFtpClient.Port = static_cast<std::uint16_t>(v); }) && ok;
  PutText(c.CnfFtpClient.Login, Edit8);
  PutText(c.CnfFtpClient.Pass, Edit9);
  c.CnfFtpClient.Pasiv = CheckBox4->isChecked() ? 1 : 0;
  PutText(c.CnfFtpClient.FtpFile, Edit13);
  ok = PutNumber(Edit21, 65535, [&](std::int64_t v) { c.CnfFtpClient.Interval = static_cast<std::uint16_t>(v); }) && ok;
  c.CnfFtpClient.Mode = Index(ComboBox7);
  c.LogFile = CheckBox1->isChecked() ? 1 : 0;
  ok = PutNumber(Edit1, 65535, [&](std::int64_t v) { c.Port = static_cast<std::uint16_t>(v); }) && ok;
  return ok;
}

// Writes the record even if a number was refused: with 70000 typed as a port, the range box
// appears and the former port is sent. The dialog closes afterwards whether the write succeeded,
// failed or was given up with Esc.
void TLumoConf::BitBtn1Click() {
  (void)Collect();
  // A copy for the worker, which must not read LumoCnf while the window's thread may change it.
  const TLumoCnf record = LumoCnf;
  Wait(
      [this, record] {
        const bool ok = LumoWriteConfig(reinterpret_cast<const std::uint8_t*>(&record), sizeof record);
        return std::function<void()>([this, ok] {
          if (!ok) NetworkError();
          accept();
        });
      },
      [this] {
        NetworkError();
        accept();
      });
}

void TLumoConf::TestClick(int page) {
  // Page 3 is the FTP client, whose test needs an interval of 1 second. Any answer but yes ends
  // here, with nothing written and no test started.
  if (page == 3 && StrToInt64Val(Ss(Edit21->text())) != 1) {
    if (ShowTimedBox(QStringLiteral("Na czas sprawdzania interwał musi być ustawiony na czas 1 sekunda. "
                                    "Czy ustawić teraz taki interwał ?"),
                     QStringLiteral("Ostrzeżenie"), kMbYesNo | kMbIconWarning, kBoxMs, kIdOk) != kIdYes)
      return;
    // Set in the field before Collect, so the 1 gets into the record sent to the service; it is
    // not changed back when the test ends.
    Edit21->setText(QStringLiteral("1"));
  }
  (void)Collect();
  const TLumoCnf record = LumoCnf;
  const auto source = static_cast<std::uint8_t>(page);
  Wait(
      [this, record, source] {
        // The test works on the settings stored in the service, so they are written first; &&
        // keeps it from starting after a failed write.
        const bool ok = LumoWriteConfig(reinterpret_cast<const std::uint8_t*>(&record), sizeof record) &&
                        LumoTestStart(source);
        return std::function<void()>([this, ok] {
          if (!ok) {
            NetworkError();
            return;
          }
          // EndWait has just enabled the window and restored the cursor. The test takes both again
          // for its own duration, and EndTest gives them back; Esc is now looked at by
          // Timer1Timer.
          setEnabled(false);
          QApplication::setOverrideCursor(Qt::WaitCursor);
          Timer1Tag = 0;
          Timer1->start();
        });
      },
      [this] { NetworkError(); });
}

// Undoes exactly what the start of a test did, so it may run once for a start. It leaves Timer1
// alone: the timer is already stopped when this is called.
void TLumoConf::EndTest() {
  QApplication::restoreOverrideCursor();
  setWindowTitle(kCaption);
  setEnabled(true);
}

void TLumoConf::Timer1Timer() {
  ++Timer1Tag;
  // Counts down from the first tick: tick 1 shows 119 and tick 120 shows 0.
  setWindowTitle(kCaption + QStringLiteral(",  Czekaj ") + QString::number(kTestTicks - Timer1Tag) +
                 QStringLiteral(" s, Esc - przerwij "));
  // Stopping the timer is the mark that time is up or Esc was held. If no question is out, one
  // more is still sent below, and StatusCame tells from the stopped timer that its answer is the
  // last.
  if (Timer1Tag >= kTestTicks || KeyHeld(Qt::Key_Escape)) Timer1->stop();
  if (status_) {
    // The last question is still out: the countdown goes on, and a wait that ended ends now
    // without its answer.
    if (!Timer1->isActive()) {
      // The late answer is dropped, and the empty text takes StatusCame into its branch for no
      // reply, which ends the test.
      GiveUp(status_);
      StatusCame(std::string());
    }
    return;
  }
  // Read here because the job runs on the worker. The window is disabled during a test, so this is
  // still the page whose button was clicked.
  const auto source = static_cast<std::uint8_t>(PageControl1->currentIndex());
  Post(
      [this, source] {
        std::string status = LumoTestStatus(source);
        return std::function<void()>([this, status = std::move(status)] { StatusCame(status); });
      },
      &status_);
}

// An empty status means no result yet: while Timer1 runs nothing happens and a later tick asks
// again, and once it is stopped the test ends as unanswered. In both endings EndTest comes before
// the box, so the box appears over an enabled window.
void TLumoConf::StatusCame(const std::string& status) {
  if (!status.empty()) {
    // A result may come in the middle of the countdown, and without the stop later ticks would go
    // on asking and put the countdown back in the title.
    Timer1->stop();
    EndTest();
    (void)ShowTimedBox(Qs(FromAnsi(status)), QStringLiteral("Informacja"), kMbOk | kMbIconInformation, kBoxMs, kIdOk);
  } else if (!Timer1->isActive()) {
    EndTest();
    (void)ShowTimedBox(QStringLiteral("Brak odpowiedzi serwera LUMO."), QStringLiteral("Informacja"),
                       kMbOk | kMbIconInformation, kBoxMs, kIdOk);
  }
}

void TLumoConf::Timer2Timer() {
  // Turns the repeating timer into single shots: it starts again once the answer is in, so slow
  // answers do not pile up questions.
  Timer2->stop();
  // The count is the least urgent exchange: while another call is out it skips its turn and tries
  // again a second later.
  if (Busy()) {
    Timer2->start();
    return;
  }
  Post(
      [this] {
        const std::int64_t count = LumoDataCount();
        return std::function<void()>([this, count] {
          StaticText1->setText(QStringLiteral("W buforze oczekuje danych: ") + QString::number(count));
          Timer2->start();
        });
      },
      &count_);
}

// Returns when the dialog is closed. conf lives on the stack, so its destructor gives up whatever
// is still out before control goes back to the caller.
void K5ShowLumoConfig(TK5Inst& dlg, const QString& host, std::uint16_t port) {
  TLumoConf conf(&dlg);
  (void)conf.ConnectAndSet(Ss(host), port);
}

}  // namespace orv
