#include "ui/dialogs/UEUpr.h"

#include <QLabel>
#include <cstring>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr int kMaskChars = 1024;

QLabel* Label(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->move(x, y + 3);
  l->adjustSize();
  return l;
}

QLineEdit* Edit(QWidget* parent, const char* name, int x, int y, int w, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 21);
  e->setMaxLength(maxLength);
  return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->move(x, y);
  c->adjustSize();
  return c;
}

// A zero-terminated mask of the record (at most its 1,024 characters) and back.
QString MaskText(const char (&mask)[kMaskChars + 1]) { return Qs(FromAnsi(std::string_view(mask, strnlen(mask, kMaskChars)))); }
void SetMask(char (&mask)[kMaskChars + 1], const QString& text) {
  const std::string ansi = ToAnsi(Ss(text)).substr(0, kMaskChars);
  std::memcpy(mask, ansi.data(), ansi.size());
  mask[ansi.size()] = '\0';
}

}  // namespace

const std::vector<TEUpr::Permission>& TEUpr::Permissions() {
  static const std::vector<Permission> kPermissions = {
      {"Abonenci", &TKontoD::EAbonent},
      {"Widok i sortowanie", &TKontoD::EWidok},
      {"Narzędzia", &TKontoD::ENarzedzia},
      {"Wydruki", &TKontoD::EWydruki},
      {"Makrorozkazy", &TKontoD::EMakra},
      {"Edycja abonentów i kont", &TKontoD::AbEdit},
      {"Odsłuchiwanie rozmów", &TKontoD::Play},
      {"Odsłuchiwanie rozmów prywatnych", &TKontoD::PPlay},
      {"Eksport treści rozmów", &TKontoD::PlayExp},
      {"Odczyt rejestracji", &TKontoD::RozRead},
      {"Przetaryfikowywanie rejestracji", &TKontoD::RozTar},
      {"Odliczanie rabatu", &TKontoD::RozRab},
      {"Usuwanie rejestracji", &TKontoD::RozDel},
      {"Zarządzanie rejestracją", &TKontoD::RozIndex},
      {"Edycja rejestracji", &TKontoD::RozEdit},
      {"Import rozmów", &TKontoD::RozImp},
      {"Wysyłanie danych", &TKontoD::DataSend},
      {"Książka telefoniczna", &TKontoD::KParvo},
      {"Eksport rozmów", &TKontoD::RozExp},
      {"Archiwizacja rejestracji", &TKontoD::RozArchE},
      {"Import archiwum", &TKontoD::RozArchI},
      {"Dołączanie archiwum", &TKontoD::RozArchA},
      {"Edycja makrorozkazów i skryptów", &TKontoD::EditMakro},
      {"Edycja wydruków", &TKontoD::EditRach},
      {"Konfiguracja programu parvo", &TKontoD::KonfParvo},
      {"Konfiguracja zadań", &TKontoD::KonfZad},
      {"Konfiguracja internetu", &TKontoD::KonfInter},
      {"Konfiguracja rozliczania rozmów", &TKontoD::KonfRozl},
      {"Konfiguracja rejestracji rozmów", &TKontoD::KonfK5},
      {"Konfiguracja nagrywania rozmów", &TKontoD::KonfK6},
      {"Przywracanie konfiguracji", &TKontoD::KonfImp},
      {"Administracja lokalizacji", &TKontoD::KonfAdm},
      {"Eksport danych", &TKontoD::DataEksport},
      {"Import danych", &TKontoD::DataImport},
      {"Notatki", &TKontoD::Notatki},
  };
  return kPermissions;
}

// Field names of the permissions, for the boxes' object names.
static const char* const kPermissionNames[] = {
    "EAbonent", "EWidok",   "ENarzedzia", "EWydruki",  "EMakra",    "AbEdit",    "Play",      "PPlay",
    "PlayExp",  "RozRead",  "RozTar",     "RozRab",    "RozDel",    "RozIndex",  "RozEdit",   "RozImp",
    "DataSend", "KParvo",   "RozExp",     "RozArchE",  "RozArchI",  "RozArchA",  "EditMakro", "EditRach",
    "KonfParvo", "KonfZad", "KonfInter",  "KonfRozl",  "KonfK5",    "KonfK6",    "KonfImp",   "KonfAdm",
    "DataEksport", "DataImport", "Notatki"};

TEUpr::TEUpr(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ShowModal([](TEUpr& d) { return d.exec(); }) {
  setObjectName(QStringLiteral("EUpr"));
  setWindowTitle(QStringLiteral("Edytor uprawnień"));
  setFixedSize(600, 420);

  Label(this, "Klucz :", 8, 8);
  Klucz = Edit(this, "Klucz", 130, 8, 150, 16);
  Klucz->setReadOnly(true);
  Label(this, "Nazwa użytkownika :", 8, 34);
  Edit1 = Edit(this, "Edit1", 130, 34, 150, 16);
  Label(this, "Hasło dostępu :", 8, 60);
  Edit2 = Edit(this, "Edit2", 130, 60, 150, 16);
  Edit2->setReadOnly(true);
  Edit2->setEchoMode(QLineEdit::Password);
  CheckBox1 = Check(this, "CheckBox1", "Aktywne", 320, 10);
  CheckBox2 = Check(this, "CheckBox2", "Dostęp lokalny", 320, 36);
  CheckBox3 = Check(this, "CheckBox3", "Dostęp zdalny", 320, 62);
  CheckBox4 = Check(this, "CheckBox4", "Ukrywanie", 460, 10);
  CheckBox5 = Check(this, "CheckBox5", "Zamykanie", 460, 36);

  GroupBox1 = new QGroupBox(QStringLiteral(" Maski uprawnień "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 86, 584, 104);
  Label(GroupBox1, "Abonenci :", 8, 18);
  Edit3 = Edit(GroupBox1, "Edit3", 100, 18, 340, kMaskChars);
  CheckBox7 = Check(GroupBox1, "CheckBox7", "Ukryj", 448, 20);
  Label(GroupBox1, "Kody konta :", 8, 42);
  Edit4 = Edit(GroupBox1, "Edit4", 100, 42, 340, kMaskChars);
  CheckBox32 = Check(GroupBox1, "CheckBox32", "Ukryj", 448, 44);
  Label(GroupBox1, "Lokalizacje :", 8, 66);
  Edit5 = Edit(GroupBox1, "Edit5", 100, 66, 340, kMaskChars);
  CheckBox33 = Check(GroupBox1, "CheckBox33", "Ukryj", 448, 68);
  auto* hint1 = new QLabel(QStringLiteral("* - cała rejestracja"), GroupBox1);
  hint1->setGeometry(100, 88, 150, 14);
  auto* hint2 = new QLabel(QStringLiteral("[100..105],200,220 - zakres dostępny"), GroupBox1);
  hint2->setGeometry(260, 88, 250, 14);

  GroupBox2 = new QGroupBox(QStringLiteral(" Uprawnienia "), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(8, 192, 584, 190);
  // 35 boxes in three columns: a smaller font lets the longest captions fit.
  QFont small = font();
  small.setPointSize(7);
  const auto& perms = Permissions();
  constexpr int kRows = 12;
  for (std::size_t i = 0; i < perms.size(); ++i) {
    const int col = static_cast<int>(i) / kRows;
    const int row = static_cast<int>(i) % kRows;
    auto* c = new QCheckBox(QString::fromUtf8(perms[i].caption), GroupBox2);
    c->setObjectName(QString::fromLatin1(kPermissionNames[i]));
    c->setFont(small);
    c->setGeometry(8 + col * 192, 18 + row * 14, 188, 14);
    PermissionBoxes.push_back(c);
  }

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(410, 388, 85, 25);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(505, 388, 85, 25);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

void TEUpr::Fill(const TKontoD& a) {
  Klucz->setText(Qs(KeyRecordToHex(a.KeyNr)));
  Edit1->setText(Qs(a.Login.Get()));
  Edit2->setText(Qs(a.Haslo.Get()));
  CheckBox1->setChecked(a.Enabled != 0);
  CheckBox2->setChecked(a.ParvoEnter != 0);
  CheckBox3->setChecked(a.ParvoRemote != 0);
  CheckBox4->setChecked(a.ParvoMini != 0);
  CheckBox5->setChecked(a.ParvoStop != 0);
  Edit3->setText(MaskText(a.AbMask));
  Edit4->setText(MaskText(a.KdMask));
  Edit5->setText(MaskText(a.LoMask));
  CheckBox7->setChecked(a.HideA != 0);
  CheckBox32->setChecked(a.HideK != 0);
  CheckBox33->setChecked(a.HideL != 0);
  const auto& perms = Permissions();
  for (std::size_t i = 0; i < perms.size(); ++i) PermissionBoxes[i]->setChecked(a.*(perms[i].field) != 0);
}

void TEUpr::Store(TKontoD& a) const {
  (void)a.Login.Set(Ss(Edit1->text()));
  // The password box is read-only: the record keeps its password byte for byte.
  a.Enabled = CheckBox1->isChecked();
  a.ParvoEnter = CheckBox2->isChecked();
  a.ParvoRemote = CheckBox3->isChecked();
  a.ParvoMini = CheckBox4->isChecked();
  a.ParvoStop = CheckBox5->isChecked();
  a.HideA = CheckBox7->isChecked();
  a.HideK = CheckBox32->isChecked();
  a.HideL = CheckBox33->isChecked();
  const auto& perms = Permissions();
  for (std::size_t i = 0; i < perms.size(); ++i) a.*(perms[i].field) = PermissionBoxes[i]->isChecked();
  SetMask(a.AbMask, Edit3->text());
  SetMask(a.KdMask, Edit4->text());
  SetMask(a.LoMask, Edit5->text());
}

int TEUpr::Edytuj(TKontoD& account) {
  const TKontoD entry = account;
  Fill(account);
  const int result = ShowModal ? ShowModal(*this) : exec();
  if (result == 1) Store(account);
  else account = entry;
  return result;
}

}  // namespace orv
