#pragma once
// The options every Qt program takes on its command line, which the application object reads and
// removes (Qt's documentation of QGuiApplication and QApplication, X11's among them): a program
// that refuses options it does not know lets these pass, and checks before the application object
// exists, so that a refusal or a help request needs no display.
#include "core/UCommandLine.h"

namespace orv {

inline constexpr TCommandOption kQtCommandOptions[] = {
    {"-platform", 1},      {"-platformpluginpath", 1}, {"-platformtheme", 1}, {"-plugin", 1},
    {"-qwindowgeometry", 1}, {"-qwindowicon", 1},      {"-qwindowtitle", 1},  {"-reverse"},
    {"-session", 1},       {"-display", 1},            {"-geometry", 1},      {"-style", 1},
    {"-style="},           {"-stylesheet", 1},         {"-stylesheet="},      {"-widgetcount"},
    {"-qmljsdebugger="},
};

// The usage's line about them.
inline constexpr char kQtOptionsUsageLine[] =
    "Qt's own options (-platform NAME, -display DISPLAY, -style NAME, ...) go to the toolkit.\n";

}  // namespace orv
