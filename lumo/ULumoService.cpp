/*
 * Runs the program from its command line: it either writes or removes a systemd unit and exits, or
 * starts the engine and waits for a signal to stop it. ParseLumoArgs fills one TLumoArgs that both
 * ways use. LumoServiceName derives from its instance the name shared by the unit file, its link
 * and the running service, so an uninstall needs the same instance and unit folder as the install.
 * LumoMain checks the instance name before using it; the install and uninstall functions rely on
 * that.
 */
#include "lumo/ULumoService.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "core/USafeConfig.h"
#include "core/USyncBuf.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoLog.h"
#include "platform/FolderLock.h"

namespace orv {
namespace {

// A quoted value loses its quotes, a doubled quote inside standing for one; a value whose
// quotes do not close stays as it is.
std::string Dequote(const std::string& v) {
  if (v.empty() || v[0] != '"') return v;
  std::string out;
  // "a""b" yields a"b, and text after the closing quote is dropped. Only running off the end
  // without a closing quote returns v untouched.
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i] == '"') {
      if (i + 1 < v.size() && v[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      return out;
    }
    out += v[i];
  }
  return v;
}

// What ParseLumoArgs reads: the service framework's switches with "-" or "/" in any letter case,
// the others with "-" in any letter case; words without a dash are start arguments.
constexpr TCommandOption kLumoOptions[] = {
    {"-instance=", 0, true}, {"-install", 0, true}, {"-uninstall", 0, true},
    {"-silent", 0, true},    {"-unitdir=", 0, true}, {"-user=", 0, true},
    {"-root=", 0, true}};

constexpr char kLumoUsage[] =
    "Usage: Lumo [-instance=NAME] [PORT]\n"
    "       Lumo [-instance=NAME] -install [-silent] [-unitdir=DIR] [-user=USER] [-root=ROOT]\n"
    "       Lumo [-instance=NAME] -uninstall [-silent] [-unitdir=DIR]\n"
    "The virtual recorder service. Without -install or -uninstall it runs as the service in the\n"
    "foreground until SIGTERM or Ctrl-C; a PORT (a whole number) becomes its listening port.\n"
    "-install writes the systemd unit Lumo1.service (Lumo1_NAME.service for an instance) into\n"
    "DIR (/etc/systemd/system/ by default, under ROOT when given: an image prepared for another\n"
    "system, whose unit names the paths as they will be there), run as USER (lumo);\n"
    "-uninstall removes it.\n"
    "-install, -uninstall and -silent may also be written with \"/\", every option in any\n"
    "letter case.\n";

// The word is given without its dash; the size test turns away a lone "-" or "/".
bool IsSwitch(const std::string& a, const char* word) {
  return a.size() > 1 && (a[0] == '-' || a[0] == '/') && SameNameNoCase(a.substr(1), word);
}

// A value for the unit file, quoted the way systemd reads command lines.
std::string UnitQuote(const std::string& s) {
  // Quotes and backslashes get a backslash. A percent sign starts a specifier in a unit file, so
  // it is doubled: /opt/50% becomes "/opt/50%%".
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') {
      out += "%%";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string UnitFileName(const std::string& unitDir, const std::string& name) {
  return IncludeTrailingSlash(unitDir) + name + ".service";
}

// A link in this folder is what makes systemd start the unit with multi-user.target. Its path is
// built from unitDir, so it also works inside an image that is not running.
std::string WantsLink(const std::string& unitDir, const std::string& name) {
  return IncludeTrailingSlash(unitDir) + "multi-user.target.wants/" + name + ".service";
}

}  // namespace

TLumoArgs ParseLumoArgs(const std::vector<std::string>& args) {
  TLumoArgs a;
  bool haveInstance = false;
  bool haveUnitDir = false;
  for (const std::string& s : args) {
    if (s.size() >= 10 && SameNameNoCase(s.substr(0, 10), "-instance=")) {
      // The first -instance= counts, even an empty one, whereas the last -unitdir=, -root= or
      // -user= wins.
      if (!haveInstance) a.instance = Dequote(s.substr(10));
      haveInstance = true;
    } else if (IsSwitch(s, "install")) {
      a.install = true;
    } else if (IsSwitch(s, "uninstall")) {
      a.uninstall = true;
    } else if (IsSwitch(s, "silent")) {
      a.silent = true;
    } else if (s.size() > 9 && SameNameNoCase(s.substr(0, 9), "-unitdir=")) {
      a.unitDir = IncludeTrailingSlash(s.substr(9));
      haveUnitDir = true;
    } else if (s.size() > 6 && SameNameNoCase(s.substr(0, 6), "-root=")) {
      a.root = s.substr(6);
    } else if (s.size() > 6 && SameNameNoCase(s.substr(0, 6), "-user=")) {
      a.user = s.substr(6);
    } else if (!s.empty() && s[0] != '-') {
      // What still begins with "-" here, such as "-user=" without a value, is passed over; a word
      // with "/" that is no switch becomes a start argument.
      a.startArgs.push_back(s);
    }
  }
  // Done after the loop, so the order of -root= and -unitdir= does not matter; a folder given
  // outright is used without the root before it. "/mnt/img/" gives "/mnt/img/etc/systemd/system/",
  // and "/" alone gives "/etc/systemd/system/".
  if (!a.root.empty() && !haveUnitDir) {
    std::string r = a.root;
    while (!r.empty() && r.back() == '/') r.pop_back();
    a.unitDir = r + "/etc/systemd/system/";
  }
  return a;
}

// The name becomes part of a file name, a link and the unit's text, so slashes, blanks and line
// breaks must not get in. The test against 0x80 keeps out letters that a locale might add, and the
// cast is needed because isalnum is undefined for negative values.
bool ValidInstanceName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!(u < 0x80 && (std::isalnum(u) || c == '_'))) return false;
  }
  return true;
}

std::string LumoServiceName(const std::string& instance) {
  return instance.empty() ? "Lumo1" : "Lumo1_" + instance;
}

std::string LumoDisplayName(const std::string& instance) {
  return instance.empty() ? "Lumo1" : "Lumo1 (" + instance + ")";
}

// Only builds the text and touches no file. The paths must already be the ones the final system
// will see, and user goes in unquoted, so it has to be checked beforehand.
std::string BuildLumoUnit(const std::string& programPath, const std::string& instance,
                          const std::string& user, const std::string& workDir) {
  std::string exec = UnitQuote(programPath);
  if (!instance.empty()) exec += " " + UnitQuote("-instance=" + instance);
  std::string u;
  u += "[Unit]\n";
  u += "Description=" + LumoDisplayName(instance) + " - Wirtualny rejestrator danych Quelda.\n";
  u += "After=network-online.target\n";
  u += "Wants=network-online.target\n";
  u += "\n[Service]\n";
  u += "Type=simple\n";
  u += "ExecStart=" + exec + "\n";
  // This setting takes a plain path and not a command line, so it gets no quotes, but percent
  // signs are still doubled.
  std::string wd;
  for (char c : workDir) wd += c == '%' ? std::string("%%") : std::string(1, c);
  u += "WorkingDirectory=" + wd + "\n";
  // An unprivileged account; the dialout group opens the serial ports.
  u += "User=" + user + "\n";
  u += "SupplementaryGroups=dialout\n";
  // Files the service creates are open to its own account only, unless it sets their mode itself.
  u += "UMask=0077\n";
  u += "NoNewPrivileges=yes\n";
  // A failing service is restarted after a minute, as often as it takes; never the computer.
  u += "Restart=on-failure\n";
  u += "RestartSec=60\n";
  u += "\n[Install]\n";
  u += "WantedBy=multi-user.target\n";
  return u;
}

// Returns 0 when installed, 1 when the unit cannot be written and 2 for an unusable account name,
// with *message set in each case. The account name is checked before anything is written.
int InstallLumoService(const TLumoArgs& a, const std::string& programPath, std::string* message) {
  const std::string name = LumoServiceName(a.instance);
  // The account name lands in the unit: keep it to what user names are made of.
  for (char c : a.user) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) {
      *message = "Niewłaściwa nazwa użytkownika usługi.";
      return 2;
    }
  }
  // The folder-info file names the work folder as the final system sees it; without one the
  // program's own folder, which lies under the root.
  const std::string workDir = FinalSystemPath(
      a.root, FindLumoWorkFolder(std::filesystem::path(programPath).parent_path().string()));
  const std::string unit = BuildLumoUnit(FinalSystemPath(a.root, programPath), a.instance,
                                         a.user.empty() ? kLumoAccount : a.user, workDir);
  std::error_code ec;
  std::filesystem::create_directories(a.unitDir, ec);
  if (!WriteFileAtomic(UnitFileName(a.unitDir, name), unit.data(), unit.size(), 0644)) {
    *message = "Nie można zapisać pliku usługi " + UnitFileName(a.unitDir, name) + ".";
    return 1;
  }
  ::chmod(UnitFileName(a.unitDir, name).c_str(), 0644);
  const std::string link = WantsLink(a.unitDir, name);
  std::filesystem::create_directories(std::filesystem::path(link).parent_path(), ec);
  // create_symlink fails when the name exists, so an earlier link goes first and installing again
  // works.
  std::filesystem::remove(link, ec);
  // The target is relative: ".." from the wants folder is the unit folder, so the link still holds
  // when an image prepared under a root later runs as "/".
  std::filesystem::create_symlink("../" + name + ".service", link, ec);
  *message = "Usługa \"" + name + "\" została pomyślnie zainstalowana.\r\n" +
             "Usługa zostanie uruchomiona po ponownym uruchomieniu komputera.";
  return 0;
}

int UninstallLumoService(const TLumoArgs& a, std::string* message) {
  const std::string name = LumoServiceName(a.instance);
  std::error_code ec;
  // The outcome is not looked at: a missing link does not stop the removal, and the unit file
  // alone decides the result.
  std::filesystem::remove(WantsLink(a.unitDir, name), ec);
  const bool removed = std::filesystem::remove(UnitFileName(a.unitDir, name), ec);
  if (!removed) {
    *message = "Usługa \"" + name + "\" nie jest zainstalowana.";
    return 1;
  }
  *message = "Usługa \"" + name + "\" została pomyślnie odinstalowana.";
  return 0;
}

int LumoMain(int argc, char** argv) {
  const TCommandLineVerdict verdict = CheckCommandLine(
      {.program = "Lumo", .usage = kLumoUsage, .options = kLumoOptions, .operands = true}, argc, argv);
  if (verdict.stop) return verdict.status;
  // The start-up folder is the process's folder before the engine moves it.
  char cwd[4096];
  const std::string startupDir = ::getcwd(cwd, sizeof(cwd)) ? IncludeTrailingSlash(cwd) : "";
  std::vector<std::string> args(argv + 1, argv + argc);
  const TLumoArgs a = ParseLumoArgs(args);
  if (!a.instance.empty() && !ValidInstanceName(a.instance)) {
    std::fprintf(stderr, "Niewłaściwa nazwa instancji usługi: \"%s\".\n", a.instance.c_str());
    return 2;
  }
  std::string programPath;
  {
    std::error_code ec;
    // The kernel's link gives the full path of the running program, where argv[0] may be relative
    // or a bare name; the unit's ExecStart is built from it.
    programPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  if (a.install || a.uninstall) {
    std::string message;
    // When both switches are given, -install wins.
    const int r = a.install ? InstallLumoService(a, programPath, &message)
                            : UninstallLumoService(a, &message);
    // Printed, never a box waiting for someone: the installer runs this unattended.
    std::fprintf(r == 0 ? stdout : stderr, "%s\n", message.c_str());
    return r;
  }

  // Blocked signals stay pending for the sigwait below instead of ending the process at once.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any thread starts, so all inherit it
  // A write to a connection the client has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // Declared before the engine, which works on it by reference, so the ring outlives the engine on
  // every return below.
  auto ring = std::make_unique<TLumoRing>(kLumoRingSize);
  TLumoEngineOptions o;
  o.programDir = ProgramFolder();
  o.startupDir = startupDir;
  o.serviceName = LumoServiceName(a.instance);
  o.startArgs = a.startArgs;
  auto engine = std::make_unique<TLumoEngine>(*ring, o);
  const int started = engine->Start();
  if (started == -EBUSY) return kExitFolderInUse;  // another one of this name works the folder
  if (started != 0) return 5;                       // input/output error: no work folder
  LumoLog(o.serviceName + " uruchomiona.");
  int sig = 0;
  // SIGHUP is swallowed and the wait goes on; SIGTERM, SIGINT or a failing sigwait ends it.
  while (sigwait(&set, &sig) == 0 && sig == SIGHUP) {
  }
  engine->Stop();
  // Destroyed here and not at the closing brace, so the last log line comes after the engine is
  // gone.
  engine.reset();
  LumoLog(o.serviceName + " zatrzymana.");
  return 0;
}

}  // namespace orv
