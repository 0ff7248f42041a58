// The database spool: rows kept in the data folder while the database does not answer, written
// out in order and once each, bounded by sql_spool_max with the database alarm.
#include "billing/USqlSpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "core/UCrc32.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/SqlServer.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

const TDateTime kWhen = EncodeDateTime(2026, 12, 17, 10, 0, 0);

TRozRecEx Row(const std::string& dialled) {
  TRozRecEx r = regtest::Call("201", kWhen, 30);
  r.NumerWybrany.Set(dialled);
  return r;
}

class SqlSpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSqlSpool();
    MutableTextSettings().SqlSpoolMax = kSqlSpoolMaxDefault;
    SetAlarmCode(0);
  }
  void TearDown() override {
    ResetSqlSpool();
    SetAlarmCode(0);
  }
  std::string File() const { return scope_.data / kSqlSpoolFile; }
  regtest::RegisterScope scope_;
};

// Rows wait in the file over a restart; the last row is compared after one; a row cut short by a
// crash during its append is no row; the spool refuses rows beyond its bound with the alarm.
TEST_F(SqlSpoolTest, RowsWaitInTheFileAndTheSpoolIsBounded) {
  EXPECT_EQ(SqlSpoolCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(File())) << "no file while nothing waits";
  EXPECT_EQ(SpoolSqlRow(Row("1"), false, false), SpoolResult::Added);
  EXPECT_EQ(SpoolSqlRow(Row("2"), true, false), SpoolResult::Added);
  ResetSqlSpool();  // a restart
  EXPECT_EQ(SqlSpoolCount(), 2u);
  EXPECT_EQ(SpoolSqlRow(Row("2"), true, true), SpoolResult::Present);
  EXPECT_EQ(SpoolSqlRow(Row("2"), false, true), SpoolResult::Added) << "another row";
  EXPECT_EQ(SqlSpoolCount(), 3u);

  // Half a row at the end, as a crash during an append leaves it.
  ResetSqlSpool();
  const auto size = std::filesystem::file_size(File());
  std::filesystem::resize_file(File(), size + 100);
  EXPECT_EQ(SqlSpoolCount(), 3u);
  EXPECT_EQ(std::filesystem::file_size(File()), size);

  MutableTextSettings().SqlSpoolMax = 4;
  EXPECT_EQ(SpoolSqlRow(Row("4"), false, false), SpoolResult::Added);
  EXPECT_EQ(SpoolSqlRow(Row("5"), false, false), SpoolResult::Full);
  EXPECT_EQ(SqlSpoolCount(), 4u);
  EXPECT_EQ(GetAlarmCode(), kAlarmDatabase);

  // A file that is no spool is put aside for an empty one.
  ResetSqlSpool();
  test::WriteText(File(), "this is not a spool at all, but some other file's bytes");
  EXPECT_EQ(SqlSpoolCount(), 0u);
  EXPECT_EQ(SpoolSqlRow(Row("6"), false, false), SpoolResult::Added);
  EXPECT_EQ(SqlSpoolCount(), 1u);
}

// With no spool file the counts of the housekeeping's ticks look for it once: the file is this
// process's own, so one put there behind its back is seen only from the next start (or data
// folder) on, while a row spooled meanwhile makes and counts it as ever.
TEST_F(SqlSpoolTest, AMissingFileIsLookedForOnce) {
  EXPECT_EQ(SqlSpoolCount(), 0u);
  EXPECT_EQ(SpoolSqlRow(Row("1"), false, false), SpoolResult::Added);
  const std::vector<unsigned char> oneRow = test::ReadFile(File());
  ResetSqlSpool();
  std::filesystem::remove(File());

  EXPECT_EQ(SqlSpoolCount(), 0u);
  test::WriteFile(File(), oneRow.data(), oneRow.size());
  EXPECT_EQ(SqlSpoolCount(), 0u) << "not looked for again";
  EXPECT_EQ(DrainSqlSpool(0), 0u);
  ResetSqlSpool();  // a restart
  EXPECT_EQ(SqlSpoolCount(), 1u);

  ResetSqlSpool();
  std::filesystem::remove(File());
  EXPECT_EQ(SqlSpoolCount(), 0u);
  EXPECT_EQ(SpoolSqlRow(Row("2"), false, false), SpoolResult::Added);
  EXPECT_EQ(SqlSpoolCount(), 1u);
}

// A crash inside the shrinking of a written-out spool leaves the cut file with the old head,
// which counts rows written out that are no longer there: the rows added after it are not passed
// over after the next restart.
TEST_F(SqlSpoolTest, AHeadCountingPastItsRowsPassesNoNewRowOver) {
  EXPECT_EQ(SpoolSqlRow(Row("1"), false, false), SpoolResult::Added);
  ResetSqlSpool();
  std::vector<unsigned char> head = test::ReadFile(File());
  head.resize(32);
  head[16] = 5;  // five rows written out, none left
  test::WriteFile(File(), head.data(), head.size());
  EXPECT_EQ(SqlSpoolCount(), 0u);
  EXPECT_EQ(SpoolSqlRow(Row("2"), false, false), SpoolResult::Added);
  EXPECT_EQ(SpoolSqlRow(Row("3"), false, false), SpoolResult::Added);
  ResetSqlSpool();  // a restart
  EXPECT_EQ(SqlSpoolCount(), 2u);
}

class SqlSpoolDatabaseTest : public SqlSpoolTest {
 protected:
  void SetUp() override {
    server_ = test::SqlServer::Get();
    if (!server_) GTEST_SKIP() << test::SqlServer::MissingMessage();
    SqlSpoolTest::SetUp();
    db_ = std::make_unique<test::ScratchDatabase>(*server_, false);
    CreateSqlObjects(db_->Name());
    SetSqlHost(server_->Host());
    SetSqlPort(server_->Port());
    SetSqlUser(server_->User());
    SetSqlPassword(server_->Password());
    SetAutoExportMode(kExportSqlCalls);
    PrepareDatabase();
    ASSERT_TRUE(SqlConnection()->Connected());
  }
  void TearDown() override {
    if (!server_) return;
    FreeSqlObjects();
    db_.reset();
    SetAutoExportMode(0);
    SqlSpoolTest::TearDown();
  }
  std::string Count() { return server_->Value("SELECT COUNT(*) FROM rozmowy", db_->Name()); }

  const test::SqlServer* server_ = nullptr;
  std::unique_ptr<test::ScratchDatabase> db_;
};

// The process ended right after a row's insert got through, before the spool noted it: the
// count written down before the insert shows it is there, and it is not inserted again; an equal
// call after it still gets a row of its own.
TEST_F(SqlSpoolDatabaseTest, ARowWhoseInsertWentThroughUnnotedIsNotInsertedAgain) {
  const TRozRecEx call = Row("0221234567");
  ASSERT_EQ(SpoolSqlRow(call, false, false), SpoolResult::Added);
  // What the spool had written down when the process ended: "counted, 0 rows before".
  std::vector<unsigned char> bytes = test::ReadFile(File());
  ASSERT_EQ(bytes.size(), 32u + kSqlSpoolRecordSize);
  unsigned char* row = bytes.data() + 32;
  row[5] = 1;
  std::memset(row + 8, 0, 4);
  const std::uint32_t crc = Crc32(row, 528);
  std::memcpy(row + 528, &crc, 4);
  test::WriteFile(File(), bytes.data(), bytes.size());
  {
    std::lock_guard lock(DatabaseLock());
    InsertCallRecord(*SqlQuery(), call);
    ASSERT_TRUE(SqlQuery()->ExecSQL());
  }
  ResetSqlSpool();
  EXPECT_EQ(DrainSqlSpool(5000, true), 0u);
  EXPECT_EQ(Count(), "1");

  ASSERT_EQ(SpoolSqlRow(call, false, false), SpoolResult::Added);
  EXPECT_EQ(DrainSqlSpool(5000, true), 0u);
  EXPECT_EQ(Count(), "2");
  EXPECT_EQ(std::filesystem::file_size(File()), 32u) << "written out: only its head stays";
}

}  // namespace
}  // namespace orv
