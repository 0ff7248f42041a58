#pragma once
// The installation run: in one pass it reads the payload, makes the program, shortcut and data
// folders, writes every catalogue file of the chosen kind, the start-menu entries, the recording
// folders and their slots in the server's recording settings, the folder-info files, and
// registers the services. The first failure ends it with one error code; nothing is rolled back.
//
// The progress page sees the run, and answers its questions, through TInstallRunUi.
#include <cstdint>
#include <string>
#include <vector>

#include "install/UInstallErrors.h"
#include "install/UInstallSteps.h"

namespace orv {

// The folders of the wizard's pages, as typed.
struct TInstallFolders {
  std::string DirProg, DirLink, DirData;
  // kind 2 only
  std::string DirBuf, DirPly, DirArc, DirPrg, DirCom, DirRec;
};

struct TInstallRequest {
  int Kind = 0;
  TInstallFolders Folders;
  std::string InstallerPath;  // the installer file that carries the payload
  TArch Arch = TArch::kNone;
  // Where the services' systemd units go ("<root>/etc/systemd/system/").
  std::string UnitDir = "/etc/systemd/system/";
  // How long a service program's "-install -silent" may take.
  std::uint32_t ServiceWaitMs = 30000;
};

class TInstallRunUi {
 public:
  virtual ~TInstallRunUi() = default;
  virtual void ProgressRange(std::uint32_t max) = 0;
  virtual void ProgressAdvance(std::uint32_t by) = 0;
  // A file or shortcut about to be written.
  virtual void ListLine(const std::string& line) = 0;
  // A question box (core's flags and results): kIdYes only when the operator said yes.
  virtual int Ask(const std::string& text, const std::string& caption, std::uint32_t flags) = 0;
};

struct TInstallResult {
  TInstallError Error = TInstallError::kNone;
  // Programs whose service could not be registered (the run goes on without them).
  std::vector<std::string> UnregisteredServices;
};

TInstallResult RunInstall(const TInstallRequest& request, TInstallRunUi& ui);

// The question for a folder that does not exist: what, the folder as typed.
std::string FolderQuestion(const std::string& what, const std::string& folder);

// The program file names the run refers to, without and with the machine's suffix.
inline constexpr char kClientProgram[] = "Parvo32";
inline constexpr char kOstrelProgram[] = "Ostrel";
inline constexpr char kLumoProgram[] = "Lumo";
inline constexpr char kServerProgram[] = "Orvanta_Prg";

}  // namespace orv
