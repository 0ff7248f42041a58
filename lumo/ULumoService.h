#pragma once
// The service shell: the command line, the named instances and their systemd units. One program
// file serves several instances, each with its own name, configuration file and port.
//
//   Lumo [-instance=NAME] [START-ARGUMENT]    run as the service (in the foreground, as systemd
//                                             expects); SIGTERM or SIGINT stops it
//   Lumo [-instance=NAME] -install [-silent] [-unitdir=DIR] [-user=USER] [-root=DIR]
//   Lumo [-instance=NAME] -uninstall [-silent] [-unitdir=DIR]
//
// Installing writes the unit file "<Name>.service" (and its link in multi-user.target.wants, so
// the unit starts with the next boot); starting it now is left to "systemctl start". With -root
// the program lies in a system prepared under DIR (an image): the unit goes to DIR's unit folder
// unless -unitdir says otherwise, and names the program and work folder as that system sees them.
#include <string>
#include <vector>

namespace orv {

// The unprivileged account the unit runs as unless -user names another; the installer creates it.
inline constexpr char kLumoAccount[] = "lumo";

struct TLumoArgs {
  std::string instance;  // empty: the unnamed instance "Lumo1"
  bool install = false;
  bool uninstall = false;
  bool silent = false;
  std::string unitDir = "/etc/systemd/system/";
  std::string root;                    // -root: the prepared system's folder ("" for "/")
  std::string user = kLumoAccount;     // the unprivileged account the unit runs as
  std::vector<std::string> startArgs;  // arguments that are no switch
};

// Reads the arguments (without the program name). The first "-instance=" (any letter case)
// names the instance; a quoted value loses its quotes.
TLumoArgs ParseLumoArgs(const std::vector<std::string>& args);

// Letters, digits and underscores, not beginning with a digit.
bool ValidInstanceName(const std::string& name);

// "Lumo1" or "Lumo1_<instance>"; "Lumo1" or "Lumo1 (<instance>)".
std::string LumoServiceName(const std::string& instance);
std::string LumoDisplayName(const std::string& instance);

// The text of the unit file. workDir becomes the unit's working folder (the raw log's folder).
std::string BuildLumoUnit(const std::string& programPath, const std::string& instance,
                          const std::string& user, const std::string& workDir);

// Writes or removes the unit; the message for the operator goes to *message. 0 on success.
int InstallLumoService(const TLumoArgs& a, const std::string& programPath, std::string* message);
int UninstallLumoService(const TLumoArgs& a, std::string* message);

// The program: parses the command line and installs, uninstalls or runs the service.
int LumoMain(int argc, char** argv);

}  // namespace orv
