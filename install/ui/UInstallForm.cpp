#include "install/ui/UInstallForm.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "core/Paths.h"
#include "install/UInstallRun.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr int kPageLeft = 151;
constexpr int kPageTop = 95;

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
  p.translate(w / 2 + 12, h - 16);
  p.rotate(-90);
  p.drawText(0, 0, QStringLiteral("QUELDA"));
  return pm;
}

}  // namespace

TInstallerSetup MachineSetup(const std::string& root) {
  TInstallerSetup s;
  std::error_code ec;
  s.InstallerPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  s.Root = root;
  s.Arch = NativeArch();
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  s.UnitDir = r + "/etc/systemd/system/";
  s.Drives = root.empty() ? std::shared_ptr<const TDriveInfo>(SystemDrives())
                          : std::shared_ptr<const TDriveInfo>(RootedDrives(SystemDrives(), root));
  s.Update = UpdateSettingsOfBuild();
  s.Update.MaxDownloadBytes = UpdateSizeLimit(s.InstallerPath);
  return s;
}

// The progress page as the run sees it.
class TfmInstall::TRunPage final : public TInstallRunUi {
 public:
  explicit TRunPage(TfrInstallProgress* page) : page_(page) {}
  void ProgressRange(std::uint32_t max) override {
    max_ = max;
    // The bar counts in int: a data area beyond its range is counted in larger steps.
    scale_ = max > INT_MAX ? 2 : 1;
    page_->ProgressBar1->setRange(0, static_cast<int>(max / scale_));
    page_->ProgressBar1->setValue(0);
  }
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

TfmInstall::TfmInstall(TInstallerSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("fmInstall"));
  setWindowTitle(QString::fromUtf8(kInstallerCaption));
  setFixedSize(652, 351);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 137, 335);
  Image1->setPixmap(ProductPicture(137, 335));
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(kPageLeft, 8, 482, 81);
  Memo2->setReadOnly(true);
  Memo2->setPlainText(QString::fromUtf8(kLicenceText));
  Panel1 = new QLabel(QStringLiteral("Witaj w kreatorze instalacji oprogramowania QUELDA"), this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(kPageLeft, kPageTop, 482, 210);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setWordWrap(true);
  Button1 = new QPushButton(this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(kPageLeft, 317, 200, 25);
  Button1->hide();
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(357, 321, 110, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  BitBtn1 = new QPushButton(QStringLiteral("Instaluj"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(477, 317, 75, 25);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(558, 317, 75, 25);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  connect(BitBtn1, &QPushButton::clicked, this, &TfmInstall::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TfmInstall::BitBtn2Click);
  connect(Button1, &QPushButton::clicked, this, &TfmInstall::Button1Click);
  connect(Timer1, &QTimer::timeout, this, &TfmInstall::Timer1Timer);
}

TfmInstall::~TfmInstall() = default;

void TfmInstall::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  // Only a window with administrator rights asks for updates (the program has already made sure
  // of them or ended).
  if (setup_.CheckUpdates) Timer1->start();
}

template <typename Page>
Page* TfmInstall::Place(Page* page) {
  page->FolderPicker = FolderPicker;
  page->move(kPageLeft, kPageTop);
  page->show();
  page->raise();
  return page;
}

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
    QApplication::processEvents();
    RunInstall();
    return;
  }
  close();
}

void TfmInstall::BitBtn2Click() { close(); }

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
  if (frDirSelect != nullptr) {
    f.DirBuf = Ss(frDirSelect->DirBuf->text());
    f.DirPly = Ss(frDirSelect->DirPly->text());
    f.DirArc = Ss(frDirSelect->DirArc->text());
    f.DirPrg = Ss(frDirSelect->DirPrg->text());
    f.DirCom = Ss(frDirSelect->DirCom->text());
    f.DirRec = Ss(frDirSelect->DirRec->text());
  }
  TRunPage page(frInstallProgress);
  const TInstallResult r = orv::RunInstall(req, page);
  if (r.Error != TInstallError::kNone) {
    ShowInstallError(r.Error);
    return;
  }
  ShowCompletion(r.UnregisteredServices);
}

void TfmInstall::ShowInstallError(TInstallError code) {
  QApplication::beep();
  if (frInstallError == nullptr) frInstallError = Place(new TfrInstallError(this));
  frInstallError->raise();
  frInstallError->Memo1->setPlainText(Qs(InstallErrorText(code)));
  BitBtn1->hide();
  BitBtn2->setEnabled(true);
}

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
  Timer1->stop();
  const std::optional<std::string> v =
      CheckForUpdate(setup_.Update, OwnVersionText(kInstallerCaption));
  if (!v) return;
  offeredVersion_ = *v;
  Panel1->setText(QStringLiteral("Na serwerze jest dostępna nowsza wersja oprogramowania."));
  // Each byte of the server's text is one character of the same code.
  const QString version = QString::fromLatin1(offeredVersion_.data(), static_cast<int>(offeredVersion_.size()));
  Button1->setText(QStringLiteral("Pobierz wersję ") + version);
  Button1->setToolTip(version);
  Button1->show();
}

void TfmInstall::Button1Click() {
  const QString version = QString::fromLatin1(offeredVersion_.data(), static_cast<int>(offeredVersion_.size()));
  if (Button1->text().startsWith(QStringLiteral("Uruchom program"))) {
    // Only the file checked again at this moment is started; one that no longer passes is not.
    if (download_ && StartVerifiedUpdate(setup_.Update, *download_)) {
      close();
      return;
    }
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
  Panel1->setText(QStringLiteral("Błąd pobierania pliku."));
  ProgressBar1->hide();
  Button1->hide();
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
}

}  // namespace orv
