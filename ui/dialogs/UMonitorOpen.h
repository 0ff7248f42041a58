#pragma once
// The openers of the monitor and trace windows, for the system window's menus: each starts the
// window's feed, shows the one window of its kind and waits (the events keep running) until it has
// closed, then stops the feed and frees the window. Called again while its window is open, an
// opener brings that window to the front and returns at once; a SIP, RTP or LAN monitor asked for
// another K6 unit first switches to it: what the old unit sent so far is shown, its feed stops,
// the new unit's starts, and the caption names the new unit.
//
// The checks before (recording runs, the channel's type) are the caller's.
#include <QWidget>
#include <cstdint>

namespace orv {

// The K6 unit (1-8) of a channel (1-256): the module that owns it.
std::uint8_t MonitorUnitOfChannel(std::uint16_t channel);

void OpenSipMonitor(QWidget* owner, std::uint8_t unit);
void OpenRtpMonitor(QWidget* owner, std::uint8_t unit);
void OpenRawMonitor(QWidget* owner, std::uint8_t unit);
void OpenRecMonitor(QWidget* owner);
void OpenBilMonitor(QWidget* owner);

// D-channel and system-phone traces of a channel (1-256), and the CTI plug-in's debug text.
void OpenIsdnTrace(QWidget* owner, std::uint16_t channel);
void OpenSystemTrace(QWidget* owner, std::uint16_t channel);
void OpenCtiTrace(QWidget* owner);

// The window an opener has open now, or nullptr (tests, and a caller that wants to close it).
QWidget* OpenMonitorWindow(const char* objectName);

}  // namespace orv
