#pragma once
// The attribute picker "Wybierz atrybut": the 16 call attributes of AttributeNames.
#include "ui/billing/UListPicker.h"

namespace orv {

class TRozAttr : public TListPicker {
  Q_OBJECT
 public:
  explicit TRozAttr(QWidget* owner);
};

}  // namespace orv
