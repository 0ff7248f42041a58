#pragma once
// "Konta dostępu": the table of access accounts, one line each, with the buttons that create,
// edit and delete an account (each after a master key on the key reader) and find the account of
// a key. Every change goes into the account table at once; OK and "Anuluj" only close.
//
//   TKDostep d(owner);
//   d.exec();
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <functional>

#include "core/UKontoD.h"

namespace orv {

class TAuto;
class TEUpr;

class TKDostep : public QDialog {
  Q_OBJECT
 public:
  explicit TKDostep(QWidget* parent = nullptr);

  // The message flags and time-out of every box here.
  static constexpr std::uint32_t kBoxFlags = 128;
  static constexpr std::uint32_t kBoxTimeoutMs = 30000;

  QHeaderView* HeaderControl1;
  QListWidget* ListBox1;
  QPushButton* BitBtn3;  // "Nowe konto"
  QPushButton* BitBtn4;  // "Edycja konta"
  QPushButton* BitBtn5;  // "Usuń konto"
  QPushButton* BitBtn6;  // "Identyfikuj klucz"
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // "Anuluj"

  // How the login window and the rights editor are shown (modally by default); tests put their
  // own in place to answer them.
  std::function<void(TAuto&)> ShowAuto;
  std::function<void(TEUpr&)> PrepareEditor;

  // One list line of an account.
  static QString AccountLine(const TKontoD& account);
  // A zeroed account with the defaults of a new one.
  static TKontoD NewAccount(const std::string& keyId, const QString& login, const QString& password);

 public slots:
  void FormShow();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Shows the login window; returns AutoResult, with the typed name and password.
  int RunAuto(const QString& label, bool mode, QString* user = nullptr, QString* pass = nullptr);
  bool MasterKeyCheck();
  int Edit(TKontoD& account);
  void Info(const char* text, const char* caption);
};

}  // namespace orv
