#include "ui/dialogs/UInter.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UNetUsers.h"
#include "core/UTypy.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"

namespace orv {
namespace {

constexpr char kNetUsersFile[] = "NetUsers.K5P";
constexpr int kRowsPerPage = 16;
constexpr int kRangeChars = 1024;
constexpr std::int64_t kMaxPort = 65535;

std::string NetUsersPath() { return GetDataFolder() + kNetUsersFile; }

QString Name(const char* base, int n) { return QString::fromLatin1(base) + QString::number(n); }

QLabel* Label(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

// What the name and password boxes let through: letters, digits and "_" (and backspace, which
// has no text of its own here).
bool AllowedKey(const QString& text) {
  if (text.isEmpty()) return true;
  if (text.size() != 1) return false;
  const QChar c = text[0];
  if (c == QChar(8)) return true;
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

}  // namespace

TInter::TInter(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Inter"));
  setWindowTitle(QStringLiteral("Ustawienia internetowe"));
  auto* form = new QVBoxLayout(this);
  UseFormSpacing(form, 8, 6);

  GroupBox1 = new QGroupBox(QStringLiteral(" Lokalny komputer "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* local = new QHBoxLayout(GroupBox1);
  CheckBox8 = new QCheckBox(QStringLiteral("Serwer TCP"), GroupBox1);
  CheckBox8->setObjectName(QStringLiteral("CheckBox8"));
  local->addWidget(CheckBox8);
  local->addSpacing(24);
  local->addWidget(Label(GroupBox1, QStringLiteral("Port :")));
  Edit29 = new QLineEdit(GroupBox1);
  Edit29->setObjectName(QStringLiteral("Edit29"));
  // Five characters: every 16-bit port can be shown and typed.
  Edit29->setMaxLength(5);
  SetFieldWidth(Edit29, 60, QStringLiteral("65535"));
  local->addWidget(Edit29);
  local->addStretch(1);
  form->addWidget(GroupBox1);
  connect(CheckBox8, &QCheckBox::clicked, this, &TInter::CheckBox8Click);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  form->addWidget(PageControl1, 1);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  for (int page = 0; page < 2; ++page) {
    auto* sheet = new QWidget;
    sheet->setObjectName(Name("TabSheet", page + 1));
    PageControl1->addTab(sheet, page == 0 ? QStringLiteral("Udostępniannie rejestracji 1")
                                          : QStringLiteral("Udostępnianie rejestracji 2"));
    auto* grid = new QGridLayout(sheet);
    UseFormSpacing(grid, 6, 0);
    grid->setHorizontalSpacing(6);
    grid->addWidget(Label(sheet, QStringLiteral("Nazwa klienta")), 0, 1);
    grid->addWidget(Label(sheet, QStringLiteral("Hasło dostępu")), 0, 2);
    grid->addWidget(Label(sheet, QStringLiteral("Zakres rejestracji")), 0, 3);
    grid->addWidget(Label(sheet, QStringLiteral("Treść")), 0, 4, Qt::AlignHCenter);
    for (int r = 0; r < kRowsPerPage; ++r) {
      const int n = page * kRowsPerPage + r + 1;
      const int row = r + 1;
      grid->addWidget(Label(sheet, QString::number(n) + QLatin1Char('.')), row, 0);
      auto* user = new QLineEdit(sheet);
      user->setObjectName(Name("User", n));
      user->setMaxLength(16);
      SetFieldWidth(user, 108);
      auto* pass = new QLineEdit(sheet);
      pass->setObjectName(Name("Pass", n));
      pass->setMaxLength(16);
      pass->setEchoMode(QLineEdit::Password);
      SetFieldWidth(pass, 108);
      auto* range = new QLineEdit(sheet);
      range->setObjectName(Name("Range", n));
      range->setMaxLength(kRangeChars);
      range->setFont(courier);
      range->setMinimumWidth(276);
      auto* voice = new QCheckBox(sheet);
      voice->setObjectName(Name("Voice", n));
      grid->addWidget(user, row, 1);
      grid->addWidget(pass, row, 2);
      grid->addWidget(range, row, 3);
      grid->addWidget(voice, row, 4, Qt::AlignHCenter);
      User[static_cast<std::size_t>(n - 1)] = user;
      Pass[static_cast<std::size_t>(n - 1)] = pass;
      Range[static_cast<std::size_t>(n - 1)] = range;
      Voice[static_cast<std::size_t>(n - 1)] = voice;
      user->installEventFilter(this);
      pass->installEventFilter(this);
    }
    grid->setRowMinimumHeight(kRowsPerPage + 1, 6);
    grid->addWidget(Label(sheet, QStringLiteral("* - cała rejestracja")), kRowsPerPage + 2, 1, 1, 2);
    grid->addWidget(Label(sheet, QStringLiteral("[100..105],200,220 - dostępne")), kRowsPerPage + 2, 3, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(kRowsPerPage + 3, 1);
  }

  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("&Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  form->addLayout(RightButtons({BitBtn1, BitBtn2}));
  FixFormSize(this, QSize(617, 464));
  connect(BitBtn1, &QPushButton::clicked, this, &TInter::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TInter::BitBtn2Click);
}

void TInter::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TInter::FormShow() {
  for (int n = 1; n <= kEntries; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const auto u = static_cast<std::uint8_t>(n);
    User[i]->setText(Qs(GetNetUserName(u)));
    Pass[i]->setText(Qs(GetNetUserPassword(u)));
    Range[i]->setText(Qs(GetNetUserRange(u)));
    Voice[i]->setChecked(GetNetUserVoice(u) != 0);
  }
  CheckBox8->setChecked(GetNetServerEnabled() != 0);
  Edit29->setText(QString::number(GetNetServerPort()));
  CheckBox8Click();
}

void TInter::CheckBox8Click() {
  const bool on = CheckBox8->isChecked();
  Edit29->setEnabled(on);
  Edit29->setStyleSheet(on ? QStringLiteral("background: white;") : QStringLiteral("background: #D4D0C8;"));
}

bool TInter::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && !AllowedKey(static_cast<QKeyEvent*>(e)->text())) return true;
  if (e->type() == QEvent::MouseButtonDblClick) {
    for (QLineEdit* p : Pass)
      if (watched == p) p->setEchoMode(p->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  }
  return QDialog::eventFilter(watched, e);
}

void TInter::Refuse(const char* text, QLineEdit* box) {
  (void)ShowTimedBox(QString::fromUtf8(text), QStringLiteral("Błąd"), kMbIconError, 30000, 1);
  if (QWidget* page = box->parentWidget(); page != nullptr) PageControl1->setCurrentWidget(page);
  box->setFocus();
}

bool TInter::SaveNetUsers() {
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (User[i]->text().isEmpty()) continue;
    if (Pass[i]->text().isEmpty()) {
      Refuse("Musisz podać hasło dostępu dla klienta.", Pass[i]);
      return false;
    }
    if (Range[i]->text().isEmpty()) {
      Refuse("Musisz podać zakres rejestracji dla klienta.", Range[i]);
      return false;
    }
  }
  // The port is a 16-bit number; a running server needs one that clients can reach.
  const std::int64_t port = StrToInt64Val(Ss(Edit29->text()));
  if (!InRangeOrBox(port, CheckBox8->isChecked() ? 1 : 0, kMaxPort)) {
    Edit29->setFocus();
    return false;
  }
  for (int n = 1; n <= kEntries; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const auto u = static_cast<std::uint8_t>(n);
    SetNetUserName(u, Ss(User[i]->text()));
    SetNetUserPassword(u, Ss(Pass[i]->text()));
    const std::string range = ToAnsi(Ss(Range[i]->text()));
    SetNetUserRange(u, range.data(), static_cast<std::uint16_t>(range.size()));
    SetNetUserVoice(u, Voice[i]->isChecked() ? 1 : 0);
  }
  SetNetServerEnabled(CheckBox8->isChecked() ? 1 : 0);
  SetNetServerPort(static_cast<std::uint16_t>(port));
  (void)SaveNetUsersFile(NetUsersPath());
  return true;
}

void TInter::BitBtn1Click() {
  if (SaveNetUsers()) done(QDialog::Accepted);
}

void TInter::BitBtn2Click() {
  (void)LoadNetUsersFile(NetUsersPath());
  done(QDialog::Rejected);
}

}  // namespace orv
