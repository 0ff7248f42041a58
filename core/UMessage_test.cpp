#include "core/UMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/UTypy.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// A window side whose GUI thread is the test's main thread.
class FakeUi : public MessageBoxUi {
 public:
  FakeUi() : gui_(std::this_thread::get_id()) { SetMessageBoxUi(this); }
  ~FakeUi() override { SetMessageBoxUi(nullptr); }
  bool IsGuiThread() const override { return std::this_thread::get_id() == gui_; }
  int ShowModal(const MessageBoxRequest& r) override {
    modal.push_back(r);
    if (nested) nestedResult = ShowMessageBox("inner", "x", 0, 0, 1);
    return answer;
  }
  void Post(const MessageBoxRequest& r) override { posted.push_back(r); }

  std::thread::id gui_;
  std::vector<MessageBoxRequest> modal, posted;
  bool nested = false;
  int nestedResult = -1;
  int answer = kIdNo;
};

TEST(MessageBox, WithoutAWindowTheDefaultComesBack) {
  EXPECT_EQ(ShowMessageBox("a", "b", 36, 0, 6), 6);
}

TEST(MessageBox, OneBoxAtATime) {
  FakeUi ui;
  ui.nested = true;
  EXPECT_EQ(ShowMessageBox("Czy?", "Pytanie", 36, 30000, 6), kIdNo);
  EXPECT_EQ(ui.nestedResult, 0);  // asked inside the first box's loop
  ASSERT_EQ(ui.modal.size(), 1u);
  EXPECT_EQ(ui.modal[0].text, "Czy?");
  EXPECT_EQ(ui.modal[0].timeoutMs, 30000u);
  EXPECT_EQ(ui.modal[0].defaultResult, 6);
  ui.nested = false;
  EXPECT_EQ(ShowMessageBox("Znowu", "Informacja", 64, 0, 1), kIdNo);  // the rule resets
}

TEST(MessageBox, AWorkerNeverWaitsOnTheGuiThread) {
  test::TempDir dir;
  const auto cwd = std::filesystem::current_path();
  ASSERT_TRUE(LoadWorkFolderFrom(dir.path()));
  FakeUi ui;
  int info = -1, question = -1;
  std::thread worker([&] {
    info = ShowMessageBox("Nie można odczytać pliku \"x\"", "Błąd", 16, 30000, 1);
    question = ShowMessageBox("Czy usunąć?", "Pytanie", 36, 0, 7);
  });
  worker.join();
  EXPECT_EQ(info, 1);
  EXPECT_EQ(question, 7);
  EXPECT_TRUE(ui.modal.empty());
  ASSERT_EQ(ui.posted.size(), 1u);  // the information box only
  EXPECT_EQ(ui.posted[0].text, "Nie można odczytać pliku \"x\"");
  const std::string journal = test::ReadText(dir / "Parvo32.OVL");
  EXPECT_NE(journal.find("  B\xB3\xB9" "d: Nie mo\xBF" "na odczyta\xE6 pliku \"x\"\r\n"), std::string::npos)
      << journal;
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace orv
