#include "billing/USqlThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"

namespace orv {
namespace {

using test::SqlServer;

// The longest a worker may take here: every blocking call of the library is bounded by 30 s.
constexpr std::uint32_t kWorkMs = 60000;

TEST(SqlQueryThread, PollingAnEmptySlotReportsNothing) {
  TSqlQuerySlot slot;
  const TSqlPollResult r = PollQueryThread(slot);
  EXPECT_FALSE(r.Running);
  EXPECT_FALSE(r.OK);
  EXPECT_EQ(r.Dataset, nullptr);
  EXPECT_TRUE(FinishQueryThread(slot, 0));
}

// A scratch database with the contacts table and a table to update, and the connection the
// workers run on.
class SqlQueryThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = SqlServer::Get();
    if (!server_) GTEST_SKIP() << SqlServer::MissingMessage();
    db_ = std::make_unique<test::ScratchDatabase>(*server_);
    TSqlConnection admin;
    test::SetSqlSession(admin, *server_, db_->Name());
    ASSERT_TRUE(admin.Connect()) << admin.LastError();
    TSqlQuery q(&admin);
    q.SetSql(SqlCreateTableStatement(SqlTable::Kontakty));
    ASSERT_TRUE(q.ExecSQL()) << q.LastError();
    q.SetSql("CREATE TABLE licznik (n INT) ENGINE=MyISAM;");
    ASSERT_TRUE(q.ExecSQL()) << q.LastError();
    q.SetSql("INSERT INTO licznik VALUES (0);");
    ASSERT_TRUE(q.ExecSQL()) << q.LastError();
    test::SetSqlSession(c_, *server_, db_->Name());
  }

  // Waits (bounded) for the slot's statement to end and collects it.
  TSqlPollResult Collect(TSqlQuerySlot& slot) {
    if (slot) {
      EXPECT_TRUE(slot->WaitWork(kWorkMs));
    }
    return PollQueryThread(slot);
  }

  const SqlServer* server_ = nullptr;
  std::unique_ptr<test::ScratchDatabase> db_;
  TSqlConnection c_;  // not opened: the first worker opens it
};

TEST_F(SqlQueryThreadTest, AFailedSelectGivesTheErrorNoRowsAndClosesTheConnection) {
  TSqlQuerySlot slot;
  StartQueryThread(slot, &c_, {"SELECT * FROM brak_tabeli;", {}}, true);
  const TSqlPollResult r = Collect(slot);
  EXPECT_FALSE(r.Running);
  EXPECT_FALSE(r.OK);
  EXPECT_EQ(r.Dataset, nullptr);
  EXPECT_NE(r.ErrMsg.find("brak_tabeli"), std::string::npos) << r.ErrMsg;
  EXPECT_FALSE(c_.Connected());
  EXPECT_EQ(slot, nullptr);
  // The next statement opens the connection again.
  StartQueryThread(slot, &c_, {"SELECT 1;", {}}, true);
  EXPECT_TRUE(Collect(slot).OK);
  EXPECT_TRUE(c_.Connected());
}

TEST_F(SqlQueryThreadTest, AStoredLookupWithoutRowsHandsOverAnEmptyDataset) {
  TSqlQuerySlot slot;
  StartQueryThread(slot, &c_, BuildContactLookupQuery("0221234567"), true);
  const TSqlPollResult r = Collect(slot);
  EXPECT_TRUE(r.OK) << r.ErrMsg;
  ASSERT_NE(r.Dataset, nullptr);
  EXPECT_TRUE(r.Dataset->Active());
  EXPECT_EQ(r.Dataset->RecordCount(), 0u);
  EXPECT_EQ(r.Dataset->FieldName(0), "id");
  EXPECT_TRUE(r.ErrMsg.empty());
}

TEST_F(SqlQueryThreadTest, AnExecutedUpdateSucceedsWithoutADataset) {
  TSqlQuerySlot slot;
  StartQueryThread(slot, &c_, {"UPDATE licznik SET n = n + :Ile;", {{"Ile", std::int64_t{5}}}},
                   false);
  const TSqlPollResult r = Collect(slot);
  EXPECT_TRUE(r.OK) << r.ErrMsg;
  EXPECT_EQ(r.Dataset, nullptr);
  EXPECT_TRUE(c_.Connected());
  EXPECT_EQ(server_->Value("SELECT n FROM licznik", db_->Name()), "5");
}

TEST_F(SqlQueryThreadTest, ABusySlotKeepsItsStatementAndStartsNothing) {
  // The worker's statement waits for a lock this session holds, so it runs until released.
  const std::string lock = "orv_lock_" + std::to_string(::getpid());
  TSqlConnection holder;
  test::SetSqlSession(holder, *server_, db_->Name());
  ASSERT_TRUE(holder.Connect()) << holder.LastError();
  TSqlQuery hq(&holder);
  hq.SetSql("SELECT GET_LOCK(:n, 0);");
  ASSERT_TRUE(hq.SetParam("n", lock));
  ASSERT_TRUE(hq.Open()) << hq.LastError();
  ASSERT_EQ(*hq.Value(0, 0), "1");

  TSqlQuerySlot slot;
  StartQueryThread(slot, &c_, {"SELECT GET_LOCK(:n, 25) AS got;", {{"n", lock}}}, true);
  TZQueryThread* const running = slot.get();
  StartQueryThread(slot, &c_, {"UPDATE licznik SET n = 99;", {}}, false);
  EXPECT_EQ(slot.get(), running);
  // It cannot end while the lock is held.
  EXPECT_TRUE(PollQueryThread(slot).Running);
  EXPECT_EQ(slot.get(), running);
  EXPECT_FALSE(FinishQueryThread(slot, 0));  // still running: kept, never killed
  EXPECT_EQ(slot.get(), running);

  hq.SetSql("SELECT RELEASE_LOCK(:n);");
  ASSERT_TRUE(hq.SetParam("n", lock));
  ASSERT_TRUE(hq.Open()) << hq.LastError();
  const TSqlPollResult r = Collect(slot);
  EXPECT_TRUE(r.OK) << r.ErrMsg;
  ASSERT_NE(r.Dataset, nullptr);
  EXPECT_EQ(r.Dataset->FieldName(0), "got");
  EXPECT_EQ(*r.Dataset->Value(0, 0), "1");
  EXPECT_EQ(server_->Value("SELECT n FROM licznik", db_->Name()), "0");  // the update never ran
}

// Workers on connections of their own, started and collected by one polling thread, as the
// channel scripts do: every result must reach the poller whole.
TEST(SqlThreadConcurrency, APollerCollectsWorkersOnTheirOwnConnections) {
  const SqlServer* server = SqlServer::Get();
  if (!server) GTEST_SKIP() << SqlServer::MissingMessage();
  test::ScratchDatabase db(*server);
  ASSERT_TRUE(server->Run("CREATE TABLE licznik (slot INT, n INT) ENGINE=MyISAM;", db.Name()));
  constexpr int kSlots = 6;
  constexpr int kRounds = 12;
  std::string rows = "INSERT INTO licznik VALUES ";
  for (int s = 0; s < kSlots; ++s) rows += (s ? ",(" : "(") + std::to_string(s) + ", 0)";
  ASSERT_TRUE(server->Run(rows + ";", db.Name()));

  std::vector<TSqlConnection> connections(kSlots);
  for (auto& c : connections) test::SetSqlSession(c, *server, db.Name());
  std::vector<TSqlQuerySlot> slots(kSlots);
  std::vector<int> started(kSlots, 0), done(kSlots, 0), updates(kSlots, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int finished = 0;
  while (finished < kSlots * kRounds) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    for (int s = 0; s < kSlots; ++s) {
      TSqlPollResult r = PollQueryThread(slots[s]);
      if (r.Running) continue;
      if (started[s] > done[s]) {
        // Statement k of slot s: a select that returns its numbers, an update, or a failure.
        const int k = done[s]++;
        ++finished;
        switch (k % 3) {
          case 0:
            ASSERT_TRUE(r.OK) << r.ErrMsg;
            ASSERT_NE(r.Dataset, nullptr);
            ASSERT_EQ(r.Dataset->RecordCount(), 1u);
            EXPECT_EQ(*r.Dataset->Value(0, 0), std::to_string(s * 1000 + k));
            break;
          case 1:
            EXPECT_TRUE(r.OK) << r.ErrMsg;
            EXPECT_EQ(r.Dataset, nullptr);
            ++updates[s];
            break;
          default:
            EXPECT_FALSE(r.OK);
            EXPECT_FALSE(r.ErrMsg.empty());
            EXPECT_EQ(r.Dataset, nullptr);
        }
      }
      if (started[s] == kRounds) continue;
      const int k = started[s]++;
      TSqlStatement st;
      switch (k % 3) {
        case 0: st = {"SELECT :v + 0 AS v;", {{"v", std::int64_t{s * 1000 + k}}}}; break;
        case 1: st = {"UPDATE licznik SET n = n + 1 WHERE slot = :s;", {{"s", std::int64_t{s}}}}; break;
        default: st = {"SELECT * FROM brak_tabeli;", {}};
      }
      StartQueryThread(slots[s], &connections[s], std::move(st), k % 3 != 1);
    }
    std::this_thread::yield();
  }
  for (int s = 0; s < kSlots; ++s) {
    EXPECT_EQ(server->Value("SELECT n FROM licznik WHERE slot = " + std::to_string(s), db.Name()),
              std::to_string(updates[s]));
  }
}

}  // namespace
}  // namespace orv
