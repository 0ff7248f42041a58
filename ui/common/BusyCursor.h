#pragma once
// The hourglass while a form works: shown for the life of the object, the previous cursor back
// afterwards (also when the work ends early).
#include <QApplication>
#include <QCursor>

namespace orv {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace orv
