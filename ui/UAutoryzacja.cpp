#include "ui/UAutoryzacja.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QShowEvent>

#include "core/UFiles.h"
#include "core/UKeyReader.h"
#include "core/UTypy.h"

namespace orv {

TAuto::TAuto(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Autoryzacja"));
  setFixedSize(229, 156);
  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  Timer2 = new QTimer(this);
  Timer2->setInterval(30000);
  Timer2->setSingleShot(true);
  Label1 = new QLabel(QStringLiteral("Proszę się przedstawić."), this);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  Label1->setFont(f);
  Label1->setStyleSheet(QStringLiteral("color: blue;"));
  Label1->setGeometry(8, 24, 213, 16);
  StaticText1 = new QLabel(QStringLiteral("Przytknij klucz do czytnika."), this);
  StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText1->setGeometry(8, 132, 213, 18);
  Label2 = new QLabel(QStringLiteral("Użytkownik :"), this);
  Label2->setGeometry(8, 52, 80, 16);
  Label3 = new QLabel(QStringLiteral("Hasło :"), this);
  Label3->setGeometry(8, 80, 80, 16);
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(16);
  Edit1->setGeometry(92, 48, 129, 21);
  Edit2 = new QLineEdit(this);
  Edit2->setMaxLength(16);
  Edit2->setEchoMode(QLineEdit::Password);
  Edit2->setGeometry(92, 76, 129, 21);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setDefault(true);
  Button1->setGeometry(92, 104, 75, 23);
  Label4 = new QLabel(this);
  Label4->setAlignment(Qt::AlignCenter);
  Label4->setStyleSheet(QStringLiteral("color: blue;"));
  Label4->setGeometry(8, 4, 213, 16);
  connect(Timer1, &QTimer::timeout, this, &TAuto::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TAuto::Timer2Timer);
  connect(Button1, &QPushButton::clicked, this, &TAuto::Button1Click);
  AutoResult = kNoResult;  // FormCreate
  Timer1->start();
  Timer2->start();
}

void TAuto::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TAuto::FormShow() {
  closing_ = false;
  AutoResult = kNoResult;
  SetReaderKeyId(kNoKeyId);
  UserResult.clear();
  PassResult.clear();
  SetReaderInstallerKeyIds({});
  Timer1->start();
  Timer2->start();

  const auto ids = ReadInstallerKeyIds();
  if (!ids[0].empty()) {
    SetReaderInstallerKeyIds(ids);
    // The first two installer keys become the installer key records of the engine information.
    for (int n = 1; n <= 2; ++n) {
      std::array<std::uint8_t, 16> rec{};
      if (HexToKeyRecord(ids[n - 1], rec.data())) SetInstallerKey(n, rec);
    }
  }

  Label4->setText(AutoLabel);
  Edit1->setEnabled(AutoMode);
  Edit2->setEnabled(AutoMode);
  // A second showing starts from the same status line as the first.
  StaticText1->setText(AutoMode ? QStringLiteral("Przytknij klucz do czytnika lub podaj hasło.")
                                : QStringLiteral("Przytknij klucz do czytnika."));
}

void TAuto::Timer1Timer() {
  Timer1->stop();
  std::string id = kNoKeyId;
  AutoResult = ReadAuthKeyId(id, QueryPauseMs);
  SetReaderKeyId(id);
  UserResult.clear();
  PassResult.clear();
  if (AutoResult == kKeyConfirmed) {
    Timer2->stop();
    QApplication::beep();
    StaticText1->setText(QStringLiteral("Klucz odczytany !"));
    closing_ = true;
    QTimer::singleShot(KeyReadPauseMs, this, [this] { accept(); });
    return;
  }
  if (AutoResult == kKeyReaderError)
    StaticText1->setText(AutoMode ? QStringLiteral("Brak dostępu do czytnika ! Podaj hasło.")
                                  : QStringLiteral("Brak dostępu do czytnika !"));
  Timer1->start();
}

void TAuto::Timer2Timer() {
  Timer1->stop();
  Timer2->stop();
  StaticText1->setText(QStringLiteral("Przekroczony czas autoryzacji !"));
  closing_ = true;
  QTimer::singleShot(TimeoutPauseMs, this, [this] {
    AutoResult = kTimedOut;
    reject();
  });
}

void TAuto::Button1Click() {
  // Typed login exists only when the caller allowed it; otherwise OK has nothing to deliver.
  if (!AutoMode || closing_) return;
  Timer1->stop();
  Timer2->stop();
  UserResult = Edit1->text();
  PassResult = Edit2->text();
  AutoResult = kTyped;
  accept();
}

int TAuto::ReaderTest() {
  std::string id = kNoKeyId;
  SetReaderKeyId(id);
  const int r = ReadAuthKeyId(id, QueryPauseMs);
  SetReaderKeyId(id);
  UserResult.clear();
  PassResult.clear();
  return r;
}

void TAuto::FormClose() {
  Timer1->stop();
  Timer2->stop();
  CloseKeyReaderSession();
}

void TAuto::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

void TAuto::done(int r) {
  FormClose();
  QDialog::done(r);
}

}  // namespace orv
