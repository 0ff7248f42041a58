/*
 * Draws the timed message box and connects it to core. A request reaches ShowModal, which makes a
 * TWMessage on the stack; Prepare then chooses buttons and icon, measures the text, fixes the
 * window's size and starts the timer, and exec waits for an answer. A button, the timer or a
 * queued CloseOpen ends that wait through done, whose argument becomes the result. Calls meant for
 * the GUI thread from elsewhere are queued on the application object.
 */
#include "ui/common/UMessageForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "core/UMessage.h"
#include "ui/common/FormLayout.h"

namespace orv {
namespace {

constexpr int kButtonW = 75;
constexpr int kButtonH = 25;

// Button kinds with the result each gives.
enum Kind { kOk = kIdOk, kCancel = kIdCancel, kYes = kIdYes, kNo = kIdNo };

// Painted by hand for kMbIconKey, icon index 4, which has no entry in Prepare's table of style
// icons.
QPixmap KeyPicture() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(176, 128, 0), 3));
  p.drawEllipse(3, 9, 12, 12);
  p.drawLine(15, 15, 29, 15);
  p.drawLine(24, 15, 24, 21);
  p.drawLine(29, 15, 29, 20);
  return pm;
}

class QtMessageBoxUi final : public MessageBoxUi {
 public:
  bool IsGuiThread() const override {
    return qApp && QThread::currentThread() == qApp->thread();
  }
  int ShowModal(const MessageBoxRequest& r) override {
    TWMessage box;
    // The box lives in this stack frame, so the pointer is valid just while MBox runs its nested
    // event loop. That loop is also what delivers a queued CloseOpen.
    open_ = &box;
    const int result = box.MBox(QString::fromStdString(r.text), QString::fromStdString(r.caption),
                                r.flags, r.timeoutMs, r.defaultResult);
    open_ = nullptr;
    return result;
  }
  void CloseOpen() override {
    if (!qApp) return;
    // On the GUI thread, where the box lives; a box opened after this is refused by core.
    QMetaObject::invokeMethod(
        qApp,
        [this] {
          // Tested when the queued call runs, not when it is posted, because the box may have been
          // answered in between. Closing this way gives the box's default result.
          if (open_) open_->Timer1Timer();
        },
        Qt::QueuedConnection);
  }
  void Post(const MessageBoxRequest& r) override {
    if (!qApp) return;
    // The request is captured by value, since the caller's own may be gone by the time the event
    // loop gets here.
    QMetaObject::invokeMethod(
        qApp, [r] { (void)ShowMessageBox(r.text, r.caption, r.flags, r.timeoutMs, r.defaultResult); },
        Qt::QueuedConnection);
  }

 private:
  TWMessage* open_ = nullptr;  // GUI thread only
};

QtMessageBoxUi* g_ui = nullptr;

}  // namespace

TWMessage::TWMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setWindowOpacity(230.0 / 255.0);
  resize(439, 90);
  Image1 = new QLabel(this);
  Image1->setFixedSize(32, 32);
  Image1->hide();
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setFrameStyle(QFrame::NoFrame);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->document()->setDocumentMargin(0);
  Memo1->viewport()->setCursor(Qt::ForbiddenCursor);
  // Keeps the keyboard on the buttons, so Enter and Tab do not land in the text.
  Memo1->setFocusPolicy(Qt::NoFocus);
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Window));
  Memo1->setPalette(pal);
  BitBtn1 = new QPushButton(this);
  BitBtn2 = new QPushButton(this);
  BitBtn3 = new QPushButton(this);
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) b->hide();
  // The picture and the text side by side, the buttons centred under them; Prepare sizes the text
  // area and the buttons' place for each message.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(8, 8, 8, 8);
  form->setSpacing(8);
  auto* message = new QHBoxLayout;
  message->setSpacing(8);
  message->addWidget(Image1, 0, Qt::AlignTop);
  message->addWidget(Memo1, 0, Qt::AlignTop);
  message->addStretch(1);
  form->addLayout(message);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(16);
  buttonIndent_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  buttonRow_->addItem(buttonIndent_);
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) buttonRow_->addWidget(b);
  buttonRow_->addStretch(1);
  form->addLayout(buttonRow_);
  Timer1 = new QTimer(this);
  connect(Timer1, &QTimer::timeout, this, &TWMessage::Timer1Timer);
}

void TWMessage::SetButton(QPushButton* b, int kind) {
  static const struct {
    int kind;
    const char* caption;
    QStyle::StandardPixmap glyph;
  } kButtons[] = {{kOk, "OK", QStyle::SP_DialogOkButton},
                  {kCancel, "Anuluj", QStyle::SP_DialogCancelButton},
                  {kYes, "Tak", QStyle::SP_DialogYesButton},
                  {kNo, "Nie", QStyle::SP_DialogNoButton}};
  for (const auto& d : kButtons) {
    if (d.kind != kind) continue;
    b->setText(QString::fromUtf8(d.caption));
    b->setIcon(style()->standardIcon(d.glyph));
  }
  // Prepare can run again on the same box; without this, one click would also fire the handler of
  // an earlier message and call done with its kind.
  b->disconnect();
  connect(b, &QPushButton::clicked, this, [this, kind] { done(kind); });
  b->setDefault(kind == kOk || kind == kYes);
  b->show();
  if (kind == kCancel) hasCancel_ = true;
}

void TWMessage::Prepare(const QString& MText, const QString& MCaption, std::uint32_t Flags,
                        std::uint32_t TimeOut, int DefBtn) {
  setWindowTitle(MCaption);
  Memo1->setPlainText(QString(MText).replace(QLatin1String("\r\n"), QLatin1String("\n")));

  std::vector<int> kinds;
  switch (Flags & kMbButtonsMask) {
    case kMbOkCancel: kinds = {kOk, kCancel}; break;
    case kMbYesNoCancel: kinds = {kYes, kNo, kCancel}; break;
    case kMbYesNo: kinds = {kYes, kNo}; break;
    default: kinds = {kOk}; break;
  }
  QPushButton* buttons[3] = {BitBtn1, BitBtn2, BitBtn3};
  hasCancel_ = false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i < kinds.size()) SetButton(buttons[i], kinds[i]);
    else buttons[i]->hide();
  }

  switch (Flags & kMbIconMask) {
    case kMbIconError: iconIndex_ = 3; break;
    case kMbIconQuestion: iconIndex_ = 2; break;
    case kMbIconWarning: iconIndex_ = 1; break;
    case kMbIconInformation: iconIndex_ = 0; break;
    case kMbIconKey: iconIndex_ = 4; break;
    default: iconIndex_ = -1; break;
  }
  static constexpr QStyle::StandardPixmap kIcons[4] = {
      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
      QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxCritical};
  if (iconIndex_ >= 0) {
    Image1->setPixmap(iconIndex_ == 4 ? KeyPicture()
                                      : style()->standardIcon(kIcons[iconIndex_]).pixmap(32, 32));
    Image1->show();
  } else {
    Image1->hide();
  }

  // The text area fits the message: one more line than there are CRs, as wide as the longest
  // line (LF counted) and four characters more.
  int lines = 1, longest = 0, run = 0;
  // For "ab\r\ncde" the CR makes two lines and closes a run of 2; LF and "cde" then make a run of
  // 4, so longest is 4.
  for (QChar c : MText) {
    if (c == QLatin1Char('\r')) {
      ++lines;
      longest = std::max(longest, run);
      run = 0;
    } else {
      ++run;
    }
  }
  longest = std::max(longest, run);
  const QFontMetrics fm(Memo1->font());
  // The sample is the message's first longest + 4 characters, with line breaks turned into spaces
  // so that it is measured as a single line.
  QString measured = MText.left(longest + 4);
  measured.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Must agree with the constructor's layout: 8 of margin, plus 32 of picture and 8 of spacing
  // when there is an icon.
  const int memoLeft = iconIndex_ >= 0 ? 48 : 8;
  const int memoH = static_cast<int>(std::lround((lines + 1) * static_cast<double>(fm.height())));
  const int memoW = fm.horizontalAdvance(measured);
  Memo1->setFixedSize(memoW, memoH);

  // Buttons of the design's 75 x 25 pixels, or larger where the font needs it; 16 pixels apart
  // and at least 16 from either edge, the row centred.
  int bw = kButtonW, bh = kButtonH;
  // Finds one size for the whole row, so that a long caption widens its neighbours too and the
  // arithmetic below can count n equal buttons.
  for (int i = 0; i < 3; ++i) {
    SetButtonWidth(buttons[i], kButtonW);
    bw = std::max(bw, buttons[i]->minimumWidth());
    bh = std::max(bh, buttons[i]->sizeHint().height());
  }
  for (QPushButton* b : buttons) b->setFixedSize(bw, bh);
  const int n = static_cast<int>(kinds.size());
  // Room for the buttons first: two of 75 need 2 * 75 + 16 * 3 = 198. A text that is 300 wide
  // without an icon ends at 308, so the width becomes 316 instead.
  int cw = n * bw + 16 * (n + 1);
  const int memoRight = memoLeft + memoW;
  if (cw < memoRight + 8) cw = memoRight + 8;
  // With that width of 316 and two buttons, the row is 166 wide and starts at 158 - 83 = 75. The
  // indent is then 67, because the layout's margin already supplies 8.
  const int first = cw / 2 - (n * bw + 16 * (n - 1)) / 2;
  buttonIndent_->changeSize(first - 8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // A layout does not notice a spacer's changeSize by itself; without this the row could keep its
  // former indent.
  buttonRow_->invalidate();
  // The two eights are the margin above the message and the gap below it; the last one, under the
  // buttons, is added to the window's height.
  const int top = std::max(memoH, iconIndex_ >= 0 ? Image1->height() : 0) + 8 + 8;
  setFixedSize(cw, top + bh + 8);
  // Places the controls now rather than at the first show, so the geometry is also right when
  // Prepare is called alone.
  if (QLayout* l = layout()) l->activate();

  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());

  // Ends a countdown left from an earlier Prepare; with a TimeOut of 0 the timer then stays off.
  // The new countdown starts here, before the box is shown.
  Timer1->stop();
  if (TimeOut != 0) {
    // The timer takes a signed int, so longer times are held at its maximum; 3,000,000,000 would
    // otherwise turn negative.
    Timer1->setInterval(static_cast<int>(std::min<std::uint32_t>(TimeOut, 0x7FFFFFFF)));
    Timer1->start();
  }
  DefBtnVal = DefBtn;
}

int TWMessage::MBox(const QString& MText, const QString& MCaption, std::uint32_t Flags,
                    std::uint32_t TimeOut, int DefBtn) {
  Prepare(MText, MCaption, Flags, TimeOut, DefBtn);
  return exec();
}

// Also called directly by CloseOpen, so it stops the timer itself before ending the box.
void TWMessage::Timer1Timer() {
  Timer1->stop();
  done(DefBtnVal);
}

// QDialog comes here for Escape and for a request to close the window. The buttons and the timer
// call done directly, so ignoring a rejection does not block them.
void TWMessage::reject() {
  // Escape answers "Anuluj" where the box has it, and nothing otherwise.
  if (hasCancel_) done(kCancel);
}

void InstallMessageBox() {
  // Made at the first call and reused by later ones, so installing again after an uninstall
  // registers the same object.
  if (!g_ui) g_ui = new QtMessageBoxUi;
  SetMessageBoxUi(g_ui);
}

void UninstallMessageBox() {
  // The object stays: a worker may still hold it for a moment.
  SetMessageBoxUi(nullptr);
}

}  // namespace orv
