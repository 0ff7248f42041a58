/*
 * Copies AttributeNames into a TListPicker in table order, so a picked row number is also the
 * attribute number.
 */
#include "ui/billing/URozAttr.h"

#include "ui/billing/UBillingNames.h"

namespace orv {

TRozAttr::TRozAttr(QWidget* owner)
    : TListPicker(owner, "RozAttr", QString::fromUtf8("Wybierz atrybut"), QSize(115, 196),
                  std::vector<std::string>(AttributeNames.begin(), AttributeNames.end())) {}

}  // namespace orv
