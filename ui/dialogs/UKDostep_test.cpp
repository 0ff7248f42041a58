// The access-account dialogs on the real account table: the master-key check, new accounts from a
// key or a typed login, the refusals, editing, deleting and identifying, and runs through the
// real login window against the simulated key reader, keys on a 1-Wire bus, and no reader at all.
#include "ui/dialogs/UKDostep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <cstring>
#include <deque>

#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/UFiles.h"
#include "core/UKeyReader.h"
#include "core/UTypy.h"
#include "server/UAccounts.h"
#include "tests/peers/KeyReaderSim.h"
#include "tests/support/OneWireBus.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/TestSupport.h"
#include "ui/UAutoryzacja.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UEUpr.h"
#include "ui/dialogs/UMasterKeys.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

constexpr char kMaster[] = "0123456789ABCDEF";
constexpr char kKeyA[] = "1111222233334444";
constexpr char kKeyB[] = "AAAABBBBCCCCDDDD";
constexpr char kKeyC[] = "5555666677778888";

// One answer of the login window: its result, the key id it leaves, a typed name and password.
struct AutoAnswer {
  int result;
  std::string keyId;
  QString user, pass;
};

// An empty account table and a data folder of its own with one master key; a key reader is
// plugged in (the simulated one, whose answers the scripted login window stands in for).
class AccountsDialogTest : public ::testing::Test {
 protected:
  AccountsDialogTest() : savedFolder_(GetDataFolder()) {
    (void)LoadWorkFolderFrom(dir_.path());
    EXPECT_TRUE(WriteMasterKeys(std::string(" ") + kMaster + ", FEDCBA9876543210"));
    ClearTable();
    dlg.ShowAuto = [this](TAuto& a) {
      labels.push_back(a.AutoLabel);
      modes.push_back(a.AutoMode);
      ASSERT_FALSE(answers.empty()) << Ss(a.AutoLabel);
      const AutoAnswer r = answers.front();
      answers.pop_front();
      a.AutoResult = r.result;
      a.UserResult = r.user;
      a.PassResult = r.pass;
      SetReaderKeyId(r.keyId);
    };
    dlg.PrepareEditor = [this](TEUpr& e) {
      e.ShowModal = [this](TEUpr& ed) {
        ++editorShown;
        if (onEditor) onEditor(ed);
        return editorResult;
      };
    };
  }
  ~AccountsDialogTest() override {
    ClearTable();
    SetReaderKeyId(kNoKeyId);
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }
  static void ClearTable() {
    for (std::uint16_t n = 0; n < kAccountSlots; ++n) ClearAccount(n);
    SetUserGroupSaveTime(0);
  }
  static void Add(const char* key, const char* login) {
    AddAccount(TKDostep::NewAccount(key, QString::fromLatin1(login), QStringLiteral("haslo")));
  }
  static TKontoD Slot(int n) {
    TKontoD a;
    GetAccount(a, n);
    return a;
  }
  QStringList Lines() const {
    QStringList l;
    for (int i = 0; i < dlg.ListBox1->count(); ++i) l << dlg.ListBox1->item(i)->text();
    return l;
  }

  test::KeepCurrentFolder keep_;
  test::TempDir dir_;
  std::string savedFolder_;
  sim::KeyReaderSim pluggedIn_;
  ScriptedMessageBox boxes;
  TKDostep dlg;
  std::deque<AutoAnswer> answers;
  QStringList labels;
  std::vector<bool> modes;
  int editorShown = 0;
  int editorResult = 1;
  std::function<void(TEUpr&)> onEditor;
};

TEST_F(AccountsDialogTest, ATypedLoginMakesAnAccountWithAMadeUpKey) {
  answers = {{1, kMaster, {}, {}}, {2, kNoKeyId, QStringLiteral("kowalski"), QStringLiteral("tajne")}};
  dlg.BitBtn3->click();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Klucz \"Master\""), QStringLiteral("Wczytaj nowy klucz")}));
  EXPECT_EQ(modes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(CountAccounts(), 1);
  const TKontoD a = Slot(0);
  const std::string key = KeyRecordToHex(a.KeyNr);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_NE(key, kNoKeyId);
  EXPECT_FALSE(IsMasterKey(key));
  EXPECT_EQ(a.Login.Get(), "kowalski");
  EXPECT_EQ(a.Haslo.Get(), "tajne");
  // The defaults of a new account.
  EXPECT_STREQ(a.AbMask, "*");
  EXPECT_STREQ(a.KdMask, "*");
  EXPECT_STREQ(a.LoMask, "*");
  for (auto f : {&TKontoD::Enabled, &TKontoD::ParvoEnter, &TKontoD::ParvoMini, &TKontoD::ParvoRemote,
                 &TKontoD::ParvoStop, &TKontoD::AbEdit, &TKontoD::Play, &TKontoD::RozRead, &TKontoD::RozTar,
                 &TKontoD::RozRab, &TKontoD::RozImp, &TKontoD::KonfImp, &TKontoD::KonfK6})
    EXPECT_EQ(a.*f, 1);
  for (auto f : {&TKontoD::HideA, &TKontoD::PPlay, &TKontoD::PlayExp, &TKontoD::RozDel, &TKontoD::KonfAdm,
                 &TKontoD::KParvo, &TKontoD::EAbonent, &TKontoD::EMakra, &TKontoD::SqlUpd})
    EXPECT_EQ(a.*f, 0);
  EXPECT_EQ(Lines(), QStringList{QString::fromStdString(key) +
                                 QStringLiteral("  kowalski           *    *    *   ")});

  // A key read: no login, no password.
  answers = {{1, kMaster, {}, {}}, {1, kKeyA, {}, {}}};
  dlg.BitBtn3->click();
  ASSERT_EQ(CountAccounts(), 2);
  EXPECT_EQ(KeyRecordToHex(Slot(1).KeyNr), kKeyA);
  EXPECT_EQ(Slot(1).Login.Length(), 0u);
  EXPECT_EQ(Slot(1).Haslo.Length(), 0u);
  // The editor's "Anuluj" adds nothing.
  editorResult = 2;
  answers = {{1, kMaster, {}, {}}, {1, kKeyB, {}, {}}};
  dlg.BitBtn3->click();
  EXPECT_EQ(CountAccounts(), 2);
  EXPECT_EQ(editorShown, 3);
}

TEST_F(AccountsDialogTest, NewAccountRefusals) {
  Add(kKeyA, "jest");
  struct Case {
    const char* name;
    std::deque<AutoAnswer> answers;
    const char* text;
    const char* caption;
  };
  const char* const kBadKey = "Nowy klucz nie został prawidłowo wczytany.";
  const Case cases[] = {
      {"no master key", {{1, kKeyB, {}, {}}}, "Nowe konto można założyć tylko przy pomocy klucza \"Master\"",
       "Informacja"},
      {"the master reading timed out", {{-4, kNoKeyId, {}, {}}},
       "Nowe konto można założyć tylko przy pomocy klucza \"Master\"", "Informacja"},
      {"a master key as the new key", {{1, kMaster, {}, {}}, {1, "FEDCBA9876543210", {}, {}}}, kBadKey, "Błąd"},
      {"no reader", {{1, kMaster, {}, {}}, {-2, kNoKeyId, {}, {}}}, kBadKey, "Błąd"},
      {"a time-out leaves no key", {{1, kMaster, {}, {}}, {-4, kNoKeyId, {}, {}}}, kBadKey, "Błąd"},
      {"no access to the reader", {{1, kMaster, {}, {}}, {-1, kKeyB, {}, {}}}, kBadKey, "Błąd"},
      {"an all-zero key", {{1, kMaster, {}, {}}, {1, kNoKeyId, {}, {}}}, kBadKey, "Błąd"},
      {"a key that has an account", {{1, kMaster, {}, {}}, {1, kKeyA, {}, {}}},
       "Konto dla wczytanego klucza już jest założone. Wczytaj inny klucz.", "Błąd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    answers = c.answers;
    dlg.BitBtn3->click();
    EXPECT_TRUE(answers.empty());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(shown[0].caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(shown[0].flags, 128u);
    EXPECT_EQ(shown[0].timeoutMs, 30000u);
    EXPECT_EQ(shown[0].defaultResult, 1);
    EXPECT_EQ(CountAccounts(), 1);
  }
  EXPECT_EQ(editorShown, 0);
}

TEST_F(AccountsDialogTest, WithoutMasterKeysNothingCanBeChanged) {
  ASSERT_TRUE(WriteMasterKeys(""));
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / kMasterKeysFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(IsMasterKey(kMaster));
  EXPECT_FALSE(IsMasterKey(kNoKeyId));
  EXPECT_FALSE(IsMasterKey(""));
  ASSERT_TRUE(WriteMasterKeys("0123456789abcdef"));
  EXPECT_TRUE(IsMasterKey(kMaster));  // the file's letter case does not matter
  EXPECT_FALSE(IsMasterKey("0123456789ABCDE"));
}

TEST_F(AccountsDialogTest, EditStoresOnOkAndRestoresOtherwise) {
  Add(kKeyA, "pierwszy");
  Add(kKeyB, "drugi");
  dlg.FormShow();
  // Nothing selected: nothing happens.
  dlg.ListBox1->setCurrentRow(-1);
  dlg.BitBtn4->click();
  EXPECT_TRUE(labels.isEmpty());

  dlg.ListBox1->setCurrentRow(1);
  const TKontoD before = Slot(1);
  onEditor = [](TEUpr& e) {
    EXPECT_EQ(e.Klucz->text(), QString::fromLatin1(kKeyB));
    EXPECT_TRUE(e.Edit2->isReadOnly());
    EXPECT_EQ(e.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(e.CheckBox1->isChecked());
    e.Edit1->setText(QStringLiteral("Żaneta"));
    e.Edit3->setText(QStringLiteral("[100..105],200"));
    e.CheckBox3->setChecked(false);
    e.PermissionBoxes[7]->setChecked(true);  // "Odsłuchiwanie rozmów prywatnych"
  };
  editorResult = 2;  // "Anuluj": the record as it was
  answers = {{1, kMaster, {}, {}}};
  dlg.BitBtn4->click();
  TKontoD after = Slot(1);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  editorResult = 1;
  answers = {{1, kMaster, {}, {}}};
  dlg.BitBtn4->click();
  after = Slot(1);
  EXPECT_EQ(after.Login.Get(), "Żaneta");
  EXPECT_EQ(after.Haslo.Get(), "haslo");
  EXPECT_STREQ(after.AbMask, "[100..105],200");
  EXPECT_EQ(after.ParvoRemote, 0);
  EXPECT_EQ(after.PPlay, 1);
  EXPECT_EQ(std::memcmp(before.KeyNr, after.KeyNr, 16), 0);
  EXPECT_EQ(dlg.ListBox1->item(1)->text(), QString::fromLatin1(kKeyB) + QStringLiteral("  Żaneta             *    *        "));

  // Without the master key: refused.
  answers = {{1, kKeyA, {}, {}}};
  dlg.BitBtn4->click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Konto można edytować tylko przy pomocy klucza \"Master\""));
  EXPECT_EQ(editorShown, 2);
}

TEST_F(AccountsDialogTest, DeleteAsksNothingAndTheLinesBelowMoveUp) {
  Add(kKeyA, "a");
  Add(kKeyB, "b");
  Add(kKeyC, "c");
  dlg.FormShow();
  dlg.ListBox1->setCurrentRow(0);
  answers = {{1, kKeyB, {}, {}}};  // not a master key
  dlg.BitBtn5->click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Konto można usunąć tylko przy pomocy klucza \"Master\""));
  EXPECT_EQ(CountAccounts(), 3);

  boxes.Clear();
  dlg.ListBox1->setCurrentRow(0);
  answers = {{1, kMaster, {}, {}}};
  dlg.BitBtn5->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(CountAccounts(), 2);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(kKeyB)));
  EXPECT_TRUE(lines[1].startsWith(QString::fromLatin1(kKeyC)));
}

TEST_F(AccountsDialogTest, IdentifySelectsTheKeysLineOrSaysItIsUnknown) {
  dlg.BitBtn6->click();  // an empty list: nothing at all
  EXPECT_TRUE(labels.isEmpty());
  Add(kKeyA, "a");
  Add(kKeyB, "b");
  dlg.FormShow();
  dlg.ListBox1->setCurrentRow(0);
  answers = {{1, kKeyC, {}, {}}};
  dlg.BitBtn6->click();
  EXPECT_EQ(labels, QStringList{QStringLiteral("Wczytaj klucz")});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Klucz nie został rozpoznany."));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Informacja"));
  EXPECT_TRUE(dlg.ListBox1->selectedItems().isEmpty());

  boxes.Clear();
  answers = {{1, kKeyB, {}, {}}};
  dlg.BitBtn6->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(dlg.ListBox1->currentRow(), 1);
  SaveScreenshot(&dlg, "TKDostep", "identified");
}

TEST_F(AccountsDialogTest, TheRealLoginWindowReadsTheMasterKeyFromTheReader) {
  sim::KeyReaderSim reader;
  reader.SetKey(std::string(kMaster));
  ResetLastKeyIdSeen();
  Add(kKeyA, "a");
  dlg.FormShow();
  dlg.ListBox1->setCurrentRow(0);
  dlg.ShowAuto = [](TAuto& a) {
    a.KeyReadPauseMs = 1;
    a.QueryPauseMs = 1;
    a.exec();
  };
  dlg.BitBtn5->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(CountAccounts(), 0);
  EXPECT_EQ(dlg.ListBox1->count(), 0);
}

// The real login windows against keys touched to a 1-Wire bus: the master key is still listed by
// the kernel when the new key comes, and the newer one is read.
TEST_F(AccountsDialogTest, OneWireKeysMakeANewAccount) {
  constexpr char kMasterOnBus[] = "0123456789ABCDEF";  // family 0x01, as the file names it
  constexpr char kNewKey[] = "01C0FFEE00112233";
  test::FakeOneWireBus bus;
  UseOneWireKeyReader(bus.Root());
  ResetLastKeyIdSeen();
  bus.Touch(kMasterOnBus);
  dlg.show();
  dlg.ShowAuto = [&](TAuto& a) {
    labels.push_back(a.AutoLabel);
    modes.push_back(a.AutoMode);
    a.QueryPauseMs = 1;
    a.KeyReadPauseMs = 300;  // long enough to see the read key on the screen
    if (a.AutoLabel == QStringLiteral("Wczytaj nowy klucz")) bus.Touch(kNewKey);
    a.show();
    EXPECT_TRUE(WaitUntil([&] { return a.StaticText1->text() == QStringLiteral("Klucz odczytany !"); }));
    SaveScreenshot(&a, "TAuto", a.AutoMode ? "onewire-new-key" : "onewire-master-key");
    EXPECT_TRUE(WaitUntil([&] { return !a.isVisible(); }));
  };
  dlg.BitBtn3->click();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Klucz \"Master\""), QStringLiteral("Wczytaj nowy klucz")}));
  EXPECT_EQ(modes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(CountAccounts(), 1);
  EXPECT_EQ(KeyRecordToHex(Slot(0).KeyNr), kNewKey);
  EXPECT_EQ(Lines(), QStringList{QString::fromLatin1(kNewKey) + QString(21, QLatin1Char(' ')) +
                                 QStringLiteral("*    *    *   ")});
  SaveScreenshot(&dlg, "TKDostep", "onewire-new-account");
}

// No key reader at all (no 1-Wire adapter): the master-key window lets the service user type a
// master key id as the password; another user, or an id that is no master key, gets nowhere.
TEST_F(AccountsDialogTest, WithoutAOneWireAdapterTheServiceUserTypesAMasterKeyId) {
  test::FakeOneWireBus bus;
  bus.PullMaster();
  UseOneWireKeyReader(bus.Root());
  ASSERT_FALSE(KeyReaderPresent());
  Add(kKeyA, "a");
  dlg.show();
  struct Case {
    const char* name;
    const char* user;
    const char* pass;
    bool passes;
  } cases[] = {
      {"another user", "kowalski", kMaster, false},
      {"not a master key", "instalator", kKeyA, false},
      {"the master key in lower case", "instalator", "0123456789abcdef", false},
      {"the service user with a master key", "instalator", kMaster, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    dlg.ListBox1->setCurrentRow(0);
    dlg.ShowAuto = [&](TAuto& a) {
      a.show();
      EXPECT_TRUE(a.AutoMode);
      EXPECT_TRUE(a.Edit1->isEnabled());
      EXPECT_TRUE(WaitUntil([&] { return a.StaticText1->text() == QStringLiteral("Brak dostępu do czytnika ! Podaj hasło."); }));
      QTest::keyClicks(a.Edit1, QString::fromLatin1(c.user));
      QTest::keyClicks(a.Edit2, QString::fromLatin1(c.pass));
      if (c.passes) SaveScreenshot(&a, "TAuto", "typed-master-key");
      QTest::keyClick(a.Edit2, Qt::Key_Return);
      EXPECT_FALSE(a.isVisible());
    };
    dlg.BitBtn5->click();
    EXPECT_EQ(CountAccounts(), c.passes ? 0 : 1);
    if (!c.passes) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Konto można usunąć tylko przy pomocy klucza \"Master\""));
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
  }
}

TEST_F(AccountsDialogTest, Screenshots) {
  Add(kKeyA, "kierownik");
  Add(kKeyB, "operator");
  TKontoD b = Slot(1);
  b.ParvoRemote = 0;
  SetAccount(b, 1);
  dlg.show();
  EXPECT_EQ(dlg.ListBox1->count(), 2);
  EXPECT_GE(dlg.width(), 501);  // the design's size, or larger where the font needs it
  EXPECT_GE(dlg.height(), 400);
  SaveScreenshot(&dlg, "TKDostep", "accounts");
  TEUpr editor;
  EXPECT_GE(editor.width(), 600);
  EXPECT_GE(editor.height(), 420);
  EXPECT_EQ(editor.PermissionBoxes.size(), 35u);
  editor.ShowModal = [](TEUpr& e) {
    SaveScreenshot(&e, "TEUpr", "account");
    return 2;
  };
  TKontoD a = Slot(0);
  EXPECT_EQ(editor.Edytuj(a), 2);
}

}  // namespace
}  // namespace orv
