/*
 * Turns the application's key events into two marks per key, down and pressed, kept in one shared
 * map. The event filter writes the marks; KeyHeld reads them and clears the pressed mark, so one
 * press answers one question. The map has no lock, so its callers must stay on one thread.
 */
#include "ui/common/KeyState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <unordered_map>

namespace orv {
namespace {

struct KeyMark {
  bool down = false;
  bool pressed = false;  // since the last look
};

std::unordered_map<int, KeyMark>& Keys() {
  static std::unordered_map<int, KeyMark> keys;
  return keys;
}

class KeyStateFilter final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: KeyStatePress(static_cast<QKeyEvent*>(e)->key()); break;
      case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Auto-repeat sends releases while the finger is still on the key; taking them would mark
        // a held key as up.
        if (!k->isAutoRepeat()) KeyStateRelease(k->key());
        break;
      }
      // The releases go to another application from now on: nothing is left down.
      case QEvent::ApplicationDeactivate: ResetKeyStates(); break;
      default: break;
    }
    return QObject::eventFilter(watched, e);
  }
};

KeyStateFilter* g_filter = nullptr;

}  // namespace

void InstallKeyStateTracker() {
  if (g_filter != nullptr || qApp == nullptr) return;
  g_filter = new KeyStateFilter(qApp);
  qApp->installEventFilter(g_filter);
  // The filter dies with the application, its parent; clearing the pointer lets a later
  // application install a new one.
  QObject::connect(g_filter, &QObject::destroyed, [] { g_filter = nullptr; });
}

bool KeyHeld(int qtKey) {
  const auto it = Keys().find(qtKey);
  if (it == Keys().end()) return false;
  const bool held = it->second.down && it->second.pressed;
  it->second.pressed = false;
  return held;
}

void KeyStatePress(int qtKey) {
  KeyMark& m = Keys()[qtKey];
  m.down = true;
  m.pressed = true;
}

void KeyStateRelease(int qtKey) {
  const auto it = Keys().find(qtKey);
  if (it != Keys().end()) it->second.down = false;
}

void ResetKeyStates() { Keys().clear(); }

}  // namespace orv
