#pragma once
// The installation run: in one pass it reads the payload, makes the program, shortcut and data
// folders, writes every catalogue file of the chosen kind, the start-menu entries, the recording
// folders and their slots in the server's recording settings, the folder-info files, and
// registers the services. The first failure ends it with one error code; nothing is rolled back.
//
// Run again over an installation (a re-install, an update), it replaces the program-folder files
// but keeps every data-folder file that is there: a shipped file that differs is written beside it
// as NAME.new and journalled in the data folder's Files.log. The one data file it changes, the
// recording settings' six folders, is first copied aside and then saved through the settings
// writer, as the server saves it.
//
// The progress page sees the run, and answers its questions, through TInstallRunUi.
#include <cstdint>
#include <optional>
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
  TArch Arch = TArch::kNone;  // the machine's; kind 6 takes the "_x86" builds on any machine
  // An installation into a system prepared under this folder ("" for the machine itself): the
  // folders lie under it, but what is written into files names them as that system will.
  std::string Root;
  // Where the services' systemd units go ("<root>/etc/systemd/system/").
  std::string UnitDir = "/etc/systemd/system/";
  // How long a service program's "-install -silent", or the account's creation, may take.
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

// The name a shipped data file is written under beside the operator's file it does not replace.
inline constexpr char kShippedCopySuffix[] = ".new";

// The six recording folders that the recording settings in the data folder hold, as paths of the
// machine the installer runs on (under root): what a re-install's folder page shows. Nothing when
// there is no readable file; a slot that names no absolute folder comes empty.
std::optional<TInstallFolders> CurrentRecordingFolders(const std::string& dataDir, const std::string& root);

// The question for a folder that does not exist: what, the folder as typed.
std::string FolderQuestion(const std::string& what, const std::string& folder);

// The program file names the run refers to, without and with the machine's suffix.
inline constexpr char kClientProgram[] = "Parvo32";
inline constexpr char kOstrelProgram[] = "Ostrel";
inline constexpr char kLumoProgram[] = "Lumo";
inline constexpr char kServerProgram[] = "Orvanta_Prg";

}  // namespace orv
