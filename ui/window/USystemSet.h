#pragma once
// The system window. Its status panel, settings trees and console come with the operator
// interface; here it is the window the start-up creates and the shut-down frees.
#include <QWidget>

namespace orv {

class TSysSet : public QWidget {
  Q_OBJECT
 public:
  explicit TSysSet(QWidget* owner);
  ~TSysSet() override;  // stops recording when it runs, as the Stop button does
};

}  // namespace orv
