// What every form shares: the range box and the Polish texts.
#include <gtest/gtest.h>

#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

TEST(RangeBox, ShowsTheOneBoxForANumberOutsideItsLimits) {
  ScriptedMessageBox boxes;
  // Both limits belong to the range: 5 passes in 0 to 5 and -3 passes in -3 to 0, and neither call
  // may open a box.
  EXPECT_TRUE(InRangeOrBox(5, 0, 5));
  EXPECT_TRUE(InRangeOrBox(-3, -3, 0));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(InRangeOrBox(256, 1, 255));
  EXPECT_FALSE(InRangeOrBox(-4, -3, 10));
  const auto shown = boxes.Shown();
  // Stops the test unless there are two boxes, since the lines below index both.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, QString::fromUtf8("Niewłaściwe ustawienie"));
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Wartość spoza zakresu od 1 do 255."));
  EXPECT_EQ(shown[0].Icon(), kMbIconInformation);
  EXPECT_EQ(shown[0].Buttons(), kMbOk);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
  EXPECT_EQ(shown[0].defaultResult, kIdOk);
  EXPECT_EQ(shown[1].text, QString::fromUtf8("Wartość spoza zakresu od -3 do 10."));
}

TEST(PlText, NumbersAndDatesAsTheLocaleWritesThem) {
  // The second argument counts significant digits, not decimals: 4.65661 at 5 gives 4,6566. The
  // next line shows that no zeros are added to fill them.
  EXPECT_EQ(PlFloat(5000000000.0 / 1073741824.0, 5), QStringLiteral("4,6566"));
  EXPECT_EQ(PlFloat(1.5, 5), QStringLiteral("1,5"));
  EXPECT_EQ(PlDate(EncodeDateTime(2024, 3, 7, 9, 5, 4)), QStringLiteral("2024-03-07"));
  EXPECT_EQ(PlTime(EncodeDateTime(2024, 3, 7, 9, 5, 4)), QStringLiteral("09:05:04"));
  EXPECT_EQ(QZeroPad(7, 3), QStringLiteral("007"));
  EXPECT_EQ(QZeroPad(1234, 3), QStringLiteral("1234"));
  // The minus sign takes one place of the width, so -5 at width 3 gets a single zero.
  EXPECT_EQ(QZeroPad(-5, 3), QStringLiteral("-05"));
  EXPECT_EQ(QHexPad(0xAB, 2), QStringLiteral("AB"));
  EXPECT_EQ(QHexPad(0x1F, 8), QStringLiteral("0000001F"));
  // The width is a minimum: a longer number keeps all its digits.
  EXPECT_EQ(QHexPad(0x123, 2), QStringLiteral("123"));
  EXPECT_EQ(Qs(Ss(QString::fromUtf8("Kanał"))), QString::fromUtf8("Kanał"));
}

}  // namespace
}  // namespace orv
