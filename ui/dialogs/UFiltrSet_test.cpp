// The filter formula tester on the real filter-rule engine.
#include "ui/dialogs/UFiltrSet.h"

#include <gtest/gtest.h>

#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

TEST(FiltrSet, VerdictsOfTheEngine) {
  struct Case {
    const char* formula;
    int field;
    const char* number;
    int direction;
    const char* dtmf;
    const char* verdict;
  };
  const Case cases[] = {
      {"{(+,ALL)}", 0, "", 0, "", "Zarejestrować"},
      {"{(-,IN)}", 0, "", 1, "", "Nie rejestrować"},
      {"{(-,IN)}", 0, "", 0, "", "Sprawdzić kolejną formułę"},
      {"{(+,ALL,AB)100,101}", 0, "101", 0, "", "Zarejestrować"},
      {"{(+,ALL,AB)[100..109]}{(-,ALL)}", 0, "110", 0, "", "Nie rejestrować"},
      {"{(+,ALL,KD)77}", 2, "77", 0, "", "Zarejestrować"},
      {"{(+,ALL,DI)5}", 3, "5", 0, "", "Zarejestrować"},
      {"{(+,OUT,T=#)}", 0, "", 1, "12#", "Zarejestrować"},
      {"{(+,ALL)", 0, "", 0, "", "Błąd : nie zamknięta formuła"},
      {"{+,ALL}", 0, "", 0, "", "Błąd : nie określono zasad formuły"},
      {"{(+,ALL}", 0, "", 0, "", "Błąd : nie zamknięte zasady"},
      {"{(ALL)}", 0, "", 0, "", "Błąd : nie podano warunku rejestrować czy nie"},
  };
  TFiltrSet d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    d.Label1->setText(QStringLiteral("poprzedni"));
    d.Edit1->setText(QString::fromUtf8(c.formula));
    d.ComboBox1->setCurrentIndex(c.field);
    d.Edit2->setText(QString::fromUtf8(c.number));
    d.ComboBox2->setCurrentIndex(c.direction);
    d.Edit3->setText(QString::fromUtf8(c.dtmf));
    d.Button1->click();
    EXPECT_EQ(d.Label1->text(), QString::fromUtf8(c.verdict));
  }
  EXPECT_EQ(TFiltrSet::VerdictText(-6), QStringLiteral("Błąd : nie podano warunków rejestracji"));
  // A result outside the table keeps the label.
  EXPECT_TRUE(TFiltrSet::VerdictText(7).isEmpty());
  EXPECT_TRUE(TFiltrSet::VerdictText(-7).isEmpty());
  SaveScreenshot(&d, "TFiltrSet", "verdict");
}

TEST(FiltrSet, TheTestCallCarriesTheNumberInItsField) {
  TFiltrSet d;
  d.Edit2->setText(QStringLiteral("12345678901234567890"));
  const TRozRecEx sub = d.TestCall();
  EXPECT_EQ(sub.NumerAbonenta.Get(), "1234567890123456");  // cut to the field
  EXPECT_EQ(sub.TypRozmowy, 0);
  d.ComboBox2->setCurrentIndex(1);
  d.ComboBox1->setCurrentIndex(1);
  d.Edit2->setText(QStringLiteral("0226*5#"));
  EXPECT_EQ(d.TestCall().TypRozmowy, 1);
  EXPECT_EQ(d.TestCall().NumerWybrany.Get(), "0226*5#");
  const bool saved = MutableTextSettings().special_pack_dtmf;
  MutableTextSettings().special_pack_dtmf = true;
  EXPECT_EQ(std::string(d.TestCall().NumerWybrany.Raw()), NumberToBCD("0226*5#"));
  MutableTextSettings().special_pack_dtmf = saved;
}

TEST(FiltrSet, CancelReturnsTheOldFormulaAndOkTheEditedOne) {
  TFiltrSet d;
  d.ShowModal = [](TFiltrSet& f) {
    f.Edit1->setText(QStringLiteral("{(+,ALL"));
    f.Button1->click();  // an error ...
    f.Button3->click();  // ... and "Anuluj"
    return f.result();
  };
  EXPECT_EQ(d.FormulaEdit(QStringLiteral("{(+,IN)}")), 2);
  EXPECT_EQ(d.Formula, QStringLiteral("{(+,IN)}"));
  d.ShowModal = [](TFiltrSet& f) {
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("{(+,IN)}"));
    f.Edit1->setText(QStringLiteral("{(+,ALL"));
    f.Button1->click();
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Błąd : nie zamknięta formuła"));
    f.Button2->click();  // OK all the same
    return f.result();
  };
  EXPECT_EQ(d.FormulaEdit(QStringLiteral("{(+,IN)}")), 1);
  EXPECT_EQ(d.Formula, QStringLiteral("{(+,ALL"));
}

TEST(FiltrSet, HelpPageTogglesOverTheTestArea) {
  TFiltrSet d;
  EXPECT_EQ(d.size(), QSize(600, 176));
  EXPECT_EQ(d.Edit1->maxLength(), 255);
  EXPECT_TRUE(d.Memo1->isHidden());
  d.Button4->click();
  EXPECT_FALSE(d.Memo1->isHidden());
  EXPECT_EQ(d.Button4->text(), QStringLiteral("Zamknij pomoc"));
  const QString help = d.Memo1->toPlainText();
  EXPECT_TRUE(help.startsWith(QStringLiteral("Instrukcja pisania formuł filtrowania :")));
  for (const char* line : {"+ dla rejestrowania", "~ dla przejścia do następnej formuły",
                           "OUT - rozmowa musi byc wychodząca", "T=# - w czasie trwania rozmowy wybrano tonowo cyfrę #",
                           "Di numer ddi", "100,101,[200..299]", "{(+,ALL,AB)[100..109]}{(-,ALL)}"})
    EXPECT_TRUE(help.contains(QString::fromUtf8(line))) << line;
  SaveScreenshot(&d, "TFiltrSet", "help");
  d.Button4->click();
  EXPECT_TRUE(d.Memo1->isHidden());
  EXPECT_EQ(d.Button4->text(), QStringLiteral("Pomoc"));
}

}  // namespace
}  // namespace orv
