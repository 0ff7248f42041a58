// The system tree's items of the services, folders, registration options, advanced, billing,
// network, connected hardware and assistance groups: every such index opens what it should with
// its start value, limits and place and stores through its setting; the folder rule, the inverted
// priority bars, the card ports, the number limits; the dialogs and what the window does after
// each.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <map>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "tests/support/BillingFormsKit.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/TestSupport.h"
#include "ui/billing/URozConf.h"
#include "ui/dialogs/UK6SetUp.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"
#include "ui/window/USystemItems.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

class SysSetSystemItemsTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(1);
    form->TreeView2->expandAll();
  }
  void DoubleClick(int index) {
    const QModelIndex node = form->SystemTreeModel->IndexOf(index);
    form->TreeView2->setCurrentIndex(node);
    form->TreeView2->scrollTo(node);
    form->TreeView2DblClick();
  }
  void LeaveEditor() { form->TreeView2->setFocus(Qt::MouseFocusReason); }
  QString Item(int index) const { return form->SystemTreeModel->Text(index); }
  void ApplyDone() {
    form->Zastosuj->setEnabled(false);
    form->Timer5->stop();
  }
  // The widget that carries the open editor: the panel of a check box or track bar, else itself.
  QWidget* Carrier() const { return form->Panel != nullptr ? form->Panel : form->OpenEditor(); }
};

enum class Opens { Nothing, CheckBox, TrackBar, Edit, Digits, List, Dialog };

struct Expect {
  Opens opens = Opens::Nothing;
  int limit = 0;             // TrackBar: maximum; Edit: characters; List: items
  const char* dialog = "";   // Dialog: the class
  int number = 0;            // Dialog: instance, profile or module slot
};

// What every index of these groups opens, written out from the item lists (not from the table
// the window uses). Indexes of the other groups are theirs to test.
std::map<int, Expect> ExpectedItems() {
  std::map<int, Expect> m;
  for (int i : {0, 11, 23, 34, 51, 84, 121, 202}) m[i] = {};
  for (int i = 1; i <= 5; ++i) m[i] = {Opens::CheckBox};
  for (int i : {6, 7, 8, 10}) m[i] = {Opens::TrackBar, 3};
  m[9] = {Opens::TrackBar, 1};
  for (int i = 12; i <= 22; ++i) m[i] = {Opens::Edit, 255};
  for (int i : {24, 25, 26, 29, 32, 33}) m[i] = {Opens::CheckBox};
  m[27] = {Opens::Digits, 2};
  m[28] = {Opens::List, 6};
  m[30] = {Opens::List, 9};
  m[31] = {Opens::Digits, 3};
  for (int i = 35; i <= 50; ++i) m[i] = {Opens::CheckBox};
  for (int n = 1; n <= 8; ++n) {
    const int i = 52 + 4 * (n - 1);
    m[i] = {Opens::List, 9};
    m[i + 1] = {Opens::Dialog, 0, "orv::TK5Inst", n};
    m[i + 2] = {Opens::Dialog, 0, "orv::TRozConf", n};
    m[i + 3] = {Opens::Edit, 8};
  }
  m[85] = {Opens::Dialog, 0, "orv::TInter"};
  m[86] = {Opens::Dialog, 0, "orv::TKDostep"};
  for (int n = 1; n <= 8; ++n) m[121 + n] = {Opens::Dialog, 0, "orv::TK6SetUp", n};
  for (int i = 130; i <= 137; ++i) m[i] = {};
  m[203] = {Opens::CheckBox};
  m[204] = {Opens::List, 2};
  return m;
}

// A folder's path without its trailing '/'.
std::string Bare(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// The number a dialog was opened for, as the dialog itself knows it.
int DialogNumber(QDialog* d) {
  if (auto* k5 = qobject_cast<TK5Inst*>(d)) return k5->Prof;
  if (auto* k6 = qobject_cast<TK6SetUp*>(d)) return k6->Tag;
  if (qobject_cast<TRozConf*>(d) != nullptr) return d->windowTitle().section(QLatin1Char(' '), -1).toInt();
  return 0;
}

TEST_F(SysSetSystemItemsTest, EveryItemOpensItsEditorOrDialogAndStoresThroughItsSetting) {
  test::TempDir folder;
  const QString existing = QString::fromStdString(Bare(folder.path()));
  for (const auto& [index, want] : ExpectedItems()) {
    SCOPED_TRACE(index);
    ApplyDone();
    QApplication::setActiveWindow(form.get());  // the offscreen platform leaves it to the dialog
    const QString before = Item(index);

    if (want.opens == Opens::Dialog) {
      QString cls;
      int number = -1;
      bool applyWhileOpen = true;
      OnModal([&](QDialog* d) {
        cls = QString::fromLatin1(d->metaObject()->className());
        number = DialogNumber(d);
        applyWhileOpen = form->Zastosuj->isEnabled();
        d->reject();
      });
      DoubleClick(index);
      EXPECT_EQ(cls, QString::fromLatin1(want.dialog));
      EXPECT_EQ(number, want.number);
      EXPECT_FALSE(applyWhileOpen);
      EXPECT_EQ(form->OpenEditor(), nullptr);
      // A closed module dialog changes nothing; every other dialog schedules the apply.
      const bool module = cls == QStringLiteral("orv::TK6SetUp");
      EXPECT_EQ(form->Zastosuj->isEnabled(), !module);
      EXPECT_EQ(form->Timer5->isActive(), !module);
      EXPECT_EQ(Item(index), before);
      continue;
    }

    DoubleClick(index);
    if (want.opens == Opens::Nothing) {
      EXPECT_EQ(form->OpenEditor(), nullptr);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_FALSE(form->Zastosuj->isEnabled());
      continue;
    }
    QWidget* editor = form->OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("Ust"));
    EXPECT_EQ(Tag(editor), index);
    EXPECT_TRUE(editor->hasFocus());
    // Placed over the value: its top 2 above the item's, its left just after the label, in view.
    const QRect node = form->TreeView2->visualRect(form->SystemTreeModel->IndexOf(index));
    const int labelEnd = node.left() + form->TreeView2->fontMetrics().horizontalAdvance(
                                           QString::fromUtf8(SystemTreeRows()[static_cast<std::size_t>(index)].label));
    const QRect at = Carrier()->geometry();
    EXPECT_EQ(at.top(), node.top() - 2 + (form->CheckBox != nullptr ? 2 : 0));  // a check box sits 2 lower
    EXPECT_GE(at.left(), labelEnd);
    EXPECT_LE(at.left(), labelEnd + 30);
    EXPECT_LT(at.left(), form->TreeView2->viewport()->width());

    // From zeroed settings: start value, limits, then a new value that the tree must show.
    QString shows;
    switch (want.opens) {
      case Opens::CheckBox:
        ASSERT_NE(form->CheckBox, nullptr);
        EXPECT_FALSE(form->CheckBox->isChecked());
        form->CheckBox->setChecked(true);
        shows = QStringLiteral("Tak");
        break;
      case Opens::TrackBar:
        ASSERT_NE(form->TrackBar, nullptr);
        EXPECT_EQ(form->TrackBar->maximum(), want.limit);
        EXPECT_EQ(form->TrackBar->value(), want.limit);  // stored 0: the highest, at the right end
        form->TrackBar->setValue(0);
        shows = QStringLiteral("Normalny");
        break;
      case Opens::Edit:
      case Opens::Digits: {
        ASSERT_NE(form->Edit, nullptr);
        EXPECT_EQ(form->Edit->maxLength(), want.limit);
        const bool digits = want.opens == Opens::Digits;
        QTest::keyClicks(form->Edit, QStringLiteral("x"));
        EXPECT_EQ(form->Edit->text().endsWith(QLatin1Char('x')), !digits);
        form->Edit->setText(digits ? QStringLiteral("42")
                            : want.limit == 8 ? QString::fromUtf8("Łódź 2")
                                              : existing);
        shows = digits ? QStringLiteral("42") : want.limit == 8 ? QString::fromUtf8("Łódź 2") : existing + "/";
        break;
      }
      case Opens::List:
        ASSERT_NE(form->ComboBox, nullptr);
        EXPECT_EQ(form->ComboBox->count(), want.limit);
        EXPECT_EQ(form->ComboBox->currentIndex(), 0);
        form->ComboBox->setCurrentIndex(want.limit - 1);
        shows = form->ComboBox->currentText();
        break;
      case Opens::Nothing:
      case Opens::Dialog: break;
    }
    LeaveEditor();
    EXPECT_EQ(form->OpenEditor(), nullptr);
    EXPECT_TRUE(form->Zastosuj->isEnabled());
    EXPECT_TRUE(Item(index).contains(shows)) << Item(index).toStdString();
    EXPECT_NE(Item(index), before);

    // Opened again, the editor starts from what was stored.
    DoubleClick(index);
    if (form->CheckBox != nullptr) {
      EXPECT_TRUE(form->CheckBox->isChecked());
    } else if (form->TrackBar != nullptr) {
      EXPECT_EQ(form->TrackBar->value(), 0);
    } else if (form->ComboBox != nullptr) {
      EXPECT_EQ(form->ComboBox->currentIndex(), want.limit - 1);
    } else if (form->Edit != nullptr) {
      EXPECT_EQ(form->Edit->text(), shows);
    }
    form->FreeInplaceEditor();
  }
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

TEST_F(SysSetSystemItemsTest, FolderRule) {
  test::TempDir folder;
  const std::string path = Bare(folder.path());
  const std::string data = GetDataFolder();
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {path, path + "/"},                     // an existing folder gets its '/'
      {path + "/", path + "/"},               // and keeps the one it has
      {path + "/missing", data},              // a missing folder becomes the data folder
      {"", ""},                               // empty stays empty
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeFolderSetting(c.typed), c.stored) << c.typed;

  // Item 14 through the window, each typed text in turn.
  for (const auto& c : cases) {
    SetRecMainDir("before/");
    DoubleClick(14);
    ASSERT_NE(form->Edit, nullptr);
    EXPECT_EQ(form->Edit->text(), QStringLiteral("before/"));
    form->Edit->setText(QString::fromStdString(c.typed));
    LeaveEditor();
    EXPECT_EQ(GetRecMainDir(), c.stored) << c.typed;
    EXPECT_EQ(Item(14), QString::fromUtf8("Katalog nagrań głowny : ") + QString::fromStdString(c.stored));
  }
}

TEST_F(SysSetSystemItemsTest, PriorityBarsAreInvertedAndCardPortsMapToTheirSetting) {
  SetK6ThreadPriority(3);
  DoubleClick(6);
  ASSERT_NE(form->TrackBar, nullptr);
  EXPECT_EQ(form->TrackBar->value(), 0);
  form->TrackBar->setValue(1);
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("system-priority"));
  form->TrackBar->setValue(3);  // the right end
  LeaveEditor();
  EXPECT_EQ(GetK6ThreadPriority(), 0);
  EXPECT_TRUE(Item(6).endsWith(QStringLiteral(": Bardzo wysoki")));

  DoubleClick(9);
  ASSERT_NE(form->TrackBar, nullptr);
  EXPECT_EQ(form->TrackBar->maximum(), 1);
  form->TrackBar->setValue(0);  // the left end
  LeaveEditor();
  EXPECT_EQ(GetProcessPriority(), 1);
  EXPECT_TRUE(Item(9).endsWith(QStringLiteral(": Normalny")));

  EXPECT_TRUE(Item(41).startsWith(QString::fromUtf8("Karta wielokanałowa 2 2")));
  DoubleClick(41);
  ASSERT_NE(form->CheckBox, nullptr);
  form->CheckBox->setChecked(true);
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("system-switch"));
  LeaveEditor();
  for (std::uint8_t p = 0; p < 16; ++p) EXPECT_EQ(GetMultiCardPortEnabled(p), p == 6 ? 1 : 0) << int(p);
}

TEST_F(SysSetSystemItemsTest, NumbersKeepTheirLimitsAndNonNumbersStoreZero) {
  DoubleClick(31);
  form->Edit->setText(QStringLiteral("100"));
  LeaveEditor();
  EXPECT_EQ(GetDeleteWhenBufferFull(), 100);
  EXPECT_TRUE(boxes.Shown().empty());

  // Above 100 gets the range box and the old value stays.
  DoubleClick(31);
  form->Edit->setText(QStringLiteral("101"));
  LeaveEditor();
  EXPECT_EQ(GetDeleteWhenBufferFull(), 100);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Wartość spoza zakresu od 0 do 100."));
  EXPECT_EQ(boxes.Shown()[0].caption, QString::fromUtf8("Niewłaściwe ustawienie"));
  EXPECT_TRUE(Item(31).endsWith(QStringLiteral(": 100 %")));
  EXPECT_TRUE(form->Zastosuj->isEnabled());

  // An emptied box stores 0.
  SetBillingDelayTime(17);
  DoubleClick(27);
  EXPECT_EQ(form->Edit->text(), QStringLiteral("17"));
  form->Edit->clear();
  LeaveEditor();
  EXPECT_EQ(GetBillingDelayTime(), 0);

  // The location is kept to its eight characters.
  DoubleClick(83);
  EXPECT_EQ(form->Edit->maxLength(), 8);
  QTest::keyClicks(form->Edit, QStringLiteral("Warszawa-Centrum"));
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("system-location"));
  LeaveEditor();
  EXPECT_EQ(GetRecorderLocation(8), "Warszawa");
  EXPECT_EQ(GetRecorderLocation(7), "");
}

TEST_F(SysSetSystemItemsTest, ListsSelectTheStoredChoiceOrTheFirst) {
  SetRecorderProfile(3, 6);
  DoubleClick(60);
  ASSERT_NE(form->ComboBox, nullptr);
  EXPECT_EQ(form->ComboBox->currentIndex(), 6);
  EXPECT_EQ(form->ComboBox->currentText(), QString::fromUtf8("Billing + Porty + Plugin \"Rej.dll\""));
  form->ComboBox->setCurrentIndex(2);
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("system-profile"));
  LeaveEditor();
  EXPECT_EQ(GetRecorderProfile(3), 2);
  EXPECT_EQ(GetRecorderProfile(2), 0);

  SetDeleteRegistrationsAge(42);  // no such age: the list opens on its first
  DoubleClick(30);
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  form->FreeInplaceEditor();

  DoubleClick(12);
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("system-folder"));
  form->FreeInplaceEditor();
}

TEST_F(SysSetSystemItemsTest, AHeaderOrDisplayItemFreesTheOpenEditorAndOpensNothing) {
  for (int target : {11, 133}) {
    DoubleClick(1);
    ASSERT_NE(form->CheckBox, nullptr);
    form->CheckBox->setChecked(true);
    // The editor goes without a commit (the tree's own focus change is what commits; here the
    // double click arrives without it).
    const QModelIndex node = form->SystemTreeModel->IndexOf(target);
    form->TreeView2->setCurrentIndex(node);
    form->TreeView2DblClick();
    EXPECT_EQ(form->OpenEditor(), nullptr);
    EXPECT_EQ(form->Panel, nullptr);
    EXPECT_EQ(GetAutostart(), 0);
    EXPECT_FALSE(form->Zastosuj->isEnabled());
  }
}

TEST_F(SysSetSystemItemsTest, RecorderEightOpensItsSetupThenTheApplyIsScheduled) {
  int prof = 0;
  OnModal([&](QDialog* d) {
    auto* k5 = qobject_cast<TK5Inst*>(d);
    if (k5 != nullptr) prof = k5->Prof;
    EXPECT_EQ(K5SetupDialog(), k5);
    EXPECT_EQ(d->parentWidget(), form.get());
    d->reject();
  });
  DoubleClick(81);
  EXPECT_EQ(prof, 8);
  EXPECT_EQ(K5SetupDialog(), nullptr);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
}

TEST_F(SysSetSystemItemsTest, BillingTablesChangedWaitForTheNextStartAndTheWindowSaysSo) {
  billingforms::DataFolder data;
  test::WriteText(data / "Ceny.TRF", "x");
  const QString note = QString::fromUtf8("Zmiany tablic billingowych zaczną obowiązywać od następnego startu rejestracji.");
  // "Rozliczanie 1": a row of plan A edited in its editor, then "OK".
  const auto configure = [&](int row, const std::function<void(QWidget*)>& edit) {
    OnModal([&](QDialog* d) {
      auto* conf = qobject_cast<TRozConf*>(d);
      ASSERT_NE(conf, nullptr);
      conf->SelectRow(row);
      conf->TreeView1DblClick();
      ASSERT_NE(conf->OpenEditor(), nullptr);
      edit(conf->OpenEditor());
      conf->StoreEditorValue();
      QTest::mouseClick(conf->BitBtn1, Qt::LeftButton);
    });
    DoubleClick(54);
  };
  const auto planName = [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText(QStringLiteral("Biuro")); };
  const auto tariffTable = [](QWidget* e) { qobject_cast<QComboBox*>(e)->setCurrentIndex(1); };

  configure(2, planName);  // no table changed: no note
  EXPECT_EQ(GetProfilePlanName(1, 0), "Biuro");
  EXPECT_TRUE(form->StatusLine->text().isEmpty());
  configure(4, tariffTable);
  EXPECT_EQ(GetProfileTariffTable(1, 0), "Ceny");
  EXPECT_EQ(form->StatusLine->text(), note);
  SaveScreenshot(form.get(), QStringLiteral("TSysSet"), QStringLiteral("billing-tables-note"));
  // "Zastosuj" saves them and says it again; a later apply with no such change says nothing.
  form->StatusLine->clear();
  QTest::mouseClick(form->Zastosuj, Qt::LeftButton);
  EXPECT_EQ(ops.Count("SaveAllSettings"), 1);
  EXPECT_EQ(form->StatusLine->text(), note);
  form->StatusLine->clear();
  form->ZastosujClick();
  EXPECT_TRUE(form->StatusLine->text().isEmpty());
  // A start loads the tables: the note goes, and the apply after it has nothing to say.
  SetProfileTariffTable(1, 0, "( brak )");
  configure(4, tariffTable);
  EXPECT_EQ(form->StatusLine->text(), note);
  form->Button1Click();
  EXPECT_TRUE(form->StatusLine->text().isEmpty());
  form->ZastosujClick();
  EXPECT_TRUE(form->StatusLine->text().isEmpty());
}

TEST_F(SysSetSystemItemsTest, ModuleDialogResults) {
  auto fill = [] {
    for (std::uint8_t s : {4, 8}) {
      SetModuleState(s, 4);
      SetModuleIdentity(s, "K6S0000" + std::to_string(s) + " ~~1");
      SetModuleKind(s, 'N');
    }
    for (std::uint16_t c = 97; c <= 256; ++c) SetChannelType(c, "K6 RW V1.6 ANAL");
  };
  fill();
  form->RefreshSystemTree();
  EXPECT_TRUE(Item(129).contains(QStringLiteral("NORM")));

  // 125 closed without registering: nothing changes, the apply keeps its state.
  const QString item125 = Item(125);
  OnModal([](QDialog* d) { d->reject(); });
  DoubleClick(125);
  EXPECT_EQ(Item(125), item125);
  EXPECT_EQ(GetModuleKind(4), 'N');
  EXPECT_FALSE(form->Zastosuj->isEnabled());

  // 129 unregistered: the slot is cleared and its 32 channels lose their type; the tree, the
  // channel tree and the status panel show it; no apply.
  form->ScrollBar1->setValue(224);  // the panel shows channels 225-240
  EXPECT_EQ(form->Typ[0]->text(), QStringLiteral("RW V"));
  int slot = 0;
  OnModal([&](QDialog* d) {
    slot = DialogNumber(d);
    d->done(TK6SetUp::kUnregister);
  });
  DoubleClick(129);
  EXPECT_EQ(slot, 8);
  EXPECT_EQ(GetModuleState(8), 255);
  EXPECT_EQ(GetModuleIdentity(8), "");
  EXPECT_EQ(GetModuleKind(8), ' ');
  for (std::uint16_t c = 225; c <= 256; ++c) EXPECT_EQ(GetChannelType(c), "") << c;
  EXPECT_EQ(GetChannelType(224), "K6 RW V1.6 ANAL");
  EXPECT_EQ(GetModuleIdentity(4), "K6S00004 ~~1");
  EXPECT_EQ(Item(129), QString::fromUtf8("Moduł nagrywania 8 :  "));
  EXPECT_EQ(form->Typ[0]->text(), QString());
  EXPECT_FALSE(form->Zastosuj->isEnabled());

  // 101 and 102: the dialog stored the module; the window shows it.
  for (int result : {TK6SetUp::kRegisteredUsb, TK6SetUp::kRegisteredLan}) {
    OnModal([&](QDialog* d) {
      SetModuleIdentity(8, "K6S00099 ~~2");
      SetModuleKind(8, 'P');
      d->done(result);
    });
    DoubleClick(129);
    EXPECT_EQ(Item(129), QString::fromUtf8("Moduł nagrywania 8 : K6S00099 ~~2 PRI  ")) << result;
    EXPECT_FALSE(form->Zastosuj->isEnabled());
    SetModuleIdentity(8, "");
  }
}

TEST_F(SysSetSystemItemsTest, DialogScreens) {
  const struct {
    int index;
    const char* state;
  } cases[] = {{54, "system-billing"}, {85, "system-server"}, {86, "system-accounts"}, {122, "system-module"}};
  for (const auto& c : cases) {
    OnModal([&](QDialog* d) {
      SaveScreenshot(d, QStringLiteral("TSysSet"), QString::fromLatin1(c.state));
      d->reject();
    });
    DoubleClick(c.index);
  }
  EXPECT_EQ(ScreenshotsWritten() > 0, true);
}

}  // namespace
}  // namespace orv
