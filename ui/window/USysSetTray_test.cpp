// The tray click's login: the window opens to anyone while no account exists, afterwards only to
// a supervisor key touched to the reader or typed as the service user's password.
#include <gtest/gtest.h>

#include <QTest>
#include <deque>
#include <sys/stat.h>

#include "core/UKeyReader.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "server/UAccounts.h"
#include "tests/peers/KeyReaderSim.h"
#include "tests/support/TestSupport.h"
#include "ui/UAutoryzacja.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UKDostep.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"
#include "ui/window/USupervisorKeys.h"

namespace orv {
namespace {

constexpr char kSupervisor[] = "0123456789ABCDEF";
constexpr char kSecondSupervisor[] = "FEDCBA9876543210";
constexpr char kOperatorKey[] = "1111222233334444";

// A data folder of its own, no accounts, the window hidden; the login dialog's answers scripted.
class SysSetTrayTest : public SysSetFixture {
 protected:
  void SetUp() override {
    savedFolder_ = GetDataFolder();
    ASSERT_TRUE(LoadWorkFolderFrom(dir_.path()));
    ClearTable();
    SysSetFixture::SetUp();
    form->ShowAuto = [this](TAuto& a) {
      ++dialogs;
      label = a.AutoLabel;
      mode = a.AutoMode;
      ASSERT_FALSE(answers.empty());
      const Answer r = answers.front();
      answers.pop_front();
      a.AutoResult = r.result;
      a.UserResult = QString::fromUtf8(r.user);
      a.PassResult = QString::fromUtf8(r.pass);
      SetReaderKeyId(r.keyId);
    };
  }
  void TearDown() override {
    SysSetFixture::TearDown();
    ClearTable();
    SetReaderKeyId(kNoKeyId);
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }
  static void ClearTable() {
    for (std::uint16_t n = 0; n < kAccountSlots; ++n) ClearAccount(n);
    SetUserGroupSaveTime(0);
  }
  static void AddOperator() {
    AddAccount(TKDostep::NewAccount(kOperatorKey, QStringLiteral("operator"), QStringLiteral("haslo")));
  }
  struct Answer {
    int result;
    std::string keyId;
    const char* user;
    const char* pass;
  };
  void Click() {
    form->hide();
    form->TrayIcon1Click();
  }

  test::KeepCurrentFolder keep_;
  test::TempDir dir_;
  std::string savedFolder_;
  std::deque<Answer> answers;
  int dialogs = 0;
  QString label;
  bool mode = false;
};

TEST_F(SysSetTrayTest, WithoutAccountsEveryClickShowsTheWindowWithoutADialog) {
  ASSERT_EQ(CountAccounts(), 0);
  for (int i = 0; i < 2; ++i) {
    Click();
    EXPECT_TRUE(form->isVisible());
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(SysSetTrayTest, OnlyASupervisorKeyOrTheServiceUserWithOneOpensTheWindow) {
  // Blanks around an id and empty entries, as a hand-edited file may have them.
  ASSERT_TRUE(WriteSupervisorKeyIds(" FEDCBA9876543210 , 0123456789ABCDEF,,"));
  AddOperator();
  struct Case {
    const char* name;
    Answer answer;
    bool shown;
  } cases[] = {
      {"a supervisor key", {TAuto::kKeyRead, kSupervisor, "", ""}, true},
      {"the second supervisor key", {TAuto::kKeyRead, kSecondSupervisor, "", ""}, true},
      {"an operator's key", {TAuto::kKeyRead, kOperatorKey, "", ""}, false},
      {"a supervisor id in lower case", {TAuto::kKeyRead, "0123456789abcdef", "", ""}, false},
      {"the service user", {TAuto::kTyped, kNoKeyId, "instalator", kSupervisor}, true},
      {"the service user with a capital", {TAuto::kTyped, kNoKeyId, "Instalator", kSupervisor}, false},
      {"another user", {TAuto::kTyped, kNoKeyId, "operator", kSupervisor}, false},
      {"the service user, a wrong password", {TAuto::kTyped, kNoKeyId, "instalator", "0123456789ABCDE"}, false},
      {"the service user, no password", {TAuto::kTyped, kNoKeyId, "instalator", ""}, false},
      {"a supervisor id left by a time-out", {TAuto::kTimedOut, kSupervisor, "instalator", kSupervisor}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.push_back(c.answer);
    dialogs = 0;
    Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(form->isVisible(), c.shown);
    EXPECT_EQ(label, QString::fromUtf8("Klucz dostępu"));
    EXPECT_TRUE(mode);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SysSetTrayTest, NoSupervisorKeysByDefaultAndTheFileIsPrivate) {
  AddOperator();
  // No file: none is built in, not even an empty one matches.
  EXPECT_EQ(ReadSupervisorKeyIds(), (std::array<std::string, kSupervisorKeyCount>{}));
  EXPECT_FALSE(IsSupervisorKeyId(""));
  answers.push_back({TAuto::kTyped, kNoKeyId, "instalator", ""});
  Click();
  EXPECT_FALSE(form->isVisible());

  ASSERT_TRUE(WriteSupervisorKeyIds("A,B,C,D,E,F,G"));
  struct stat st {};
  ASSERT_EQ(::stat((GetDataFolder() + kSupervisorKeysFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Six ids at most.
  EXPECT_EQ(ReadSupervisorKeyIds(), (std::array<std::string, kSupervisorKeyCount>{"A", "B", "C", "D", "E", "F"}));
  EXPECT_TRUE(IsSupervisorKeyId("F"));
  EXPECT_FALSE(IsSupervisorKeyId("G"));
}

TEST(SupervisorKeyFile, Lines) {
  using Ids = std::array<std::string, kSupervisorKeyCount>;
  std::string late;
  for (int i = 0; i < 64; ++i) late += "#\n";
  struct Case {
    std::string text;
    Ids ids;
  } cases[] = {
      {"SupervisorKeyIds=0123456789ABCDEF\r\n", {"0123456789ABCDEF"}},
      {" SupervisorKeyIds = A , ,B\nOther=C\n", {"A", "", "B"}},
      {"SupervisorKeyIds=A\nSupervisorKeyIds=B\n", {"B"}},  // the last line counts
      {"supervisorkeyids=A\n", {}},
      {"SupervisorKeyIds\n", {}},
      {late + "SupervisorKeyIds=A\n", {}},  // beyond the lines read
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSupervisorKeyIds(c.text), c.ids) << c.text;
}

TEST_F(SysSetTrayTest, AClickWhileShownOnlyRaisesTheWindow) {
  AddOperator();
  form->show();
  form->TrayIcon1Click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(dialogs, 0);
}

// The real login dialog against the simulated key reader.
TEST_F(SysSetTrayTest, TheRealDialogReadsTheKeyFromTheReader) {
  ASSERT_TRUE(WriteSupervisorKeyIds(kSupervisor));
  AddOperator();
  sim::KeyReaderSim reader;
  bool shot = false;
  form->ShowAuto = [&](TAuto& a) {
    a.KeyReadPauseMs = 1;
    a.QueryPauseMs = 1;
    if (!shot) {
      shot = true;
      a.show();
      SaveScreenshot(&a, "TAuto", "tray-login");
    }
    a.exec();
  };
  for (const char* key : {kOperatorKey, kSupervisor}) {
    SCOPED_TRACE(key);
    ResetLastKeyIdSeen();
    reader.SetKey(std::string(key));
    Click();
    EXPECT_EQ(form->isVisible(), std::string(key) == kSupervisor);
  }

  // Typed: the service user with the supervisor key id as the password.
  reader.SetKey(std::nullopt);
  form->ShowAuto = [](TAuto& a) {
    SysSetFixture::OnModal([](QDialog* d) {
      auto* login = qobject_cast<TAuto*>(d);
      ASSERT_NE(login, nullptr);
      QTest::keyClicks(login->Edit1, QStringLiteral("instalator"));
      QTest::keyClicks(login->Edit2, QString::fromLatin1(kSupervisor));
      login->Button1->click();
    });
    a.exec();
  };
  Click();
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace orv
