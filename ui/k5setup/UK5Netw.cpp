#include "ui/k5setup/UK5Netw.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UTypy.h"
#include "core/UMessage.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "k5/UUDPClient.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/USysSetDialogs.h"

namespace orv {
namespace {

constexpr int kBoxMs = 30000;
constexpr std::uint32_t kReplyWaitMs = 100;
constexpr int kHasloMax = 6;
constexpr int kNetAddressMax = 16;
constexpr int kWrittenRows = 65;  // the header and one module's 64 entries
constexpr qint64 kSettingsFileMax = 65536;

const char* const kHeaders[kNetwColumns] = {"Identyfikator", "Numer IP", "Maska IP", "Brama IP",
                                            "IP z DHCP",     "Protokół", "Port",     "Usługa"};
const int kWidths[kNetwColumns] = {64, 86, 86, 86, 56, 52, 36, 48};

QString Text8(const std::string& ansi) { return Qs(FromAnsi(ansi)); }
std::string Ansi(const QString& text) { return ToAnsi(Ss(text)); }

// Every cell's edit passes through the finder's two handlers: the text it opened with, and the
// rule of the level that takes the new text or puts the old one back.
class TNetwDelegate final : public QStyledItemDelegate {
 public:
  TNetwDelegate(TK5Netw* finder) : QStyledItemDelegate(finder), finder_(finder) {}
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    finder_->StringGrid1GetEditText(index.row() + 1, index.column());
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* e = qobject_cast<QLineEdit*>(editor))
      (void)finder_->StringGrid1SetEditText(index.row() + 1, index.column(), e->text());
  }

 private:
  TK5Netw* finder_;
};

}  // namespace

std::string K5FinderCode() {
  QFile f(Qs(IncludeTrailingSlash(GetDataFolder()) + "K5Setup.ini"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = f.read(kSettingsFileMax);
  return K5ParseFinderCode(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

TK5Netw::TK5Netw(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TK5Netw"));
  setWindowTitle(QStringLiteral("Dostęp sieciowy"));
  StringGrid1 = new QTableWidget(1, kNetwColumns, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(18);
  // The column widths are the form's: a small font keeps the addresses within them.
  QFont small = StringGrid1->font();
  small.setPixelSize(10);
  StringGrid1->setFont(small);
  StringGrid1->horizontalHeader()->setFont(small);
  StringGrid1->setItemDelegate(new TNetwDelegate(this));
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  const struct {
    QPushButton** button;
    const char* name;
    const char* text;
  } buttons[] = {{&BitBtn1, "BitBtn1", "Szukaj"},     {&Button1, "Button1", "Domyślna"},
                 {&BitBtn4, "BitBtn4", "Zastosuj"}, {&BitBtn2, "BitBtn2", "OK"},
                 {&BitBtn3, "BitBtn3", "Anuluj"}};
  // The search and the service's defaults on the left, the closing buttons on the right.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 0, 4, 4);
  for (const auto& b : buttons) {
    auto* w = new QPushButton(QString::fromUtf8(b.text), this);
    w->setObjectName(QString::fromUtf8(b.name));
    w->setAutoDefault(false);
    if (b.button == &BitBtn4) row->addStretch(1);
    row->addWidget(w);
    *b.button = w;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(StringGrid1, 1);
  layout->addLayout(row);
  resize(540, 171);
  BitBtn1->installEventFilter(this);
  BitBtn4->setEnabled(false);
  Button1->hide();
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(5000);
  Timer2->setSingleShot(true);
  connect(Timer2, &QTimer::timeout, this, [this] { BitBtn1Click(); });
  SetGridColour();
  if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

int TK5Netw::ShowProfil(std::uint8_t Profil) {
  Prof = Profil;
  const int result = exec();
  FormClose();
  return result;
}

void TK5Netw::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TK5Netw::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  FormClose();
}

bool TK5Netw::eventFilter(QObject* watched, QEvent* e) {
  if (watched == BitBtn1 && e->type() == QEvent::KeyPress) {
    const QString t = static_cast<QKeyEvent*>(e)->text();
    if (!t.isEmpty() && t[0].isPrint()) BitBtn1KeyPress(t[0]);
  }
  return QDialog::eventFilter(watched, e);
}

// ---- Grid ---------------------------------------------------------------------------------------

int TK5Netw::RowCount() const { return StringGrid1->rowCount() + 1; }

QString TK5Netw::Cell(int row, int col) const {
  if (row == 0) return QString::fromUtf8(kHeaders[col]);
  const QTableWidgetItem* it = StringGrid1->item(row - 1, col);
  return it != nullptr ? it->text() : QString();
}

void TK5Netw::SetCell(int row, int col, const QString& text) {
  if (row < 1) return;
  QTableWidgetItem* it = StringGrid1->item(row - 1, col);
  if (it == nullptr) StringGrid1->setItem(row - 1, col, it = new QTableWidgetItem());
  it->setText(text);
}

std::vector<TNetwRow> TK5Netw::Rows() const {
  std::vector<TNetwRow> rows(static_cast<std::size_t>(StringGrid1->rowCount()));
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 0; c < kNetwColumns; ++c) rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] = Ansi(Cell(r, c));
  return rows;
}

void TK5Netw::SetRows(const std::vector<TNetwRow>& rows) {
  StringGrid1->setRowCount(rows.empty() ? 1 : static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kNetwColumns; ++c) SetCell(static_cast<int>(r) + 1, c, Text8(rows[r][static_cast<std::size_t>(c)]));
}

void TK5Netw::ClearGrid() {
  StringGrid1->clearContents();
  StringGrid1->setRowCount(1);
}

void TK5Netw::SetGridColour() {
  QPalette pal = StringGrid1->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
  pal.setColor(QPalette::Text, Level < 0 ? Qt::red : Qt::blue);
  StringGrid1->setPalette(pal);
}

// ---- Search -------------------------------------------------------------------------------------

void TK5Netw::FormShow() {
  setCursor(Qt::WaitCursor);
  BitBtn4->setEnabled(false);
  for (int c = 0; c < kNetwColumns; ++c) {
    StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kHeaders[c])));
    // The form's width, or the caption's where a larger font needs more.
    StringGrid1->setColumnWidth(c, std::max(kWidths[c], StringGrid1->horizontalHeader()->sectionSizeHint(c)));
  }
  // Every column in view beside the scroll bar: the dialog widens rather than scroll sideways.
  int total = 2 * StringGrid1->frameWidth() + StringGrid1->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < kNetwColumns; ++c) total += StringGrid1->columnWidth(c);
  StringGrid1->setMinimumWidth(total);
  for (auto& b : Bufor) b.fill(0);
  BCount = 0;
  static const std::uint8_t kSearch[2] = {'r', 'd'};
  (void)LockedK5UdpBroadcast(kSearch, sizeof kSearch, sizeof kSearch, K5UdpBroadcastPort());
  Timer1->start();
}

void TK5Netw::Timer1Timer() {
  Timer1->stop();
  ClearGrid();
  BCount = 0;
  std::vector<TNetwRow> rows(1);
  // One byte more than a reply: a longer datagram shows as too long instead of as a reply.
  std::array<std::uint8_t, kNetwDatagramSize + 1> buf{};
  while (BCount < kNetwSlots) {
    const std::int32_t n = LockedK5UdpRead(buf.data(), buf.size(), 1, static_cast<std::int32_t>(buf.size()),
                                           kReplyWaitMs);
    if (n <= 0 || !K5NetwIsReply(buf.data(), static_cast<std::size_t>(n))) break;
    std::copy_n(buf.begin() + 2, kNetwBlockSize, Bufor[BCount].begin());
    K5NetwShowBlock(Bufor[BCount].data(), Level, rows);
    ++BCount;
  }
  SetRows(rows);
  unsetCursor();
}

void TK5Netw::BitBtn1Click() {
  Timer2->stop();
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
  BitBtn3->setEnabled(true);
  Haslo.clear();
  FormShow();
}

// The code is compared only when it is set: an empty code opens no service level.
void TK5Netw::BitBtn1KeyPress(QChar key) {
  if (Haslo.size() < kHasloMax) Haslo += key;
  const std::string code = K5FinderCode();
  if (code.empty() || Ss(Haslo) != code || Level < 0) return;
  --Level;
  if (Level == -1) {
    Button1->show();
    SetGridColour();
  }
}

void TK5Netw::FormClose() {
  Timer1->stop();
  Timer2->stop();
  Level = 2;
  Button1->hide();
  SetGridColour();
}

// ---- Editing ------------------------------------------------------------------------------------

void TK5Netw::StringGrid1GetEditText(int row, int col) { ValBuf = Cell(row, col); }

bool TK5Netw::StringGrid1SetEditText(int row, int col, const QString& value) {
  const bool refused = Level != -1 && (ValBuf == QStringLiteral("^^^") || Level == 1 ||
                                       (Level == 0 && col == 0) ||
                                       (Level == 2 && (col == 0 || col == 5 || col == 7)));
  if (refused) {
    ErrorBeep();
    SetCell(row, col, ValBuf);
    return false;
  }
  SetCell(row, col, value);
  BitBtn4->setEnabled(true);
  return true;
}

// ---- Writing back -------------------------------------------------------------------------------

void TK5Netw::ConfigError() {
  (void)ShowTimedBox(QStringLiteral("Błąd w konfiguracji. Proszę sprawdzić."), QStringLiteral("Błąd"),
                     kMbOk | kMbIconError, kBoxMs, kIdOk);
}

void TK5Netw::Send(const char* kind, const std::uint8_t* block) {
  std::array<std::uint8_t, kNetwDatagramSize> d{};
  d[0] = static_cast<std::uint8_t>(kind[0]);
  d[1] = static_cast<std::uint8_t>(kind[1]);
  std::copy_n(block, kNetwBlockSize, d.begin() + 2);
  (void)LockedK5UdpBroadcast(d.data(), d.size(), static_cast<std::int32_t>(d.size()), K5UdpBroadcastPort());
}

void TK5Netw::WriteBack() {
  const std::vector<TNetwRow> rows = Rows();
  if (Level == 2) {
    for (const TNetwRow& row : rows) {
      const std::array<std::uint8_t, kNetwBlockSize>* found = nullptr;
      if (row[0].size() >= kNetwIdSize)
        for (std::uint8_t k = 0; k < kNetwSlots && found == nullptr; ++k)
          if (K5NetwId(Bufor[k].data()) == row[0].substr(0, kNetwIdSize)) found = &Bufor[k];
      std::array<std::uint8_t, kNetwBlockSize> block{};
      if (found != nullptr) block = *found;
      if (found == nullptr || !K5NetwPutModule(row, block.data())) {
        ConfigError();
        return;
      }
      for (int i = 0; i < kNetwEntries; ++i) {
        std::uint8_t* e = block.data() + kNetwEntriesAt + 4 * static_cast<std::size_t>(i);
        if (e[3] == kNetwRs232) {
          K5NetwPutPort(e, row[6]);
          break;
        }
      }
      Send("wr", block.data());
    }
  } else if (Level <= 0 && RowCount() == kWrittenRows) {
    std::array<std::uint8_t, kNetwBlockSize> block{};
    if (!K5NetwBuildServiceBlock(rows, block.data())) {
      ConfigError();
      return;
    }
    Send(Level == -1 ? "rs" : "wr", block.data());
  }
}

void TK5Netw::BitBtn4Click() {
  BitBtn4->setEnabled(false);
  WriteBack();
  ClearGrid();
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  BitBtn3->setEnabled(false);
  Timer2->start();
}

void TK5Netw::BitBtn2Click() {
  if (BitBtn4->isEnabled()) {
    BitBtn4Click();
  } else if (Level == 2) {
    const int row = StringGrid1->currentRow() + 1;
    const QString address = Cell(row, 1).left(kNetAddressMax);
    const std::int64_t port = StrToInt64Val(Ss(Cell(row, 6)));
    (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) {
      r.NetAddress.Set(Ss(address));
      r.NetPort = static_cast<std::uint16_t>(port);
    });
  }
  done(QDialog::Accepted);
}

void TK5Netw::Button1Click() {
  if (Level != -1) return;
  const int rows = StringGrid1->rowCount();
  StringGrid1->clearContents();
  StringGrid1->setRowCount(rows);
  static const char* const kRow1[] = {"00000000", "192.168.0.200", "255.255.255.0", "0.0.0.0",
                                      "NIE",      "TCP",           "7000",          "RS232"};
  for (int c = 0; c < kNetwColumns; ++c) SetCell(1, c, QString::fromUtf8(kRow1[c]));
  if (rows >= 2) {
    SetCell(2, 5, QStringLiteral("TCP"));
    SetCell(2, 6, QStringLiteral("80"));
    SetCell(2, 7, QStringLiteral("HTTP"));
  }
  BitBtn4->setEnabled(true);
}

}  // namespace orv
