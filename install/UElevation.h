#pragma once
// Administrator rights for the installer: root runs it as it is; anyone else has the installer
// run itself again through pkexec and waits for that copy. pkexec clears the environment, so the
// variables that lead the copy to the user's display are handed on explicitly.
#include <functional>
#include <string>
#include <vector>

namespace orv {

inline constexpr char kNeedsAdminText[] = "Instalator wymaga uprawnień administratora.";

bool IsUserAdmin();

// The program found in the folders of PATH, or "" when there is none.
std::string FindInPath(const std::string& name, const std::string& pathVariable);

// The command line that runs program (with its arguments) through pkexec, handing on DISPLAY,
// XAUTHORITY and WAYLAND_DISPLAY when set (a relative WAYLAND_DISPLAY made absolute through
// XDG_RUNTIME_DIR, which the elevated copy does not share).
std::vector<std::string> ElevatedCommand(const std::string& pkexec, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::function<const char*(const char*)>& getenv);

enum class TElevation {
  kRan,      // the elevated copy ran (whatever it then did)
  kRefused,  // no pkexec, or the authentication was refused or cancelled
};

// Runs the command and waits for its end. pkexec ends with 126 when the authentication was
// refused or dismissed and with 127 when it could not be had.
TElevation RunElevated(const std::vector<std::string>& command);

}  // namespace orv
