/*
 * Runs the installer's wizard window: clicks on BitBtn1 lead from the welcome panel through the
 * pages to RunInstall, which collects the fields into one request and ends on an error or
 * completion page. A page pointer that is still null marks a step not yet taken, so no separate
 * step counter exists. Beside this, a timer started at the first show asks once for an update, and
 * Button1 then downloads and starts it. The installation, the check and the download all run on
 * the window's own thread, which is why progress is painted with repaint().
 */
#include "install/ui/UInstallForm.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "core/Paths.h"
#include "install/UInstallRun.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {


// The licence and warranty terms shipped with the product.
constexpr char kLicenceText[] =
    "Umowa licencyjna i warunki gwarancji oprogramowania QUELDA.\n"
    "\n"
    "Instalując oprogramowanie, akceptujesz warunki licencji i gwarancji dostarczone wraz z "
    "produktem. Oprogramowanie może być używane wyłącznie z urządzeniami, do których zostało "
    "dostarczone.";

// The product picture on the left of the window.
QPixmap ProductPicture(int w, int h) {
  QPixmap pm(w, h);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
  g.setColorAt(1, QColor(0x3a, 0x7b, 0xc8));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  QFont f = QApplication::font();
  f.setPointSize(20);
  f.setBold(true);
  p.setFont(f);
  // The origin goes near the bottom centre, for 137 x 335 to (80, 319), and the turn by -90
  // degrees makes the text run upwards from there. The letters then extend to the left of their
  // baseline, hence the 12 pixels to the right of the middle.
  p.translate(w / 2 + 12, h - 16);
  p.rotate(-90);
  p.drawText(0, 0, QStringLiteral("QUELDA"));
  return pm;
}

}  // namespace

// Root keeps the text as given, while the unit folder is built from a copy without trailing
// slashes: both "/mnt/img" and "/mnt/img/" give "/mnt/img/etc/systemd/system/", and "/" or an
// empty root gives "/etc/systemd/system/".
TInstallerSetup MachineSetup(const std::string& root) {
  TInstallerSetup s;
  std::error_code ec;
  // With the error code passed, a failed read does not throw but leaves InstallerPath empty.
  s.InstallerPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  s.Root = root;
  s.Arch = NativeArch();
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  s.UnitDir = r + "/etc/systemd/system/";
  s.Drives = root.empty() ? std::shared_ptr<const TDriveInfo>(SystemDrives())
                          : std::shared_ptr<const TDriveInfo>(RootedDrives(SystemDrives(), root));
  s.Update = UpdateSettingsOfBuild();
  // Has to follow the assignment of the whole Update structure, which would otherwise overwrite
  // this limit.
  s.Update.MaxDownloadBytes = UpdateSizeLimit(s.InstallerPath);
  return s;
}

// The progress page as the run sees it.
class TfmInstall::TRunPage final : public TInstallRunUi {
 public:
  // The page is only borrowed; it must outlive the run that reports through this object.
  explicit TRunPage(TfrInstallProgress* page) : page_(page) {}
  void ProgressRange(std::uint32_t max) override {
    max_ = max;
    // The bar counts in int: a data area beyond its range is counted in larger steps.
    scale_ = max > INT_MAX ? 2 : 1;
    page_->ProgressBar1->setRange(0, static_cast<int>(max / scale_));
    page_->ProgressBar1->setValue(0);
  }
  // The position is kept in 64 bits and unscaled, so the addition cannot wrap before it is capped,
  // and odd amounts lose nothing to the halving. The range must be set first: while max_ is 0, the
  // cap holds the position at 0.
  void ProgressAdvance(std::uint32_t by) override {
    pos_ = std::min<std::uint64_t>(pos_ + by, max_);  // the sizes may add up to more
    page_->ProgressBar1->setValue(static_cast<int>(pos_ / scale_));
    page_->ProgressBar1->repaint();
  }
  void ListLine(const std::string& line) override {
    page_->Memo1->appendPlainText(Qs(line));
    page_->Memo1->repaint();
  }
  int Ask(const std::string& text, const std::string& caption, std::uint32_t flags) override {
    return ShowStandardBox(Qs(text), Qs(caption), flags);
  }

 private:
  TfrInstallProgress* page_;
  std::uint64_t max_ = 0, pos_ = 0;
  std::uint32_t scale_ = 1;
};

// Builds the window in its welcome state, with Button1 and ProgressBar1 hidden until there is an
// update to offer or download. The widgets get this window as their parent, so Qt deletes them
// with it.
TfmInstall::TfmInstall(TInstallerSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("fmInstall"));
  setWindowTitle(QString::fromUtf8(kInstallerCaption));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(137, 335);  // a drawn picture of its own size
  Image1->setPixmap(ProductPicture(137, 335));
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setFixedHeight(81);
  Memo2->setReadOnly(true);
  Memo2->setPlainText(QString::fromUtf8(kLicenceText));
  Panel1 = new QLabel(QStringLiteral("Witaj w kreatorze instalacji oprogramowania QUELDA"), this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setMinimumSize(482, 210);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setWordWrap(true);
  Button1 = new QPushButton(this);
  Button1->setObjectName(QStringLiteral("Button1"));
  SetButtonSize(Button1, QSize(200, 25));
  Button1->hide();
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedSize(110, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  BitBtn1 = new QPushButton(QStringLiteral("Instaluj"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  SetButtonSize(BitBtn1, QSize(75, 25));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  SetButtonSize(BitBtn2, QSize(75, 25));
  // The picture on the left; on the right the licence, the page (the welcome panel and then each
  // page in turn over it, all in one place) and the row of buttons.
  auto* form = new QHBoxLayout(this);
  form->setContentsMargins(8, 8, 19, 8);
  form->setSpacing(6);
  form->addWidget(Image1, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 1);  // the buttons stand a pixel higher than the picture ends
  right->setSpacing(6);
  right->addWidget(Memo2);
  // This grid uses a single cell: Place() puts each page into the same one as Panel1, so they lie
  // on top of each other.
  pages_ = new QGridLayout;
  pages_->addWidget(Panel1, 0, 0);
  right->addLayout(pages_, 1);
  right->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(ProgressBar1, 0, Qt::AlignVCenter);
  buttons->addSpacing(4);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  right->addLayout(buttons);
  form->addLayout(right, 1);
  FixFormSize(this, QSize(652, 351));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  connect(BitBtn1, &QPushButton::clicked, this, &TfmInstall::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TfmInstall::BitBtn2Click);
  connect(Button1, &QPushButton::clicked, this, &TfmInstall::Button1Click);
  connect(Timer1, &QTimer::timeout, this, &TfmInstall::Timer1Timer);
}

TfmInstall::~TfmInstall() = default;

// A window can be shown more than once, so centring and the start of the update timer are tied to
// the first time. Starting the check from a timer rather than here lets the window appear before
// the server is waited for.
void TfmInstall::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  // Only a window with administrator rights asks for updates (the program has already made sure
  // of them or ended).
  if (setup_.CheckUpdates) Timer1->start();
}

// Puts a new page over the earlier ones, which are neither hidden nor deleted: RunInstall still
// reads their fields later. FolderPicker is assigned to the page here, so it has to be set before
// the click that creates the page.
template <typename Page>
Page* TfmInstall::Place(Page* page) {
  page->FolderPicker = FolderPicker;
  pages_->addWidget(page, 0, 0);
  page->show();
  page->raise();
  // A page whose texts need more room than the design's grows the window.
  FixFormSize(this, size());
  return page;
}

// Each click takes the first step whose page does not exist yet. For a server kind the clicks give
// the type page, the folder page, the installation and then the closing of the window; for another
// kind the folder page is left out, so the third click closes.
void TfmInstall::BitBtn1Click() {
  if (frInstallType == nullptr) {
    frInstallType = Place(new TfrInstallType(this));
    frInstallType->Show(setup_.Root);
    BitBtn1->setText(QStringLiteral("Dalej"));
    return;
  }
  if (frDirSelect == nullptr && IsServerKind(frInstallType->ComboBox1->currentIndex())) {
    frDirSelect = Place(new TfrDirSelect(this, setup_.Drives));
    frDirSelect->Show(frInstallType->DirProg->text(),
                      CurrentRecordingFolders(Ss(frInstallType->DirData->text()), setup_.Root));
    return;
  }
  if (frInstallProgress == nullptr) {
    frInstallProgress = Place(new TfrInstallProgress(this));
    // Lets the new page be laid out and painted before RunInstall occupies the thread.
    QApplication::processEvents();
    RunInstall();
    return;
  }
  close();
}

void TfmInstall::BitBtn2Click() { close(); }

// Needs the type page and the progress page to exist already. Both buttons stay disabled during
// the run; ShowInstallError or ShowCompletion gives back the one button that is left for closing
// the window.
void TfmInstall::RunInstall() {
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  TInstallRequest req;
  req.Kind = frInstallType->ComboBox1->currentIndex();
  req.InstallerPath = setup_.InstallerPath;
  req.Arch = setup_.Arch;
  req.Root = setup_.Root;
  req.UnitDir = setup_.UnitDir;
  req.ServiceWaitMs = setup_.ServiceWaitMs;
  TInstallFolders& f = req.Folders;
  f.DirProg = Ss(frInstallType->DirProg->text());
  f.DirLink = Ss(frInstallType->DirLink->text());
  f.DirData = Ss(frInstallType->DirData->text());
  // Without the folder page, the remaining folders keep the values a new TInstallFolders has.
  if (frDirSelect != nullptr) {
    f.DirBuf = Ss(frDirSelect->DirBuf->text());
    f.DirPly = Ss(frDirSelect->DirPly->text());
    f.DirArc = Ss(frDirSelect->DirArc->text());
    f.DirPrg = Ss(frDirSelect->DirPrg->text());
    f.DirCom = Ss(frDirSelect->DirCom->text());
    f.DirRec = Ss(frDirSelect->DirRec->text());
  }
  TRunPage page(frInstallProgress);
  // The qualification is required: inside the class the plain name finds this method, which takes
  // no arguments, and not the function that does the work.
  const TInstallResult r = orv::RunInstall(req, page);
  if (r.Error != TInstallError::kNone) {
    ShowInstallError(r.Error);
    return;
  }
  ShowCompletion(r.UnregisteredServices);
}

// The installation cannot be repeated from this window: BitBtn1 disappears and BitBtn2, which
// closes, is the only one of the two left.
void TfmInstall::ShowInstallError(TInstallError code) {
  QApplication::beep();
  if (frInstallError == nullptr) frInstallError = Place(new TfrInstallError(this));
  frInstallError->raise();
  frInstallError->Memo1->setPlainText(Qs(InstallErrorText(code)));
  BitBtn1->hide();
  BitBtn2->setEnabled(true);
}

// Names each program whose service was not registered on its own line; with an empty list the
// label is blank. BitBtn1 becomes the closing button, because the existing progress page sends its
// next click to close().
void TfmInstall::ShowCompletion(const std::vector<std::string>& unregistered) {
  if (frInstallEnd == nullptr) frInstallEnd = Place(new TfrInstallEnd(this));
  frInstallEnd->raise();
  QString lines;
  for (const std::string& program : unregistered) {
    if (!lines.isEmpty()) lines += QLatin1Char('\n');
    lines += QStringLiteral("Nie zarejestrowano usługi: ") + Qs(program);
  }
  frInstallEnd->Label2->setText(lines);
  BitBtn1->setText(QStringLiteral("OK"));
  BitBtn1->setEnabled(true);
  BitBtn2->hide();
}

void TfmInstall::Timer1Timer() {
  // The timer repeats every 100 ms, so it is stopped before the check, which may wait for the
  // server much longer than that. The server is thus asked once per window.
  Timer1->stop();
  const std::optional<std::string> v =
      CheckForUpdate(setup_.Update, OwnVersionText(kInstallerCaption));
  if (!v) return;
  // Kept as raw bytes, since DownloadUpdate takes the version in that form; the QString is only
  // for display.
  offeredVersion_ = *v;
  Panel1->setText(QStringLiteral("Na serwerze jest dostępna nowsza wersja oprogramowania."));
  // Each byte of the server's text is one character of the same code.
  const QString version = QString::fromLatin1(offeredVersion_.data(), static_cast<int>(offeredVersion_.size()));
  Button1->setText(QStringLiteral("Pobierz wersję ") + version);
  Button1->setToolTip(version);
  Button1->show();
}

// The button's caption is its state: while it begins with "Uruchom program" a click starts the
// downloaded file, otherwise it downloads. That text must therefore stay the same here and where
// it is set after a successful download.
void TfmInstall::Button1Click() {
  const QString version = QString::fromLatin1(offeredVersion_.data(), static_cast<int>(offeredVersion_.size()));
  if (Button1->text().startsWith(QStringLiteral("Uruchom program"))) {
    // Only the file checked again at this moment is started; one that no longer passes is not.
    if (download_ && StartVerifiedUpdate(setup_.Update, *download_)) {
      close();
      return;
    }
    // Reached only when the start was refused or failed. After a successful start the file is left
    // in place, as the new program is not waited for.
    if (download_) DiscardUpdate(*download_);
    download_.reset();
    DownloadFailed();
    return;
  }
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  Button1->setText(QStringLiteral("Pobieram wersję ") + version);
  Button1->repaint();
  // The call returns only when the transfer has ended, so the callback's use of this window is
  // confined to that time. The wizard's buttons are off meanwhile, and both outcomes below turn
  // them on again.
  download_ = DownloadUpdate(setup_.Update, offeredVersion_, [this](int percent) {
    if (!ProgressBar1->isVisible()) return;
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint();
  });
  if (!download_) {
    DownloadFailed();
    return;
  }
  ProgressBar1->hide();
  Button1->setText(QStringLiteral("Uruchom program ") + version);
  Button1->setToolTip(Qs(download_->Path));
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
}

// Nothing is offered after a failed download: the wizard goes on as before.
void TfmInstall::DownloadFailed() {
  // Serves a failed download and a failed start alike. Hiding Button1 also removes the way to try
  // again, since only Timer1Timer shows it and that runs once.
  Panel1->setText(QStringLiteral("Błąd pobierania pliku."));
  ProgressBar1->hide();
  Button1->hide();
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
}

}  // namespace orv
