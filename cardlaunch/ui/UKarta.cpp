#include "cardlaunch/ui/UKarta.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/common/PlText.h"
#include "ui/common/QtCommandOptions.h"

namespace orv {
namespace {

class TDesktopActions final : public TKartaActions {
 public:
  void Beep() override { QApplication::beep(); }
  bool StartClient(const TCardLauncherConfig& config) override { return StartCardReader(config); }
  void OpenWebAddress(const std::string& address) override {
    // Only web addresses: the setting lies on the card, and a file or program is not opened.
    if (IsWebAddress(address)) QDesktopServices::openUrl(QUrl(Qs(address)));
  }
};

}  // namespace

TKartaActions& DesktopActions() {
  static TDesktopActions a;
  return a;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

TKarta::TKarta(TCardLauncherConfig config, std::string cardFolder, TKartaActions& actions, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      config_(std::move(config)),
      folder_(std::move(cardFolder)),
      actions_(actions) {
  std::memset(&header_, 0, sizeof header_);
  setObjectName(QStringLiteral("Karta"));
  setWindowTitle(QStringLiteral("Karta pamięci"));
  setFixedSize(420, 170);
  StaticText1 = new QLabel(QStringLiteral("Karta pamięci zawiera rejestrację rejestratora K5_AT.\n"
                                          "Do odczytu danych proszę stosować tylko program "
                                          "\"Parvo32\" firmy Quelda."),
                           this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(12, 10, 396, 44);
  StaticText1->setWordWrap(true);
  StaticText2 = new QLabel(QString::fromUtf8(kCardStatusStart), this);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setGeometry(12, 62, 396, 20);
  StaticText2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Label2 = new TLinkLabel(Qs(config_.WebAddress), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(12, 92, 396, 16);
  Label2->setCursor(Qt::PointingHandCursor);
  QFont link = Label2->font();
  link.setUnderline(true);
  Label2->setFont(link);
  Label2->setStyleSheet(QStringLiteral("color: blue;"));
  Button1 = new QPushButton(QStringLiteral("Uruchom odczyt rejestracji"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(12, 132, 200, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Zamknij"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(328, 132, 80, 25);
  connect(Button1, &QPushButton::clicked, this, &TKarta::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TKarta::Button2Click);
  connect(Label2, &TLinkLabel::clicked, this, &TKarta::Label2Click);
}

void TKarta::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  FormShow();
}

void TKarta::FormShow() {
  const TCardCheck c = CheckCard(folder_);
  header_ = c.Header;
  StaticText2->setText(QString::fromUtf8(CardStatusText(c.Status)));
}

void TKarta::Button1Click() {
  if (!MayStartReading(header_)) {
    actions_.Beep();
    return;
  }
  // The launcher's part ends with asking for the start, whether the client came up or not.
  (void)actions_.StartClient(config_);
  close();
}

void TKarta::Button2Click() { close(); }

void TKarta::Label2Click() { actions_.OpenWebAddress(config_.WebAddress); }

int RunKarta(TKarta& form) {
  // A tool window does not count for quit-on-last-window-closed, so the loop would outlive it and
  // keep the card busy (the launcher's working folder is the card root). Every way of closing the
  // dialog ends in done(), which emits finished; queued, so a close before the loop runs counts.
  QObject::connect(&form, &QDialog::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  form.show();
  return QApplication::exec();
}

int MebrinMain(int argc, char** argv) {
  std::string usage =
      "Usage: Mebrin [Qt options]\n"
      "The card launcher: placed in a memory card's root, it says whether the card holds\n"
      "recordings and starts the desktop client in card-reading mode.\n";
  usage.append(kQtOptionsUsageLine);
  const TCommandLineVerdict verdict = CheckCommandLine(
      {.program = "Mebrin", .usage = usage, .options = {}, .toolkitOptions = kQtCommandOptions}, argc, argv);
  if (verdict.stop) return verdict.status;
  // The card root is the launcher's own folder, wherever it was started from.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string own = ec ? std::string() : IncludeTrailingSlash(self.parent_path().string());
  if (!own.empty() && ::chdir(own.c_str()) != 0) return 1;
  QuietOffscreenWarnings();
  QApplication app(argc, argv);
  TKarta form(ReadLauncherConfig(ResolveNameNoCase(own, kLauncherConfigFile)), "", DesktopActions());
  return RunKarta(form);
}

}  // namespace orv
