#pragma once
// The server's console: while it is switched on, every line written to the server's logs (the
// event log, the program journal and the system journal) is mirrored to standard error as well.
// Off at start; a client switches it with "DEB_ON" and "DEB_OFF".
#include <string_view>

namespace orv {

void SetLogConsole(bool on);
bool LogConsoleOn();
// Writes the line and a line feed to standard error in one write when the console is on.
void MirrorLogLine(std::string_view line);

}  // namespace orv
