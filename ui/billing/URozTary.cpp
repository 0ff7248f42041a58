/*
 * Passes TListPicker a caption, a size and a copy of the tariff names to show.
 */
#include "ui/billing/URozTary.h"

#include "ui/billing/UBillingNames.h"

namespace orv {

TRozTary::TRozTary(QWidget* owner)
    : TListPicker(owner, "RozTary", QString::fromUtf8("Wybierz taryfe"), QSize(115, 287),
                  std::vector<std::string>(TariffNames().begin(), TariffNames().end())) {}

}  // namespace orv
