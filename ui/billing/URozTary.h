#pragma once
// The tariff picker "Wybierz taryfe": the 64 tariff numbers of TariffNames.
#include "ui/billing/UListPicker.h"

namespace orv {

class TRozTary : public TListPicker {
  Q_OBJECT
 public:
  explicit TRozTary(QWidget* owner);
};

}  // namespace orv
