#pragma once
// Which keys a field's key rules (digits only, a length limit, a picker opened by typing) look at:
// only those that type something, a printable character or Backspace without Ctrl or Meta. Tab,
// Enter, Escape, Delete and the control chords (Ctrl+A, the clipboard) move about and edit as in
// any field, so an operator who types and tabs on keeps what was typed.
#include <QKeyEvent>
#include <QString>

namespace orv {

inline bool TypesCharacter(const QKeyEvent& k) {
  if (k.text().isEmpty() || (k.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0) return false;
  const QChar key = k.text().at(0);
  return key == QLatin1Char('\b') || key.isPrint();
}

}  // namespace orv
