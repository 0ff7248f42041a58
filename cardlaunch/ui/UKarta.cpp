#include "cardlaunch/ui/UKarta.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "ui/common/FormLayout.h"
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
  StaticText1 = new QLabel(QStringLiteral("Karta pamięci zawiera rejestrację rejestratora K5_AT.\n"
                                          "Do odczytu danych proszę stosować tylko program "
                                          "\"Parvo32\" firmy Quelda."),
                           this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setWordWrap(true);
  // The design's width; as many lines as the font makes of the notice at it.
  StaticText1->setMinimumWidth(396);
  StaticText1->setMinimumHeight(StaticText1->heightForWidth(396));
  StaticText2 = new QLabel(QString::fromUtf8(kCardStatusStart), this);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText2->setMinimumHeight(std::max(20, StaticText2->sizeHint().height()));
  Label2 = new TLinkLabel(Qs(config_.WebAddress), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setCursor(Qt::PointingHandCursor);
  QFont link = Label2->font();
  link.setUnderline(true);
  Label2->setFont(link);
  Label2->setStyleSheet(QStringLiteral("color: blue;"));
  Button1 = new QPushButton(QStringLiteral("Uruchom odczyt rejestracji"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  SetButtonSize(Button1, QSize(200, 25));
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Zamknij"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  SetButtonSize(Button2, QSize(80, 25));
  // The notice, the card's state and the address one under another; the buttons at the bottom.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(12, 10, 12, 13);
  form->setSpacing(8);
  form->addWidget(StaticText1);
  form->addWidget(StaticText2);
  form->addSpacing(2);
  form->addWidget(Label2, 0, Qt::AlignLeft);
  form->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  form->addLayout(buttons);
  FixFormSize(this, QSize(420, 170));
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
