/*
 * Starts the installer: the command line is checked first, then the application object and the
 * message boxes are set up, and then the way splits on administrator rights. Without them the
 * process only launches a second copy of itself through RunSelfElevated, with the same arguments,
 * and ends; with them it shows the TfmInstall window and runs the event loop.
 */
#include "install/ui/UInstallApp.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "install/UElevation.h"
#include "install/ui/UInstallForm.h"
#include "ui/common/MessageService.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/common/PlText.h"
#include "ui/common/QtCommandOptions.h"
#include "ui/common/UMessageForm.h"

namespace orv {

// A bare "-root=" has exactly six characters and is skipped, so Root stays empty; "-root=/mnt/img"
// gives "/mnt/img". When the option is repeated, the last one wins.
TInstallArgs ParseInstallArgs(const std::vector<std::string>& args) {
  TInstallArgs a;
  for (const std::string& s : args)
    if (s.size() > 6 && SameNameNoCase(s.substr(0, 6), "-root=")) a.Root = s.substr(6);
  return a;
}

bool RunSelfElevated(const std::string& pkexec, const std::string& self, const std::vector<std::string>& args) {
  const TElevation e =
      pkexec.empty() ? TElevation::kRefused
                     : RunElevated(ElevatedCommand(pkexec, self, args, [](const char* n) { return std::getenv(n); }));
  if (e == TElevation::kRan) return true;
  ShowStandardBox(Qs(kNeedsAdminText), QStringLiteral("Błąd"), kMbOk | kMbIconError);
  return false;
}

namespace {

constexpr TCommandOption kInstallOptions[] = {{"-root=", 0, true}};

std::string InstallUsage() {
  return std::string(
             "Usage: Install [-root=DIR] [Qt options]\n"
             "The installer: it unpacks the product carried in its payload, through its window.\n"
             "Without administrator rights it runs itself again through pkexec. -root=DIR installs\n"
             "into DIR as if it were \"/\" (an image being prepared).\n") +
         kQtOptionsUsageLine;
}

}  // namespace

int InstallMain(int argc, char** argv) {
  const std::string usage = InstallUsage();
  const TCommandLineVerdict verdict = CheckCommandLine(
      {.program = "Install", .usage = usage, .options = kInstallOptions, .toolkitOptions = kQtCommandOptions},
      argc, argv);
  if (verdict.stop) return verdict.status;
  // Copied before QApplication sees argv, because it removes the Qt options it recognises, and the
  // elevated copy must get those too.
  const std::vector<std::string> args(argv + 1, argv + argc);
  QuietOffscreenWarnings();
  QApplication app(argc, argv);
  InstallMessageBox();
  TInstallerSetup setup = MachineSetup(ParseInstallArgs(args).Root);
  if (!IsUserAdmin()) {
    const char* path = std::getenv("PATH");
    const bool ran = RunSelfElevated(FindInPath("pkexec", path != nullptr ? path : "/usr/bin:/bin"),
                                     setup.InstallerPath, args);
    UninstallMessageBox();
    return ran ? 0 : 1;
  }
  setup.CheckUpdates = true;
  int rc = 0;
  {
    // The inner block destroys the window before the message box is uninstalled and the
    // application object goes.
    TfmInstall form(setup);
    form.show();
    rc = app.exec();
  }
  UninstallMessageBox();
  return rc;
}

}  // namespace orv
