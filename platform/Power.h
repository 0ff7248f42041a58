#pragma once
// Restarting the machine (the forced reboot a client can ask for). The request goes to a handler:
// by default a real reboot only where the installation allows it (the data folder's Power.cfg
// holds "allow_reboot=1"), otherwise nothing beyond what the caller records. Tests install a
// handler that records the request, so no test can ever restart the machine.
#include <functional>
#include <string>

namespace orv {

using RebootHandler = std::function<void()>;
// Installs the handler; an empty one puts the default back.
void SetRebootHandler(RebootHandler handler);
// True when a handler is installed or the installation allows a real reboot.
bool MachineRebootAllowed(const std::string& dataFolder);
// Asks for the reboot: the installed handler, else (when allowed) sync and reboot. False when
// nothing was done (not allowed, or the system refused).
bool RequestMachineReboot(const std::string& dataFolder);

}  // namespace orv
