// The attribute and tariff pickers: what Edycja preselects, what a choice or a plain close
// leaves in Rezultat.
#include <gtest/gtest.h>

#include <QTest>

#include "ui/billing/UBillingNames.h"
#include "ui/billing/URozAttr.h"
#include "ui/billing/URozTary.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

// Pins table positions, because an index into these tables is the number the editors store. The
// lookups want the exact text: "ukryty" differs in case and "Taryfa 12" has one blank instead of
// two, so both fall back to 0.
TEST(BillingNames, Tables) {
  EXPECT_STREQ(AttributeNames[2], "Klient");
  EXPECT_STREQ(AttributeNames[5], "Współpracownik");
  EXPECT_STREQ(AttributeNames[15], "Atrybut4");
  EXPECT_STREQ(TariffNames()[0], "Taryfa  00");
  EXPECT_STREQ(TariffNames()[63], "Taryfa  63");
  EXPECT_STREQ(TariffNames()[7], "Taryfa  07");
  EXPECT_EQ(AttributeIndex("Ukryty"), 11);
  EXPECT_EQ(AttributeIndex("ukryty"), 0);
  EXPECT_EQ(TariffIndex("Taryfa  12"), 12);
  EXPECT_EQ(TariffIndex("Taryfa 12"), 0);
}

TEST(BillingNames, NumberTexts) {
  // Parsing stops at the first character that can't continue the number: "1-2" gives 1 and "
  // 4.125x" gives 4.125. A text with no leading number gives 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"", 0},      {"12.5", 12.5}, {"-0.25", -0.25}, {"+3", 3},  {"1-2", 1},
               {"abc", 0},   {".5", 0.5},    {"7.", 7},        {".", 0},   {"  4.125x", 4.125}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadLeadingDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(ReadLeadingInteger("300"), 300);
  EXPECT_EQ(ReadLeadingInteger("12a"), 12);
  // A value too large for an int stops at 2147483647 instead of wrapping.
  EXPECT_EQ(ReadLeadingInteger("99999999999"), 2147483647);
  EXPECT_EQ(FormatAmount4(12.5), "12,5000");
  EXPECT_EQ(FormatAmount4(0), "0,0000");
  // 0.1f widens to about 0.1000000015, which must still round to four clean decimals.
  EXPECT_EQ(FormatAmount4(0.1f), "0,1000");
  EXPECT_EQ(FormatAmount4(-0.25), "-0,2500");
}

TEST(Pickers, WindowsAndLists) {
  TRozAttr attr(nullptr);
  TRozTary tary(nullptr);
  EXPECT_EQ(attr.windowTitle(), QStringLiteral("Wybierz atrybut"));
  EXPECT_EQ(tary.windowTitle(), QStringLiteral("Wybierz taryfe"));
  EXPECT_EQ(attr.size(), QSize(115, 196));
  EXPECT_EQ(tary.size(), QSize(115, 287));
  EXPECT_EQ(attr.ListBox1->count(), 16);
  EXPECT_EQ(tary.ListBox1->count(), 64);
  // Before the first Edycja the result is entry 0.
  EXPECT_EQ(attr.Rezultat(), 0);
  attr.Edycja(QStringLiteral("Osobisty"), 10, 20);
  tary.Edycja(QStringLiteral("Taryfa  31"), 30, 40);
  EXPECT_EQ(attr.pos(), QPoint(10, 20));
  SaveScreenshot(&attr, QStringLiteral("TRozAttr"), QStringLiteral("Osobisty"));
  SaveScreenshot(&tary, QStringLiteral("TRozTary"), QStringLiteral("Taryfa31"));
}

TEST(Pickers, Preselection) {
  // Each text goes to both pickers, so a name known to one also serves as the unknown text of the
  // other, which must preselect row 0. "Taryfa 07" has a single blank and is unknown to both.
  const struct {
    const char* text;
    int attr;
    int tariff;
  } cases[] = {{"Klient", 2, 0},           {"", 0, 0},          {"Taryfa 07", 0, 0},
               {"Taryfa  07", 0, 7},       {"Atrybut4", 15, 0}, {"Taryfa  63", 0, 63}};
  for (const auto& c : cases) {
    TRozAttr attr(nullptr);
    TRozTary tary(nullptr);
    attr.Edycja(QString::fromUtf8(c.text), 0, 0);
    tary.Edycja(QString::fromUtf8(c.text), 0, 0);
    EXPECT_EQ(attr.Rezultat(), c.attr) << c.text;
    EXPECT_EQ(attr.ListBox1->currentRow(), c.attr) << c.text;
    EXPECT_EQ(tary.Rezultat(), c.tariff) << c.text;
    EXPECT_EQ(tary.ListBox1->currentRow(), c.tariff) << c.text;
  }
}

TEST(Pickers, APlainCloseKeepsThePreselection) {
  TRozAttr attr(nullptr);
  attr.Edycja(QStringLiteral("Klient"), 0, 0);
  attr.show();
  // Moving the selection doesn't touch the result; it changes when ListBox1DblClick runs, so
  // closing leaves Klient, entry 2.
  attr.ListBox1->setCurrentRow(9);  // moved, but not chosen
  attr.close();
  EXPECT_EQ(attr.Rezultat(), 2);
}

TEST(Pickers, DoubleClickAndEnterChoose) {
  TRozTary tary(nullptr);
  tary.Edycja(QStringLiteral("Taryfa  03"), 0, 0);
  tary.show();
  tary.ListBox1->setCurrentRow(12);
  tary.ListBox1DblClick();
  EXPECT_EQ(tary.Rezultat(), 12);
  EXPECT_EQ(tary.result(), QDialog::Accepted);

  TRozAttr attr(nullptr);
  // An empty text preselects row 0, so two Down keys reach row 2. Return then has to pass through
  // the event filter, which records that row and closes the window.
  attr.Edycja(QString(), 0, 0);
  attr.show();
  QTest::keyClick(attr.ListBox1, Qt::Key_Down);
  QTest::keyClick(attr.ListBox1, Qt::Key_Down);
  QTest::keyClick(attr.ListBox1, Qt::Key_Return);
  EXPECT_EQ(attr.Rezultat(), 2);
  EXPECT_FALSE(attr.isVisible());
}

}  // namespace
}  // namespace orv
