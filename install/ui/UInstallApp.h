#pragma once
// The installer program: it makes sure of administrator rights (running itself again through
// pkexec when it has none), then shows its window.
//
//   Install [-root=DIR]    -root installs into DIR as if it were "/" (an image being prepared):
//                          the default folders, the drives and the service units lie under it.
#include <string>
#include <vector>

namespace orv {

struct TInstallArgs {
  std::string Root;
};
TInstallArgs ParseInstallArgs(const std::vector<std::string>& args);

// Without administrator rights: runs the installer again through pkexec and waits for it. When
// that cannot be done (no pkexec, refused or cancelled) the operator is told so in a box. True
// when the elevated copy ran.
bool RunSelfElevated(const std::string& pkexec, const std::string& self, const std::vector<std::string>& args);

int InstallMain(int argc, char** argv);

}  // namespace orv
