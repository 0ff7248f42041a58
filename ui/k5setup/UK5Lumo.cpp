#include "ui/k5setup/UK5Lumo.h"

#include <QApplication>
#include <QCheckBox>
#include <QMetaObject>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <type_traits>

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
constexpr int kTestTicks = 120;
// How often the dialog looks at Esc while the operator waits for an exchange.
constexpr int kEscWatchMs = 50;
const QString kCaption = QStringLiteral("Ustawienia wirtualnego rejestratora");

// A page's fields on a grid: each a caption over its control. The form's pixel widths are the
// least a column gets; a longer caption or a larger font widens it.
class TPlacer {
 public:
  explicit TPlacer(QWidget* page) : page_(page), grid_(new QGridLayout(page)) {}
  template <class W>
  W* Add(const char* name, const char* label, int row, int col, int w, int span = 1) {
    auto* cell = new QVBoxLayout;
    cell->setSpacing(2);
    auto* widget = new W(page_);
    widget->setObjectName(QString::fromUtf8(name));
    if (span == 1) Widen(col, w);
    else if constexpr (std::is_same_v<W, QLineEdit>) widget->setMinimumWidth(w);
    if (label != nullptr) {
      auto* l = new QLabel(QString::fromUtf8(label), page_);
      l->setBuddy(widget);
      cell->addWidget(l);
    }
    cell->addWidget(widget);
    grid_->addLayout(cell, row, col, 1, span);
    return widget;
  }
  QLineEdit* Edit(const char* name, const char* label, int row, int col, int w, int max,
                  bool password = false, int span = 1) {
    QLineEdit* e = Add<QLineEdit>(name, label, row, col, w, span);
    e->setMaxLength(max);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
  }
  QComboBox* Combo(const char* name, const char* label, int row, int col, int w,
                   std::initializer_list<const char*> items, int span = 1) {
    QComboBox* c = Add<QComboBox>(name, label, row, col, w, span);
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    return c;
  }
  QCheckBox* Check(const char* name, const char* text, int row, int col) {
    QCheckBox* c = Add<QCheckBox>(name, nullptr, row, col, 0);
    c->setText(QString::fromUtf8(text));
    return c;
  }
  // "Sprawdź" in the page's bottom right corner, below whatever the page holds.
  QPushButton* Button(const char* name) {
    auto* b = new QPushButton(QStringLiteral("Sprawdź"), page_);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    // The fields keep to the top left; what the page has to spare goes below and to the right.
    const int below = grid_->rowCount();
    const int right = grid_->columnCount();
    grid_->setRowStretch(below, 1);
    grid_->setColumnStretch(right, 1);
    grid_->addWidget(b, below + 1, 0, 1, right + 1, Qt::AlignRight | Qt::AlignBottom);
    return b;
  }
  QGridLayout* Grid() const { return grid_; }
  // Column col gets at least w pixels. A column the grid does not have yet has no width to read.
  void Widen(int col, int w) {
    const int now = col < grid_->columnCount() ? grid_->columnMinimumWidth(col) : 0;
    grid_->setColumnMinimumWidth(col, std::max(w, now));
  }

 private:
  QWidget* page_;
  QGridLayout* grid_;
};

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
  const std::int64_t v = StrToInt64Val(Ss(e->text()));
  if (!InRangeOrBox(v, 0, max)) return false;
  set(v);
  return true;
}

void SetIndex(QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); }
std::uint8_t Index(const QComboBox* c) { return static_cast<std::uint8_t>(c->currentIndex() < 0 ? 0 : c->currentIndex()); }

}  // namespace

// One exchange handed to the worker. Given up, it stops at its next wait and its result is
// dropped: the flag is set on the window's thread, which is also where the result arrives.
struct TLumoCall {
  TLumoCancel cancel = std::make_shared<std::atomic<bool>>(false);
};

TLumoConf::TLumoConf(QWidget* owner) : QDialog(owner) {
  InstallKeyStateTracker();  // Esc is looked at as the key state, whatever has the focus
  setObjectName(QStringLiteral("TLumoConf"));
  setWindowTitle(kCaption);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Every tab's caption whole: the row of tabs widens the dialog rather than scroll or shorten.
  PageControl1->setUsesScrollButtons(false);
  PageControl1->setElideMode(Qt::ElideNone);
  const char* const kPages[] = {"Port RS232", "Klient TCP/IP", "Serwer TCP/IP", "Klient FTP", "Serwer FTP"};
  QWidget* pages[5];
  for (int i = 0; i < 5; ++i) {
    pages[i] = new QWidget(PageControl1);
    pages[i]->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    PageControl1->addTab(pages[i], QString::fromUtf8(kPages[i]));
  }

  TPlacer p0(pages[0]);
  ComboBox1 = p0.Combo("ComboBox1", "Port", 0, 0, 100, {});
  for (int i = 1; i <= 32; ++i) ComboBox1->addItem(QStringLiteral("COM%1:").arg(i));
  Edit2 = p0.Edit("Edit2", "Prędkość", 0, 1, 100, 10);
  ComboBox2 = p0.Combo("ComboBox2", "Bity danych", 1, 0, 100, {"5 bitów", "6 bitów", "7 bitów", "8 bitów"});
  ComboBox3 = p0.Combo("ComboBox3", "Bity stopu", 1, 1, 100, {"1 bit", "1.5 bitu", "2 bity"});
  ComboBox4 = p0.Combo("ComboBox4", "Parzystość", 1, 2, 100, {"NONE", "ODD", "EVEN", "MARK", "SPACE"});
  CheckBox2 = p0.Check("CheckBox2", " stan linii DTR", 2, 0);
  CheckBox3 = p0.Check("CheckBox3", " stan linii RTS", 2, 1);
  ComboBox9 = p0.Combo("ComboBox9", "Protokół", 3, 0, 260, {"Pobieraj surowe dane"}, 3);
  BitBtn3 = p0.Button("BitBtn3");

  TPlacer p1(pages[1]);
  Edit3 = p1.Edit("Edit3", "Adres hosta", 0, 0, 300, 64, false, 2);
  Edit4 = p1.Edit("Edit4", "Port", 0, 2, 60, 5);
  Edit17 = p1.Edit("Edit17", "Login", 1, 0, 180, 32);
  Edit18 = p1.Edit("Edit18", "Hasło", 1, 1, 180, 32, true);
  ComboBox5 = p1.Combo("ComboBox5", "Protokół", 2, 0, 260, {"Pobieraj surowe dane", "Panasonic KX-TD(A)(E) PCCNA"}, 2);
  BitBtn4 = p1.Button("BitBtn4");

  TPlacer p2(pages[2]);
  Edit5 = p2.Edit("Edit5", "Port", 0, 0, 60, 5);
  Edit19 = p2.Edit("Edit19", "Login", 1, 0, 180, 32);
  Edit20 = p2.Edit("Edit20", "Hasło", 1, 1, 180, 32, true);
  ComboBox6 = p2.Combo("ComboBox6", "Protokół", 2, 0, 260, {"Pobieraj surowe dane"}, 2);
  BitBtn5 = p2.Button("BitBtn5");

  TPlacer p3(pages[3]);
  Edit6 = p3.Edit("Edit6", "Adres hosta", 0, 0, 300, 64, false, 2);
  Edit7 = p3.Edit("Edit7", "Port", 0, 2, 60, 5);
  Edit8 = p3.Edit("Edit8", "Login", 1, 0, 180, 32);
  Edit9 = p3.Edit("Edit9", "Hasło", 1, 1, 180, 32, true);
  CheckBox4 = p3.Check("CheckBox4", " Pasywny", 2, 0);
  Edit13 = p3.Edit("Edit13", "Plik rejestracji ( ścieżka dostępu wg konwencji używanego serwera FTP )", 3, 0,
                   430, 128, false, 3);
  {
    // "Interwał kontroli" with its unit after the field.
    auto* cell = new QVBoxLayout;
    cell->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("Interwał kontroli"), pages[3]);
    Edit21 = new QLineEdit(pages[3]);
    Edit21->setObjectName(QStringLiteral("Edit21"));
    Edit21->setMaxLength(5);
    caption->setBuddy(Edit21);
    auto* field = new QHBoxLayout;
    field->addWidget(Edit21, 1);
    field->addWidget(new QLabel(QStringLiteral("s"), pages[3]));
    cell->addWidget(caption);
    cell->addLayout(field);
    p3.Grid()->addLayout(cell, 4, 0);
    p3.Widen(0, 60 + 16);
  }
  ComboBox7 = p3.Combo("ComboBox7", "Sposób pobierania danych", 4, 1, 200, {"Usuń plik po odczycie"}, 2);
  BitBtn6 = p3.Button("BitBtn6");

  TPlacer p4(pages[4]);
  Edit10 = p4.Edit("Edit10", "Port", 0, 0, 60, 5);
  Edit16 = p4.Edit("Edit16", "Data port", 0, 1, 60, 5);
  Edit11 = p4.Edit("Edit11", "Login", 1, 0, 180, 32);
  Edit12 = p4.Edit("Edit12", "Hasło", 1, 1, 180, 32, true);
  Edit15 = p4.Edit("Edit15", "Wirtualny katalog serwera", 2, 0, 430, 128, false, 3);
  Edit14 = p4.Edit("Edit14", "Plik rejestracji w wirtualnym katalogu serwera", 3, 0, 430, 128, false, 3);
  Edit22 = p4.Edit("Edit22", "Interwał kontroli", 4, 0, 60, 5);
  ComboBox8 = p4.Combo("ComboBox8", "Sposób pobierania danych", 4, 1, 200,
                       {"Usuń plik po odczycie", "Śledzenie zmian w pliku"}, 2);
  BitBtn7 = p4.Button("BitBtn7");
  // The server pages are shown as the service has them and written back unchanged.
  for (QWidget* w : {pages[2], pages[4]})
    for (QWidget* c : w->findChildren<QWidget*>()) c->setEnabled(false);

  auto* below = new QGridLayout;
  below->addWidget(new QLabel(QStringLiteral("Opcje dodatkowe :"), this), 0, 0);
  CheckBox1 = new QCheckBox(QStringLiteral("Zapis rejestracji do pliku"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  below->addWidget(CheckBox1, 1, 0);
  auto* portCaption = new QLabel(QStringLiteral("Port Lumo"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(5);
  portCaption->setBuddy(Edit1);
  below->addWidget(portCaption, 0, 1);
  below->addWidget(Edit1, 1, 1);
  below->setColumnMinimumWidth(1, 60);
  below->setColumnStretch(2, 1);
  StaticText1 = new QLabel(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {BitBtn1, BitBtn2}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addStrut(458);  // the pages' width in the form, the least they get
  layout->addWidget(PageControl1, 1);
  layout->addLayout(below);
  layout->addWidget(StaticText1);
  layout->addLayout(buttons);
  resize(470, 420);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
  QPushButton* tests[] = {BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7};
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
  if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TLumoConf::~TLumoConf() {
  for (std::shared_ptr<TLumoCall>* call : {&wait_, &status_, &count_})
    if (*call) GiveUp(*call);
  EndWait();
  if (Timer1->isActive()) QApplication::restoreOverrideCursor();  // a test still running
}

int TLumoConf::ConnectAndSet(const std::string& Host, std::uint16_t Port) {
  // The worker owns the connection: the target is set there, before the dialog's first read.
  LumoPost([Host, Port] { LumoSetTarget(Host, Port); }, nullptr);
  return exec();
}

bool TLumoConf::Busy() const { return wait_ || status_ || count_; }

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
              if (cancel->load() || *slot != call) return;
              slot->reset();
              then();
            },
            Qt::QueuedConnection);
      },
      cancel);
  return call;
}

void TLumoConf::GiveUp(std::shared_ptr<TLumoCall>& call) {
  call->cancel->store(true);
  call.reset();
}

void TLumoConf::Wait(TWork work, std::function<void()> failed) {
  // The buffered-bytes question gives way: the worker takes one exchange at a time.
  if (count_) {
    GiveUp(count_);
    Timer2->start();
  }
  waitFailed_ = std::move(failed);
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  EscWatch->start();
  Post(
      [this, work = std::move(work)] {
        std::function<void()> then = work();
        return std::function<void()>([this, then = std::move(then)] {
          EndWait();
          then();
        });
      },
      &wait_);
}

void TLumoConf::EndWait() {
  if (!EscWatch->isActive()) return;
  EscWatch->stop();
  waitFailed_ = nullptr;
  QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void TLumoConf::EscWatchTick() {
  if (!wait_ || !KeyHeld(Qt::Key_Escape)) return;
  std::function<void()> failed = std::move(waitFailed_);
  GiveUp(wait_);
  EndWait();
  if (failed) failed();
}

void TLumoConf::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TLumoConf::NetworkError() {
  (void)ShowTimedBox(QStringLiteral("Błąd połączenia sieciowego."), QStringLiteral("Błąd"),
                     kMbOk | kMbIconError, kBoxMs, kIdOk);
}

void TLumoConf::FormShow() {
  Wait(
      [this] {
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
  if (c.Source < PageControl1->count()) PageControl1->setCurrentIndex(c.Source);
}

bool TLumoConf::Collect() {
  TLumoCnf& c = LumoCnf;
  c.Ver = 0;
  c.Size = sizeof(TLumoCnf);
  c.Source = static_cast<std::uint8_t>(PageControl1->currentIndex());
  bool ok = true;
  c.CnfSerClient.Port = Index(ComboBox1);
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

void TLumoConf::BitBtn1Click() {
  (void)Collect();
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
  if (page == 3 && StrToInt64Val(Ss(Edit21->text())) != 1) {
    if (ShowTimedBox(QStringLiteral("Na czas sprawdzania interwał musi być ustawiony na czas 1 sekunda. "
                                    "Czy ustawić teraz taki interwał ?"),
                     QStringLiteral("Ostrzeżenie"), kMbYesNo | kMbIconWarning, kBoxMs, kIdOk) != kIdYes)
      return;
    Edit21->setText(QStringLiteral("1"));
  }
  (void)Collect();
  const TLumoCnf record = LumoCnf;
  const auto source = static_cast<std::uint8_t>(page);
  Wait(
      [this, record, source] {
        const bool ok = LumoWriteConfig(reinterpret_cast<const std::uint8_t*>(&record), sizeof record) &&
                        LumoTestStart(source);
        return std::function<void()>([this, ok] {
          if (!ok) {
            NetworkError();
            return;
          }
          setEnabled(false);
          QApplication::setOverrideCursor(Qt::WaitCursor);
          Timer1Tag = 0;
          Timer1->start();
        });
      },
      [this] { NetworkError(); });
}

void TLumoConf::EndTest() {
  QApplication::restoreOverrideCursor();
  setWindowTitle(kCaption);
  setEnabled(true);
}

void TLumoConf::Timer1Timer() {
  ++Timer1Tag;
  setWindowTitle(kCaption + QStringLiteral(",  Czekaj ") + QString::number(kTestTicks - Timer1Tag) +
                 QStringLiteral(" s, Esc - przerwij "));
  if (Timer1Tag >= kTestTicks || KeyHeld(Qt::Key_Escape)) Timer1->stop();
  if (status_) {
    // The last question is still out: the countdown goes on, and a wait that ended ends now
    // without its answer.
    if (!Timer1->isActive()) {
      GiveUp(status_);
      StatusCame(std::string());
    }
    return;
  }
  const auto source = static_cast<std::uint8_t>(PageControl1->currentIndex());
  Post(
      [this, source] {
        std::string status = LumoTestStatus(source);
        return std::function<void()>([this, status = std::move(status)] { StatusCame(status); });
      },
      &status_);
}

void TLumoConf::StatusCame(const std::string& status) {
  if (!status.empty()) {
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
  Timer2->stop();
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

void K5ShowLumoConfig(TK5Inst& dlg, const QString& host, std::uint16_t port) {
  TLumoConf conf(&dlg);
  (void)conf.ConnectAndSet(Ss(host), port);
}

}  // namespace orv
