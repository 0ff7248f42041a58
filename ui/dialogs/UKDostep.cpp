#include "ui/dialogs/UKDostep.h"

#include <QFont>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/UKeyReader.h"
#include "server/UAccounts.h"
#include "ui/UAutoryzacja.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UEUpr.h"
#include "ui/dialogs/UMasterKeys.h"

namespace orv {
namespace {

constexpr int kLineWidth = 36;  // key id, two blanks and the login, padded

QPushButton* Button(QWidget* parent, const char* name, const char* text, int designWidth) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  SetButtonWidth(b, designWidth);
  return b;
}

bool ValidNewKey(const std::string& id) { return id.size() == 16 && id != kNoKeyId && !IsMasterKey(id); }

}  // namespace

TKDostep::TKDostep(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ShowAuto([](TAuto& a) { a.exec(); }) {
  setObjectName(QStringLiteral("KDostep"));
  setWindowTitle(QStringLiteral("Konta dostępu"));
  auto* form = new QVBoxLayout(this);
  UseFormSpacing(form, 8, 8);

  auto* sections = new QStandardItemModel(0, 5, this);
  sections->setHorizontalHeaderLabels({QStringLiteral("Klucz"), QStringLiteral("Nazwa dostępu"), QStringLiteral("Ac"),
                                       QStringLiteral("Lo"), QStringLiteral("Rm")});
  HeaderControl1 = new QHeaderView(Qt::Horizontal, this);
  HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
  HeaderControl1->setModel(sections);
  HeaderControl1->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  f.setItalic(true);
  f.setPointSizeF(font().pointSizeF() * 0.9);
  ListBox1->setFont(f);
  ListBox1->setStyleSheet(QStringLiteral("QListWidget { background: #FFFFE1; color: blue; }"));
  // The sections stand over the list's columns: the key id with its two blanks, the login up to
  // the line's width, then a flag of five characters each.
  const QFontMetrics lm(f);
  const int cell = lm.horizontalAdvance(QLatin1Char('M'));
  const int widths[] = {std::max(125, 18 * cell), std::max(125, (kLineWidth - 18) * cell), std::max(35, 5 * cell),
                        std::max(35, 5 * cell), std::max(35, 5 * cell)};
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    const int need = HeaderControl1->fontMetrics().horizontalAdvance(sections->horizontalHeaderItem(i)->text()) +
                     2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, HeaderControl1) + 2;
    HeaderControl1->resizeSection(i, std::max(widths[i], need));
    total += HeaderControl1->sectionSize(i);
  }
  HeaderControl1->setMinimumWidth(total);
  HeaderControl1->setFixedHeight(HeaderControl1->sizeHint().height());
  auto* list = new QVBoxLayout;
  list->setSpacing(0);
  list->addWidget(HeaderControl1);
  list->addWidget(ListBox1, 1);
  form->addLayout(list, 1);

  BitBtn3 = Button(this, "BitBtn3", "Nowe konto", 115);
  BitBtn4 = Button(this, "BitBtn4", "Edycja konta", 115);
  BitBtn5 = Button(this, "BitBtn5", "Usuń konto", 115);
  BitBtn6 = Button(this, "BitBtn6", "Identyfikuj klucz", 125);
  auto* accounts = new QHBoxLayout;
  for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6}) accounts->addWidget(b);
  form->addLayout(accounts);
  BitBtn1 = Button(this, "BitBtn1", "OK", 85);
  BitBtn2 = Button(this, "BitBtn2", "Anuluj", 85);
  form->addLayout(RightButtons({BitBtn1, BitBtn2}));
  FixFormSize(this, QSize(501, 400));

  connect(BitBtn3, &QPushButton::clicked, this, &TKDostep::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TKDostep::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TKDostep::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TKDostep::BitBtn6Click);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TKDostep::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

QString TKDostep::AccountLine(const TKontoD& a) {
  QString line = Qs(KeyRecordToHex(a.KeyNr)) + QStringLiteral("  ") + Qs(a.Login.Get());
  line = line.leftJustified(kLineWidth, QLatin1Char(' '));
  for (std::uint8_t flag : {a.Enabled, a.ParvoEnter, a.ParvoRemote})
    line += (flag != 0 ? QStringLiteral(" * ") : QStringLiteral("   ")) + QStringLiteral("  ");
  return line;
}

void TKDostep::FormShow() {
  const int row = ListBox1->currentRow();
  ListBox1->clear();
  const int n = CountAccounts();
  for (int i = 0; i < n; ++i) {
    TKontoD a;
    GetAccount(a, i);
    ListBox1->addItem(AccountLine(a));
  }
  if (row >= 0 && row < ListBox1->count()) ListBox1->setCurrentRow(row);
}

void TKDostep::Info(const char* text, const char* caption) {
  (void)ShowTimedBox(QString::fromUtf8(text), QString::fromUtf8(caption), kBoxFlags, kBoxTimeoutMs, 1);
}

int TKDostep::RunAuto(const QString& label, bool mode, QString* user, QString* pass) {
  TAuto a(this);
  a.AutoLabel = label;
  a.AutoMode = mode;
  if (ShowAuto) ShowAuto(a);
  if (user) *user = a.UserResult;
  if (pass) *pass = a.PassResult;
  return a.AutoResult;
}

bool TKDostep::MasterKeyCheck() {
  // Without any reader the service user may type a master key id instead, as at the tray.
  const bool reader = KeyReaderPresent();
  QString user, pass;
  const int r = RunAuto(QStringLiteral("Klucz \"Master\""), !reader, &user, &pass);
  if (r == TAuto::kKeyRead) return IsMasterKey(GetReaderKeyId());
  return !reader && r == TAuto::kTyped && user == QLatin1String(kServiceUser) && IsMasterKey(Ss(pass));
}

int TKDostep::Edit(TKontoD& account) {
  TEUpr editor(this);
  if (PrepareEditor) PrepareEditor(editor);
  return editor.Edytuj(account);
}

TKontoD TKDostep::NewAccount(const std::string& keyId, const QString& login, const QString& password) {
  TKontoD a;
  std::memset(&a, 0, sizeof a);
  (void)HexToKeyRecord(keyId, a.KeyNr);
  (void)a.Login.Set(Ss(login.left(16)));
  (void)a.Haslo.Set(Ss(password.left(16)));
  a.Enabled = a.ParvoEnter = a.ParvoMini = a.ParvoRemote = a.ParvoStop = 1;
  std::strcpy(a.AbMask, "*");
  std::strcpy(a.KdMask, "*");
  std::strcpy(a.LoMask, "*");
  for (std::uint8_t TKontoD::*f : {&TKontoD::AbEdit, &TKontoD::Play, &TKontoD::RozRead, &TKontoD::RozTar,
                                   &TKontoD::RozRab, &TKontoD::RozImp, &TKontoD::RozExp, &TKontoD::RozArchE,
                                   &TKontoD::RozArchI, &TKontoD::RozArchA, &TKontoD::EditMakro, &TKontoD::EditRach,
                                   &TKontoD::KonfParvo, &TKontoD::KonfZad, &TKontoD::KonfInter, &TKontoD::KonfRozl,
                                   &TKontoD::KonfK5, &TKontoD::KonfK6, &TKontoD::KonfImp})
    a.*f = 1;
  return a;
}

void TKDostep::BitBtn3Click() {
  if (!MasterKeyCheck()) {
    Info("Nowe konto można założyć tylko przy pomocy klucza \"Master\"", "Informacja");
    return;
  }
  QString user, pass;
  const int r = RunAuto(QStringLiteral("Wczytaj nowy klucz"), true, &user, &pass);
  std::string keyId = GetReaderKeyId();
  if (r == TAuto::kTyped) keyId = MakeRandomId();
  // Only a key read or a typed login makes an account; a master key or no key at all does not.
  if ((r != TAuto::kKeyRead && r != TAuto::kTyped) || !ValidNewKey(keyId)) {
    Info("Nowy klucz nie został prawidłowo wczytany.", "Błąd");
    return;
  }
  TKontoD account = r == TAuto::kKeyRead ? NewAccount(keyId, QString(), QString()) : NewAccount(keyId, user, pass);
  const int n = CountAccounts();
  for (int i = 0; i < n; ++i) {
    TKontoD other;
    GetAccount(other, i);
    if (KeyRecordToHex(other.KeyNr) == keyId) {
      Info("Konto dla wczytanego klucza już jest założone. Wczytaj inny klucz.", "Błąd");
      return;
    }
  }
  if (Edit(account) == 1) AddAccount(account);
  FormShow();
}

void TKDostep::BitBtn4Click() {
  const int row = ListBox1->currentRow();
  if (ListBox1->count() == 0 || row < 0) return;
  if (!MasterKeyCheck()) {
    Info("Konto można edytować tylko przy pomocy klucza \"Master\"", "Informacja");
    return;
  }
  TKontoD account;
  GetAccount(account, row);
  if (Edit(account) == 1) SetAccount(account, row);
  FormShow();
}

void TKDostep::BitBtn5Click() {
  const int row = ListBox1->currentRow();
  if (ListBox1->count() == 0 || row < 0) return;
  if (!MasterKeyCheck()) {
    Info("Konto można usunąć tylko przy pomocy klucza \"Master\"", "Informacja");
    return;
  }
  DeleteAccount(row);
  FormShow();
}

void TKDostep::BitBtn6Click() {
  if (ListBox1->count() == 0) return;
  ListBox1->setCurrentRow(-1);
  ListBox1->clearSelection();
  if (RunAuto(QStringLiteral("Wczytaj klucz"), false) == TAuto::kKeyRead) {
    const std::string keyId = GetReaderKeyId();
    const int n = CountAccounts();
    for (int i = 0; i < n && i < ListBox1->count(); ++i) {
      TKontoD a;
      GetAccount(a, i);
      if (KeyRecordToHex(a.KeyNr) == keyId) {
        ListBox1->setCurrentRow(i);
        break;
      }
    }
  }
  if (ListBox1->selectedItems().isEmpty()) Info("Klucz nie został rozpoznany.", "Informacja");
}

}  // namespace orv
