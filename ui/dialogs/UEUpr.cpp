/*
 * Shows one account record in a form and writes it back when the user confirms. Edytuj ties the
 * steps together: it keeps a copy, lets Fill load the controls, runs the dialog through ShowModal,
 * and then either calls Store or puts the copy back. The permission switches are driven by the
 * table from Permissions(): the constructor makes one box for each entry, and Fill and Store walk
 * the table and PermissionBoxes with the same index, so the two must keep the same order and
 * length.
 */
#include "ui/dialogs/UEUpr.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstring>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

// The record's masks are arrays of one more character, which holds the final zero. The mask boxes
// accept no more than this either.
constexpr int kMaskChars = 1024;

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// maxLength also cuts text set by the program, not just typed text.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(maxLength);
  return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// A zero-terminated mask of the record (at most its 1,024 characters) and back.
QString MaskText(const char (&mask)[kMaskChars + 1]) { return Qs(FromAnsi(std::string_view(mask, strnlen(mask, kMaskChars)))); }
void SetMask(char (&mask)[kMaskChars + 1], const QString& text) {
  // Cut after the conversion, because the limit is in the bytes that the record stores and not in
  // the characters of the box.
  const std::string ansi = ToAnsi(Ss(text)).substr(0, kMaskChars);
  std::memcpy(mask, ansi.data(), ansi.size());
  // The index is at most 1024, the last element of the array. Bytes behind the zero keep their old
  // content; MaskText stops at the zero and never reads them.
  mask[ansi.size()] = '\0';
}

}  // namespace

// The entries point to members of the record, so one loop can read or write them all. The position
// of an entry sets the place of its box and picks its name from kPermissionNames: a new permission
// must go into both lists at the same position. The list is built on the first call and stays for
// the whole run, so references to it remain valid.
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

// ShowModal starts as a plain exec, so the editor works without a caller setting it. The object
// names given here let a control be found by name.
TEUpr::TEUpr(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ShowModal([](TEUpr& d) { return d.exec(); }) {
  setObjectName(QStringLiteral("EUpr"));
  setWindowTitle(QStringLiteral("Edytor uprawnień"));
  auto* form = new QVBoxLayout(this);
  UseFormSpacing(form, 8, 6);

  auto* account = new QGridLayout;
  account->setHorizontalSpacing(12);
  account->setVerticalSpacing(4);
  const char* const captions[] = {"Klucz :", "Nazwa użytkownika :", "Hasło dostępu :"};
  for (int i = 0; i < 3; ++i) account->addWidget(Label(this, captions[i]), i, 0);
  Klucz = Edit(this, "Klucz", 16);
  // The key identifies the account and is only displayed; Store does not write it.
  Klucz->setReadOnly(true);
  Edit1 = Edit(this, "Edit1", 16);
  Edit2 = Edit(this, "Edit2", 16);
  Edit2->setReadOnly(true);
  // The characters are masked on screen, though the box holds the password's real text.
  Edit2->setEchoMode(QLineEdit::Password);
  QLineEdit* const edits[] = {Klucz, Edit1, Edit2};
  for (int i = 0; i < 3; ++i) {
    // A key id is 16 hexadecimal digits.
    SetFieldWidth(edits[i], 150, QString(16, QLatin1Char('D')));
    account->addWidget(edits[i], i, 1);
  }
  // An empty column that keeps the switches apart from the boxes; the stretch on column 5 takes up
  // the remaining width.
  account->setColumnMinimumWidth(2, 20);
  CheckBox1 = Check(this, "CheckBox1", "Aktywne");
  CheckBox2 = Check(this, "CheckBox2", "Dostęp lokalny");
  CheckBox3 = Check(this, "CheckBox3", "Dostęp zdalny");
  CheckBox4 = Check(this, "CheckBox4", "Ukrywanie");
  CheckBox5 = Check(this, "CheckBox5", "Zamykanie");
  account->addWidget(CheckBox1, 0, 3);
  account->addWidget(CheckBox2, 1, 3);
  account->addWidget(CheckBox3, 2, 3);
  account->addWidget(CheckBox4, 0, 4);
  account->addWidget(CheckBox5, 1, 4);
  account->setColumnStretch(5, 1);
  form->addLayout(account);

  GroupBox1 = new QGroupBox(QStringLiteral(" Maski uprawnień "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* masks = new QGridLayout(GroupBox1);
  masks->setVerticalSpacing(4);
  const char* const maskCaptions[] = {"Abonenci :", "Kody konta :", "Lokalizacje :"};
  // Addresses of the member pointers, because the loop below creates the controls and sets the
  // members through them. The members have no value before that.
  QLineEdit** maskEdits[] = {&Edit3, &Edit4, &Edit5};
  const char* const maskNames[] = {"Edit3", "Edit4", "Edit5"};
  QCheckBox** hides[] = {&CheckBox7, &CheckBox32, &CheckBox33};
  const char* const hideNames[] = {"CheckBox7", "CheckBox32", "CheckBox33"};
  for (int i = 0; i < 3; ++i) {
    masks->addWidget(Label(GroupBox1, maskCaptions[i]), i, 0);
    *maskEdits[i] = Edit(GroupBox1, maskNames[i], kMaskChars);
    (*maskEdits[i])->setMinimumWidth(340);
    // Spans two columns, so that the two hints in the last row fit side by side under the mask
    // boxes.
    masks->addWidget(*maskEdits[i], i, 1, 1, 2);
    *hides[i] = Check(GroupBox1, hideNames[i], "Ukryj");
    masks->addWidget(*hides[i], i, 3);
  }
  masks->addWidget(Label(GroupBox1, "* - cała rejestracja"), 3, 1);
  masks->addWidget(Label(GroupBox1, "[100..105],200,220 - zakres dostępny"), 3, 2);
  masks->setColumnStretch(2, 1);
  form->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(QStringLiteral(" Uprawnienia "), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* rights = new QGridLayout(GroupBox2);
  rights->setVerticalSpacing(0);
  // 35 boxes in three columns of twelve.
  const auto& perms = Permissions();
  constexpr int kRows = 12;
  // Fills the columns from top to bottom: entry 11 is the last of the first column, entry 12
  // starts the second, and entry 34 stands in row 10 of the third.
  for (std::size_t i = 0; i < perms.size(); ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(perms[i].caption), GroupBox2);
    c->setObjectName(QString::fromLatin1(kPermissionNames[i]));
    rights->addWidget(c, static_cast<int>(i) % kRows, static_cast<int>(i) / kRows);
    // Appended in table order, which Fill and Store rely on.
    PermissionBoxes.push_back(c);
  }
  form->addWidget(GroupBox2, 1);

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  form->addLayout(RightButtons({BitBtn1, BitBtn2}));
  FixFormSize(this, QSize(600, 420));
  // Edytuj stores the controls for the result 1 alone. 2 from "Anuluj" and 0 from Escape both
  // restore the record.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

// Expects the constructor to have made all controls and leaves the record untouched. A switch
// counts as on for any value other than 0.
void TEUpr::Fill(const TKontoD& a) {
  Klucz->setText(Qs(KeyRecordToHex(a.KeyNr)));
  Edit1->setText(Qs(a.Login.Get()));
  // Goes one way only: Store has no counterpart for this box.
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
  // The member pointer of the entry picks the byte in this record.
  for (std::size_t i = 0; i < perms.size(); ++i) PermissionBoxes[i]->setChecked(a.*(perms[i].field) != 0);
}

// Overwrites the login, the switches, the permissions and the masks; other fields of the record
// stay as they are. A checked box is stored as 1 and a clear one as 0, so a switch that held 5
// comes back as 1 after OK, even if nobody touched it.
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
  // Same walk as in Fill, in the other direction.
  for (std::size_t i = 0; i < perms.size(); ++i) a.*(perms[i].field) = PermissionBoxes[i]->isChecked();
  // The masks are converted back to the record's ANSI text and end with a zero.
  SetMask(a.AbMask, Edit3->text());
  SetMask(a.KdMask, Edit4->text());
  SetMask(a.LoMask, Edit5->text());
}

int TEUpr::Edytuj(TKontoD& account) {
  // Taken before the editor opens. While it is open the event loop runs, or a ShowModal set by a
  // caller does its own work, and the copy undoes whatever either may have changed in the record.
  const TKontoD entry = account;
  Fill(account);
  // Calling an empty std::function would throw, so a cleared ShowModal falls back to exec.
  const int result = ShowModal ? ShowModal(*this) : exec();
  // The record is written in one go after the dialog has ended, so it never holds half of an edit
  // while the user is still working.
  if (result == 1) Store(account);
  else account = entry;
  return result;
}

}  // namespace orv
