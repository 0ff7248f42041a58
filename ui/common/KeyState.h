#pragma once
// Keys held during a click or a wait, as the forms ask about them (Shift at a port test, Escape
// during a modem call, the service chord). A key counts as held when it is down now and has been
// pressed since the previous question about that key: the asynchronous key state 0x8001 of the
// original, so a key that has rested under a finger since an earlier question is not taken for a
// new command. The tracker reads the application's own key events; tests press and release keys
// through the same two calls the tracker uses. GUI thread only.
namespace orv {

// Installs the tracker as an event filter of the application; later calls do nothing. The
// start-up installs it, so a key pressed before a dialog opens is known to that dialog.
void InstallKeyStateTracker();

// Down now and pressed since the last look at this key (a Qt::Key value); the look clears the
// "pressed" mark, the key stays down.
bool KeyHeld(int qtKey);

// A key goes down (and is marked pressed) or up.
void KeyStatePress(int qtKey);
void KeyStateRelease(int qtKey);
// Every key up and unmarked (the application lost the keyboard; tests between cases).
void ResetKeyStates();

}  // namespace orv
