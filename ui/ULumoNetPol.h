#pragma once
// The process-wide client of the Lumo configuration dialogs: created at start-up, disconnected
// and freed at shut-down.
namespace orv {
void LumoNetPolInit();
void LumoNetPolDone();
}  // namespace orv
