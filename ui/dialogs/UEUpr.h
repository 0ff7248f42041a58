#pragma once
// "Edytor uprawnień": one access account's user name, switches, permission masks and the 35
// permissions. Edytuj changes the record only on OK; any other end leaves it byte for byte as it
// was. The password is shown, never edited.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "core/UKontoD.h"

namespace orv {

class TEUpr : public QDialog {
  Q_OBJECT
 public:
  explicit TEUpr(QWidget* parent = nullptr);

  // Fills the controls from the account, shows the editor modally and returns its result (1 OK);
  // on OK the account is rewritten from the controls, otherwise restored from its copy.
  int Edytuj(TKontoD& account);
  // The modal show of Edytuj; tests put their own in place to work the controls.
  std::function<int(TEUpr&)> ShowModal;

  // The permission switches in the order of the form: caption and field.
  struct Permission {
    const char* caption;
    std::uint8_t TKontoD::*field;
  };
  static const std::vector<Permission>& Permissions();

  QLineEdit* Klucz;
  QLineEdit* Edit1;  // "Nazwa użytkownika :"
  QLineEdit* Edit2;  // "Hasło dostępu :", read-only
  QCheckBox* CheckBox1;  // "Aktywne"
  QCheckBox* CheckBox2;  // "Dostęp lokalny"
  QCheckBox* CheckBox3;  // "Dostęp zdalny"
  QCheckBox* CheckBox4;  // "Ukrywanie"
  QCheckBox* CheckBox5;  // "Zamykanie"
  QGroupBox* GroupBox1;  // " Maski uprawnień "
  QLineEdit* Edit3;      // "Abonenci :"
  QLineEdit* Edit4;      // "Kody konta :"
  QLineEdit* Edit5;      // "Lokalizacje :"
  QCheckBox* CheckBox7;  // "Ukryj" (HideA)
  QCheckBox* CheckBox32;  // HideK
  QCheckBox* CheckBox33;  // HideL
  QGroupBox* GroupBox2;   // " Uprawnienia "
  std::vector<QCheckBox*> PermissionBoxes;  // in the order of Permissions(), named by field
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // "Anuluj"

 private:
  void Fill(const TKontoD& a);
  void Store(TKontoD& a) const;
};

}  // namespace orv
