#include "billing/USqlConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "platform/Socket.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"

namespace orv {
namespace {

using test::SqlPath;
using test::SqlServer;

TEST(SqlMarkers, MarkersOutsideQuotesAndCommentsBecomeParameters) {
  struct Case {
    const char* text;
    const char* prepared;
    std::vector<std::string> names;
    std::vector<std::size_t> markers;
  };
  const Case cases[] = {
      {"SELECT :a, :B, :a", "SELECT ?, ?, ?", {"a", "B"}, {0, 1, 0}},
      {"VALUES (:Par00,:par00,:PAR0A)", "VALUES (?,?,?)", {"Par00", "PAR0A"}, {0, 0, 1}},
      {"SELECT ':a', \":b\", `:c`, :d", "SELECT ':a', \":b\", `:c`, ?", {"d"}, {0}},
      {"SELECT 'it\\'s :x', :y", "SELECT 'it\\'s :x', ?", {"y"}, {0}},
      {"SELECT 'a'':x', :y", "SELECT 'a'':x', ?", {"y"}, {0}},
      {"SELECT 1 -- :x\n, :y", "SELECT 1 -- :x\n, ?", {"y"}, {0}},
      {"SELECT 1 # :x", "SELECT 1 # :x", {}, {}},
      {"SELECT /* :x */ :y", "SELECT /* :x */ ?", {"y"}, {0}},
      {"SET @a := 1, @b = 'x::y'", "SET @a := 1, @b = 'x::y'", {}, {}},
      {"SELECT a::b", "SELECT a::b", {}, {}},
      {"SELECT ':open", "SELECT ':open", {}, {}},
      {"SELECT :", "SELECT :", {}, {}},
      {":first", "?", {"first"}, {0}},
  };
  for (const Case& c : cases) {
    const TSqlMarkers m = ParseSqlMarkers(c.text);
    EXPECT_EQ(m.Prepared, c.prepared) << c.text;
    EXPECT_EQ(m.Names, c.names) << c.text;
    EXPECT_EQ(m.Markers, c.markers) << c.text;
  }
}

TEST(SqlQueryParams, SetSqlResetsAndNamesAreCaseInsensitive) {
  TSqlQuery q;
  q.SetSql("SELECT :Numer, :numer");
  EXPECT_EQ(q.ParamCount(), 1u);
  EXPECT_TRUE(q.SetParam("NUMER", std::string("12")));
  EXPECT_FALSE(q.SetParam("other", std::int64_t{1}));
  ASSERT_NE(q.Param("numer"), nullptr);
  EXPECT_EQ(std::get<std::string>(*q.Param("numer")), "12");
  q.SetSql("SELECT 1");
  EXPECT_EQ(q.ParamCount(), 0u);
  EXPECT_EQ(q.Param("numer"), nullptr);
  // Without a connection nothing runs.
  EXPECT_FALSE(q.Open());
  EXPECT_FALSE(q.LastError().empty());
}

class SqlConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = SqlServer::Get();
    if (!server_) GTEST_SKIP() << SqlServer::MissingMessage();
  }
  const SqlServer* server_ = nullptr;
};

TEST_F(SqlConnectionTest, ConnectsOverSocketAndTcpInWindows1250) {
  for (SqlPath path : {SqlPath::Socket, SqlPath::Tcp}) {
    TSqlConnection c;
    test::SetSqlSession(c, *server_, "", path);
    ASSERT_TRUE(c.Connect()) << c.LastError();
    EXPECT_TRUE(c.Connected());
    EXPECT_NE(c.ThreadId(), 0u);
    EXPECT_NE(c.ServerVersion().find("MariaDB"), std::string::npos);
    TSqlQuery q(&c);
    q.SetSql("SELECT @@character_set_client, @@character_set_connection, "
             "@@character_set_results, @@local_infile IS NOT NULL");
    ASSERT_TRUE(q.Open()) << q.LastError();
    ASSERT_EQ(q.RecordCount(), 1u);
    EXPECT_EQ(*q.Value(0, 0), "cp1250");
    EXPECT_EQ(*q.Value(0, 1), "cp1250");
    EXPECT_EQ(*q.Value(0, 2), "cp1250");
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(c.ThreadId(), 0u);
    EXPECT_EQ(c.ServerVersion(), "");
  }
}

TEST_F(SqlConnectionTest, RefusedConnectionsReportWithoutThePassword) {
  const std::string password = "Tajne-Haslo-7351";
  TSqlConnection c;
  test::SetSqlSession(c, *server_, "", SqlPath::Tcp, server_->User(), password);
  EXPECT_FALSE(c.Connect());
  EXPECT_FALSE(c.Connected());
  EXPECT_NE(c.LastError().find("Access denied"), std::string::npos) << c.LastError();
  EXPECT_EQ(c.LastError().find(password), std::string::npos);

  c.SetProtocol(kSqlProtocolMsSql);
  EXPECT_FALSE(c.Connect());
  EXPECT_NE(c.LastError().find("mssql"), std::string::npos);

  // Nothing listens on a port just closed.
  TcpListener l;
  ASSERT_EQ(l.Listen("127.0.0.1", 0), 0);
  const std::uint16_t port = l.LocalPort();
  l.Close();
  test::SetSqlSession(c, *server_);
  c.SetPort(port);
  EXPECT_FALSE(c.Connect());
  EXPECT_FALSE(c.LastError().empty());
}

TEST_F(SqlConnectionTest, TimeOutPropertyBoundsConnectAndRead) {
  // A peer that takes the connection and never greets: the connect gives up after the time-out.
  TcpListener silent;
  ASSERT_EQ(silent.Listen("127.0.0.1", 0), 0);
  TSqlConnection c;
  test::SetSqlSession(c, *server_);
  c.SetPort(silent.LocalPort());
  c.ClearProperties();
  c.AddProperty("codepage=CP1250");
  c.AddProperty("timeout=1");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.Connect());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));

  // A statement that outlasts the read time-out fails instead of waiting for it.
  test::SetSqlSession(c, *server_);
  c.ClearProperties();
  c.AddProperty("timeout=1");
  ASSERT_TRUE(c.Connect()) << c.LastError();
  TSqlQuery q(&c);
  q.SetSql("SELECT SLEEP(20)");
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.Open());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_FALSE(q.LastError().empty());
}

TEST_F(SqlConnectionTest, TextStatementsReturnRowsAndCounts) {
  test::ScratchDatabase db(*server_);
  TSqlConnection c;
  test::SetSqlSession(c, *server_, db.Name());
  ASSERT_TRUE(c.Connect()) << c.LastError();
  TSqlQuery q(&c);
  q.SetSql("CREATE TABLE t (a INT, b VARCHAR(8), c VARBINARY(8)) ENGINE=MyISAM DEFAULT CHARSET=utf8;");
  ASSERT_TRUE(q.Open()) << q.LastError();  // no rows: an empty result
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.FieldCount(), 0u);
  q.SetSql("INSERT INTO t VALUES (1, 'ąę', NULL), (2, 'x', 'y');");
  ASSERT_TRUE(q.ExecSQL()) << q.LastError();
  EXPECT_EQ(q.RowsAffected(), 2u);
  EXPECT_FALSE(q.Active());
  q.SetSql("SELECT a, b, c FROM t ORDER BY a;");
  ASSERT_TRUE(q.Open()) << q.LastError();
  ASSERT_EQ(q.RecordCount(), 2u);
  ASSERT_EQ(q.FieldCount(), 3u);
  EXPECT_EQ(q.FieldName(1), "b");
  EXPECT_EQ(q.FieldIndex("C"), 2);
  EXPECT_EQ(q.FieldIndex("none"), -1);
  EXPECT_EQ(*q.Value(0, 0), "1");
  EXPECT_EQ(*q.Value(0, 1), ToAnsi("ąę"));  // the connection's Windows-1250
  EXPECT_FALSE(q.Value(0, 2).has_value());
  EXPECT_FALSE(q.Value(9, 0).has_value());
  q.SetSql("UPDATE t SET a = a + 10;");
  ASSERT_TRUE(q.ExecSQL());
  EXPECT_EQ(q.RowsAffected(), 2u);
  q.SetSql("SELEKT 1;");
  EXPECT_FALSE(q.Open());
  EXPECT_FALSE(q.Active());
  EXPECT_NE(q.LastError().find("SQL syntax"), std::string::npos) << q.LastError();
}

TEST_F(SqlConnectionTest, BoundValuesRoundTripAndNeverBecomeStatementText) {
  test::ScratchDatabase db(*server_);
  TSqlConnection c;
  test::SetSqlSession(c, *server_, db.Name(), SqlPath::Socket);
  ASSERT_TRUE(c.Connect()) << c.LastError();
  TSqlQuery q(&c);
  q.SetSql("CREATE TABLE t (id INT, n BIGINT, s VARBINARY(64), d DATETIME, b LONGBLOB) "
           "ENGINE=MyISAM;");
  ASSERT_TRUE(q.ExecSQL()) << q.LastError();

  // Blobs across the one-megabyte pieces of the long data, with every byte value.
  std::vector<std::uint8_t> big(2 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  struct Row {
    std::int64_t id;
    TSqlValue n, s, d, b;
    const char* n_, *s_, *d_;
    std::vector<std::uint8_t> blob;
  };
  const std::string tricky = "O'Brien\\'; DROP TABLE t; --";
  const Row rows[] = {
      {1, std::int64_t{-9007199254740993}, std::string("ab\0c", 4),
       TSqlDateTime{EncodeDateTime(2024, 12, 31, 12, 0, 5, 400)}, TSqlBlob{{0, 1, 2, 255}}, "-9007199254740993",
       nullptr, "2024-12-31 12:00:05", {0, 1, 2, 255}},
      {2, {}, tricky, TSqlDateTime{1e9}, TSqlBlob{big}, nullptr, nullptr, nullptr, big},
      {3, std::int64_t{0}, std::string(), TSqlDateTime{0}, TSqlBlob{}, "0", nullptr,
       "1899-12-30 00:00:00", {}},
  };
  for (const Row& r : rows) {
    q.SetSql("INSERT INTO t VALUES (:id, :n, :s, :d, :b);");
    ASSERT_TRUE(q.SetParam("id", r.id));
    ASSERT_TRUE(q.SetParam("n", r.n));
    ASSERT_TRUE(q.SetParam("s", r.s));
    ASSERT_TRUE(q.SetParam("d", r.d));
    ASSERT_TRUE(q.SetParam("b", r.b));
    ASSERT_TRUE(q.ExecSQL()) << q.LastError();
    EXPECT_EQ(q.RowsAffected(), 1u);
  }
  for (const Row& r : rows) {
    q.SetSql("SELECT n, s, d, b FROM t WHERE id = :id;");
    ASSERT_TRUE(q.SetParam("id", r.id));
    ASSERT_TRUE(q.Open()) << q.LastError();
    ASSERT_EQ(q.RecordCount(), 1u) << r.id;
    for (std::size_t f = 1; f < 4; f += 2) ASSERT_TRUE(q.Value(0, f).has_value()) << r.id;
    if (r.n_) EXPECT_EQ(*q.Value(0, 0), r.n_);
    else EXPECT_FALSE(q.Value(0, 0).has_value());
    EXPECT_EQ(*q.Value(0, 1), std::get<std::string>(r.s));
    if (r.d_) EXPECT_EQ(*q.Value(0, 2), r.d_);
    else EXPECT_FALSE(q.Value(0, 2).has_value()) << "a date outside the calendar is null";
    EXPECT_EQ(*q.Value(0, 3), std::string(r.blob.begin(), r.blob.end())) << r.id;
  }
  // The table is still there and the tricky text matched as data only.
  EXPECT_EQ(server_->Value("SELECT COUNT(*) FROM t WHERE s = 'O\\'Brien\\\\\\'; DROP TABLE t; --'",
                           db.Name()),
            "1");
  // The independent reader sees the blob byte for byte.
  EXPECT_EQ(server_->Value("SELECT HEX(b) FROM t WHERE id = 1", db.Name()), "000102FF");
  EXPECT_EQ(server_->Value("SELECT LENGTH(b) FROM t WHERE id = 2", db.Name()),
            std::to_string(big.size()));

  // A stray placeholder makes the counts differ: refused before anything runs.
  q.SetSql("SELECT :a, ?;");
  EXPECT_FALSE(q.Open());
}

// A statement that runs once a row is prepared once a session; one that failed, or a new
// session, prepares it again, and every row still gets its own values.
TEST_F(SqlConnectionTest, RowStatementsArePreparedOncePerSession) {
  test::ScratchDatabase db(*server_);
  TSqlConnection c;
  test::SetSqlSession(c, *server_, db.Name(), SqlPath::Socket);
  ASSERT_TRUE(c.Connect()) << c.LastError();
  TSqlQuery q(&c);
  q.SetSql("CREATE TABLE t (id INT PRIMARY KEY, s VARBINARY(8)) ENGINE=MyISAM;");
  ASSERT_TRUE(q.ExecSQL()) << q.LastError();
  auto prepares = [&] {
    TSqlQuery status(&c);
    status.SetSql("SHOW SESSION STATUS LIKE 'Com_stmt_prepare';");
    EXPECT_TRUE(status.Open()) << status.LastError();
    return std::stoi(status.Value(0, 1).value_or("-1"));
  };
  auto insert = [&](std::int64_t id, const char* s) {
    q.SetSql("INSERT INTO t VALUES (:id, :s);");
    EXPECT_TRUE(q.SetParam(std::size_t{0}, id));
    EXPECT_TRUE(q.SetParam("S", std::string(s)));
    EXPECT_FALSE(q.SetParam(std::size_t{2}, std::int64_t{0})) << "there is no third";
    return q.ExecSQL();
  };
  // Another statement between the rows, as the recording's row comes between two calls.
  auto other = [&] {
    q.SetSql("UPDATE t SET s = :s WHERE id = :id;");
    EXPECT_TRUE(q.SetParam("s", std::string("u")));
    EXPECT_TRUE(q.SetParam("id", std::int64_t{-1}));
    EXPECT_TRUE(q.ExecSQL()) << q.LastError();
  };
  const int before = prepares();
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(insert(i, std::to_string(i).c_str())) << q.LastError();
    other();
  }
  EXPECT_EQ(prepares() - before, 2) << "one prepare for each of the two texts";
  EXPECT_FALSE(insert(3, "dup")) << "a duplicate key fails";
  ASSERT_TRUE(insert(6, "6")) << q.LastError();
  EXPECT_EQ(prepares() - before, 3) << "the statement that failed is prepared again";
  ASSERT_TRUE(c.Connect()) << c.LastError();
  const int fresh = prepares();
  ASSERT_TRUE(insert(7, "7")) << q.LastError();
  ASSERT_TRUE(insert(8, "8")) << q.LastError();
  EXPECT_EQ(prepares() - fresh, 1) << "a new session prepares once again";
  EXPECT_EQ(server_->Value("SELECT GROUP_CONCAT(id, '=', s ORDER BY id) FROM t", db.Name()),
            "1=1,2=2,3=3,4=4,5=5,6=6,7=7,8=8");
}

}  // namespace
}  // namespace orv
