#include "ui/window/USystemSet.h"

namespace orv {

TSysSet::TSysSet(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("Ustawienia systemu - system wyłączony"));
}

// Recording cannot run yet, so there is nothing to stop.
TSysSet::~TSysSet() = default;

}  // namespace orv
