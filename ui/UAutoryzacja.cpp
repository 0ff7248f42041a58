/*
 * Asks the operator to log in and ends in one of three ways: a confirmed key, a typed name and
 * password, or a time-out. Each showing resets the answer and starts two timers, one that queries
 * the reader again and again and one that limits the whole wait. Whichever way comes first stops
 * the timers, and AutoResult tells the caller which it was. The key id itself travels through the
 * shared reader state set with SetReaderKeyId, not through a member. The caller sets AutoLabel and
 * AutoMode before showing the dialog, since they are read at that moment.
 */
#include "ui/UAutoryzacja.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/UFiles.h"
#include "core/UKeyReader.h"
#include "core/UTypy.h"

namespace orv {
namespace {

// The status line's texts.
constexpr char kPrompt[] = "Przytknij klucz do czytnika.";
constexpr char kPromptOrPassword[] = "Przytknij klucz do czytnika lub podaj hasło.";
constexpr char kKeyReadText[] = "Klucz odczytany !";
constexpr char kNoReaderAccess[] = "Brak dostępu do czytnika !";
constexpr char kNoReaderAccessPassword[] = "Brak dostępu do czytnika ! Podaj hasło.";
constexpr char kTimedOutText[] = "Przekroczony czas autoryzacji !";
// The constructor measures these to size the window. A new status text has to be listed here too,
// or the fixed width will not allow for it.
constexpr const char* kStatusTexts[] = {kPrompt,         kPromptOrPassword,       kKeyReadText,
                                        kNoReaderAccess, kNoReaderAccessPassword, kTimedOutText};

}  // namespace

// With CustomizeWindowHint only the hints named here apply, so the window has a title but asks for
// no close button.
TAuto::TAuto(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Autoryzacja"));
  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  Timer2 = new QTimer(this);
  Timer2->setInterval(30000);
  // Single shot: the limit expires once per showing and has to be started again for the next.
  Timer2->setSingleShot(true);
  Label1 = new QLabel(QStringLiteral("Proszę się przedstawić."), this);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  Label1->setFont(f);
  Label1->setStyleSheet(QStringLiteral("color: blue;"));
  StaticText1 = new QLabel(QString::fromUtf8(kPrompt), this);
  StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Label2 = new QLabel(QStringLiteral("Użytkownik :"), this);
  Label3 = new QLabel(QStringLiteral("Hasło :"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(16);
  Edit2 = new QLineEdit(this);
  Edit2->setMaxLength(16);
  Edit2->setEchoMode(QLineEdit::Password);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  // As the default button it also answers the Enter key pressed in one of the fields.
  Button1->setDefault(true);
  Label4 = new QLabel(this);
  Label4->setAlignment(Qt::AlignCenter);
  Label4->setStyleSheet(QStringLiteral("color: blue;"));

  auto* fields = new QGridLayout;
  fields->setColumnMinimumWidth(0, 80);
  fields->addWidget(Label2, 0, 0);
  fields->addWidget(Edit1, 0, 1);
  fields->addWidget(Label3, 1, 0);
  fields->addWidget(Edit2, 1, 1);
  fields->addWidget(Button1, 2, 1, Qt::AlignLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 6);
  layout->setSpacing(4);
  layout->addWidget(Label4);
  layout->addWidget(Label1);
  layout->addLayout(fields);
  layout->addWidget(StaticText1);
  // The status line holds the longest of its texts from the start, so the window neither cuts one
  // nor changes its size while it is open; the client area of 229 x 156 is the least it takes.
  int widest = 0;
  for (const char* t : kStatusTexts)
    widest = std::max(widest, StaticText1->fontMetrics().horizontalAdvance(QString::fromUtf8(t)));
  // The frame and margin count on both sides, plus 4 pixels of slack. With a frame of 1 and no
  // margin that is the widest text + 6. It must be set before the size hint below is taken.
  StaticText1->setMinimumWidth(widest + 2 * StaticText1->frameWidth() + 2 * StaticText1->margin() + 4);
  // The size is fixed from the fonts in force at construction; a larger application font set later
  // does not widen a dialog that already exists.
  setFixedSize(layout->sizeHint().expandedTo(QSize(229, 156)));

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

// Puts back everything an earlier showing left behind, so one object can be shown repeatedly.
// start() on a running timer restarts it, so the 30 seconds count from the showing and not from
// the construction.
void TAuto::FormShow() {
  closing_ = false;
  AutoResult = kNoResult;
  SetReaderKeyId(kNoKeyId);
  UserResult.clear();
  PassResult.clear();
  SetReaderInstallerKeyIds({});
  Timer1->start();
  Timer2->start();

  // An empty first id means the reader gave no valid installer keys; the list then stays cleared,
  // as set above.
  const auto ids = ReadInstallerKeyIds();
  if (!ids[0].empty()) {
    SetReaderInstallerKeyIds(ids);
    // The first two installer keys become the installer key records of the engine information.
    for (int n = 1; n <= 2; ++n) {
      // Keys are numbered from 1 and ids from 0, so key 1 comes from ids[0]. An id that does not
      // convert leaves its key record untouched.
      std::array<std::uint8_t, 16> rec{};
      if (HexToKeyRecord(ids[n - 1], rec.data())) SetInstallerKey(n, rec);
    }
  }

  Label4->setText(AutoLabel);
  Edit1->setEnabled(AutoMode);
  Edit2->setEnabled(AutoMode);
  // A second showing starts from the same status line as the first.
  StaticText1->setText(QString::fromUtf8(AutoMode ? kPromptOrPassword : kPrompt));
}

// One poll. The timer is stopped during the query and started again at the end, so the 50 ms are
// the gap between queries and a slow reader cannot make them pile up.
void TAuto::Timer1Timer() {
  Timer1->stop();
  std::string id = kNoKeyId;
  // Every poll overwrites AutoResult, so while the dialog is open it holds the code of the latest
  // query.
  AutoResult = ReadAuthKeyId(id, QueryPauseMs);
  SetReaderKeyId(id);
  UserResult.clear();
  PassResult.clear();
  if (AutoResult == kKeyConfirmed) {
    // Without this the time-out could still fire during the pause below and replace the confirmed
    // key.
    Timer2->stop();
    QApplication::beep();
    StaticText1->setText(QString::fromUtf8(kKeyReadText));
    // From here on the OK button is ignored, so a click during the pause cannot turn the key login
    // into a typed one.
    closing_ = true;
    // Passing this as the context drops the call if the dialog is destroyed before the pause ends.
    QTimer::singleShot(KeyReadPauseMs, this, [this] { accept(); });
    return;
  }
  // A reader error does not close the dialog: polling goes on, and a typed login stays possible
  // when AutoMode allows it.
  if (AutoResult == kKeyReaderError)
    StaticText1->setText(QString::fromUtf8(AutoMode ? kNoReaderAccessPassword : kNoReaderAccess));
  Timer1->start();
}

void TAuto::Timer2Timer() {
  Timer1->stop();
  Timer2->stop();
  StaticText1->setText(QString::fromUtf8(kTimedOutText));
  closing_ = true;
  // The result is set only after the pause, just before closing; until then AutoResult still holds
  // the code of the last poll.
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

// Runs the same query as a poll but returns the code and leaves AutoResult and the timers alone.
// The shared key id is reset first, so an old id is not visible during the query.
int TAuto::ReaderTest() {
  std::string id = kNoKeyId;
  SetReaderKeyId(id);
  const int r = ReadAuthKeyId(id, QueryPauseMs);
  SetReaderKeyId(id);
  UserResult.clear();
  PassResult.clear();
  return r;
}

// Closing the window leads through reject() to done(), so this can run twice for one closing; each
// step has to tolerate that.
void TAuto::FormClose() {
  Timer1->stop();
  Timer2->stop();
  CloseKeyReaderSession();
}

void TAuto::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

// accept() and reject() both end here, which makes it the one place where each answer stops the
// timers and ends the reader session.
void TAuto::done(int r) {
  FormClose();
  QDialog::done(r);
}

}  // namespace orv
