#pragma once
// Without a display the server runs on Qt's offscreen platform, where Qt warns about things that
// are expected there (no runtime folder of a desktop session, windows that cannot be raised).
// Those warnings read like errors to whoever starts the server; every other message still shows.

namespace orv {

// Installs the filter when the offscreen platform is asked for (QT_QPA_PLATFORM=offscreen);
// call before the application object is made.
void QuietOffscreenWarnings();

}  // namespace orv
