// The recording server. Closing its main window, SIGTERM and SIGINT all end it through the same
// shut-down sequence.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/UCommandLine.h"
#include "core/UKeyReader.h"
#include "core/UTypy.h"
#include "platform/FolderLock.h"
#include "server/UServer.h"
#include "server/UForcedReboot.h"
#include "server/UServerAlarms.h"
#include "server/UServerTimer.h"
#include "server/UStartup.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/common/QtCommandOptions.h"
#include "ui/common/UMessageForm.h"
#include "ui/UService.h"
#if ORV_X86_VARIANT
#include "x86/UX86Variant.h"
#endif

namespace {

std::string Usage(const std::string& program) {
  return "Usage: " + program +
         " [Qt options]\n"
         "The recording server. Its data folder is the one the folder-info file K6_Inf.K5P beside\n"
         "the program names, or without that file the program's own folder. It runs until its\n"
         "window is closed, SIGTERM or Ctrl-C. It takes no options of its own.\n" +
         orv::kQtOptionsUsageLine;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts, and before Qt looks for a display.
  const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "Orvanta_Prg").filename();
  const std::string usage = Usage(program);
  const orv::TCommandLineVerdict verdict = orv::CheckCommandLine(
      {.program = program, .usage = usage, .options = {}, .toolkitOptions = orv::kQtCommandOptions},
      argc, argv);
  if (verdict.stop) return verdict.status;

  // Blocked before any thread exists, so every thread inherits the mask and the signals arrive
  // only through the descriptor, on the main thread.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  const int sfd = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);

#if ORV_X86_VARIANT
  // Before the server exists: its creation prepares the K6 slots through these bodies.
  orv::x86::RegisterX86Variant();
#endif
  // The key reader is the kernel's 1-Wire bus: touch keys on an adapter the kernel drives.
  orv::UseOneWireKeyReader();
  orv::QuietOffscreenWarnings();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  orv::InstallMessageBox();
  orv::TService1 service;

  QSocketNotifier notifier(sfd, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    signalfd_siginfo info;
    while (::read(sfd, &info, sizeof info) == sizeof info) {
    }
    service.close();
  });

  // The server's first timer runs on this thread while the server lets it.
  orv::TTimer1 timer1;
  orv::TTimer2 timer2;
  QTimer tick;
  tick.setSingleShot(true);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    orv::TServer* server = orv::Server();
    if (server != nullptr && server->Timer1Enabled()) {
      timer1.Poll();
      timer2.Poll(server);
      orv::PollForcedReboot();
    }
    // Until the server lets its timers run, it is looked at every short period; then the loop
    // sleeps until the next timer is due.
    const bool running = server != nullptr && server->Timer1Enabled();
    const std::uint32_t wait = running ? orv::MainLoopWaitMs(timer1.MsUntilDue(), timer2.MsUntilDue())
                                       : orv::kTimer1ShortMs;
    tick.start(static_cast<int>(wait));
  });
  tick.start(0);
  // A reboot armed by a client's command is a new due time: the loop looks again at once.
  orv::SetForcedRebootArmedHook([&tick] {
    QMetaObject::invokeMethod(&tick, [&tick] { tick.start(0); }, Qt::QueuedConnection);
  });

  service.show();  // runs the start-up, which finds the data folder
  if (service.FolderInUse()) {
    // Another server works this data folder; the start-up said so and wrote nothing else.
    orv::UninstallMessageBox();
    ::close(sfd);
    return orv::kExitFolderInUse;
  }
  std::printf("Orvanta_Prg is running (process %d); data folder: %s; stop it with Ctrl-C or "
              "kill %d.\n",
              static_cast<int>(::getpid()), orv::GetDataFolder().c_str(),
              static_cast<int>(::getpid()));
  std::fflush(stdout);
  const int rc = app.exec();
  orv::SetForcedRebootArmedHook(nullptr);
  service.FormClose();
  orv::UninstallMessageBox();
  ::close(sfd);
  return rc;
}
