// The database path of a finished call, against the tests' private MariaDB server, over its Unix
// socket and over loopback TCP: call rows per second, a call row with a 100 KB recording, and the
// cost of one PrepareDatabase tick: on a ready database with its session open (one ping; goal
// under 0.2 ms), and the full check it makes after a (re)connect or a failed statement (the
// database checked and selected again, which reopens the session, and the ten tables).
//
// Run with the test services (they name the server in ORV_MARIADB_*):
//   bash scripts/services.sh start build/services
//   set -a; . build/services/services.env; set +a
//   build/normal/bench_sql
//   bash scripts/services.sh stop build/services
//
// BM_MysqlslapCallRow is the server's own baseline: mysqlslap inserting rows into the same
// rozmowy table, one literal statement per row on one session, timed as a whole.
// BM_PlainClientCallRow is the client's: the same literal statement per row through the client
// library alone; its CPU column (the client's time per row) is what BM_CallRow's compares with.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "billing/UBlobStream.h"
#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace orv;

orv::TRozRecEx Call(std::uint32_t n) {
  TRozRecEx r = ZeroRozRec();
  r.Profil = 1;
  r.TypRozmowy = 0;
  r.DataRozmowy = EncodeDateTime(2024, 12, 31, 13, 14, 15);
  r.NumerAbonenta.Set("201");
  r.NumerWybrany.Set("0 22 123 45 67");
  r.NazwaLinii.Set("Linia 1");
  r.CzasTrwania = 3725;
  r.NazwaTaryfy.Set("Warszawa");
  r.VAT = 23;
  r.CenaRozmowy = 12345;
  r.RecSize = 100 * 1024;
  r.RecPos = n * r.RecSize;
  r.Grupa[0].Set("Sprzedaz");
  r.TapiId = n;
  return r;
}

// A scratch database with the two tables, and a connection to it.
struct Target {
  std::unique_ptr<test::ScratchDatabase> db;
  TSqlConnection c;
  TSqlQuery q{&c};
  bool Open(benchmark::State& state, test::SqlPath path) {
    const test::SqlServer* server = test::SqlServer::Get();
    if (!server) {
      state.SkipWithError(test::SqlServer::MissingMessage().c_str());
      return false;
    }
    db = std::make_unique<test::ScratchDatabase>(*server);
    test::SetSqlSession(c, *server, db->Name(), path);
    if (!c.Connect()) {
      state.SkipWithError(c.LastError().c_str());
      return false;
    }
    for (SqlTable t : {SqlTable::Rozmowy, SqlTable::Nagrania}) {
      q.SetSql(SqlCreateTableStatement(t));
      if (!q.ExecSQL()) {
        state.SkipWithError(q.LastError().c_str());
        return false;
      }
    }
    return true;
  }
};

void BM_CallRow(benchmark::State& state) {
  Target t;
  if (!t.Open(state, static_cast<test::SqlPath>(state.range(0)))) return;
  std::uint32_t n = 0;
  for (auto _ : state) {
    InsertCallRecord(t.q, Call(++n));
    if (!t.q.ExecSQL()) state.SkipWithError(t.q.LastError().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallRow)->Arg(static_cast<int>(test::SqlPath::Socket))
    ->Arg(static_cast<int>(test::SqlPath::Tcp))->ArgName("tcp")->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_CallRowWith100KBRecording(benchmark::State& state) {
  Target t;
  if (!t.Open(state, static_cast<test::SqlPath>(state.range(0)))) return;
  CreateRecordingBlobStream();
  RecordingBlobStream()->assign(100 * 1024, 0xD5);
  std::uint32_t n = 0;
  for (auto _ : state) {
    const TRozRecEx r = Call(++n);
    InsertCallRecord(t.q, r);
    if (!t.q.ExecSQL() || !InsertRecordingBlob(t.q, r) || !t.q.ExecSQL())
      state.SkipWithError(t.q.LastError().c_str());
  }
  FreeRecordingBlobStream();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 100 * 1024);
}
BENCHMARK(BM_CallRowWith100KBRecording)->Arg(static_cast<int>(test::SqlPath::Socket))
    ->Arg(static_cast<int>(test::SqlPath::Tcp))->ArgName("tcp")->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The literal row both baselines insert.
const char kLiteralCallRow[] =
    "INSERT INTO rozmowy (rozliczenie,profil,dataczasrozmowy,numerabonenta,numerwybrany,"
    "nazwalinii,czastrwania,nazwataryfya,vata,cenaa,idnagr,grupa1,cti_id) VALUES (0,1,"
    "'2024-12-31 13:14:15','201','0221234567','Linia 1','01:02:05','Warszawa',23,1.2345,"
    "'{~07E80C1F000000000001F40000017730~}','Sprzedaz',5)";

void BM_PlainClientCallRow(benchmark::State& state) {
  Target t;
  if (!t.Open(state, static_cast<test::SqlPath>(state.range(0)))) return;
  // A session of the client library's own on the same database.
  MYSQL* h = mysql_init(nullptr);
  const test::SqlServer& server = *test::SqlServer::Get();
  const bool tcp = state.range(0) == static_cast<int>(test::SqlPath::Tcp);
  const unsigned protocol = tcp ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_options(h, MYSQL_OPT_PROTOCOL, &protocol);
  if (!mysql_real_connect(h, tcp ? server.Host().c_str() : nullptr, server.User().c_str(),
                          server.Password().c_str(), t.db->Name().c_str(),
                          tcp ? server.Port() : 0, tcp ? nullptr : server.Socket().c_str(), 0)) {
    state.SkipWithError(mysql_error(h));
    mysql_close(h);
    return;
  }
  const std::size_t length = sizeof kLiteralCallRow - 1;
  for (auto _ : state) {
    if (mysql_real_query(h, kLiteralCallRow, length) != 0) {
      state.SkipWithError(mysql_error(h));
      break;
    }
  }
  mysql_close(h);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainClientCallRow)->Arg(static_cast<int>(test::SqlPath::Socket))
    ->Arg(static_cast<int>(test::SqlPath::Tcp))->ArgName("tcp")->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_MysqlslapCallRow(benchmark::State& state) {
  const test::SqlServer* server = test::SqlServer::Get();
  const char* cnf = std::getenv("ORV_MARIADB_CNF");
  if (!server || !cnf) {
    state.SkipWithError(test::SqlServer::MissingMessage().c_str());
    return;
  }
  constexpr int kRows = 1000;
  test::ScratchDatabase db(*server, false);
  const std::string path = state.range(0) == static_cast<int>(test::SqlPath::Tcp)
                               ? " --protocol=tcp --host=" + server->Host() +
                                     " --port=" + std::to_string(server->Port())
                               : "";
  const std::string insert = kLiteralCallRow;
  const std::string command =
      "mysqlslap --defaults-file=" + test::ShellQuote(cnf) + path +
      " --create-schema=" + db.Name() + " --concurrency=1 --iterations=1 --number-of-queries=" +
      std::to_string(kRows) + " --create=" +
      test::ShellQuote(SqlCreateTableStatement(SqlTable::Rozmowy)) +
      " --query=" + test::ShellQuote(insert) + " > /dev/null";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (test::RunCommand(command) != 0) state.SkipWithError("mysqlslap failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRows);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MysqlslapCallRow)->Arg(static_cast<int>(test::SqlPath::Socket))
    ->Arg(static_cast<int>(test::SqlPath::Tcp))->ArgName("tcp")->UseManualTime()
    ->Iterations(5)->Unit(benchmark::kMicrosecond);

// The tick goes over TCP: the settings name a host and port. With range(0) set, each tick
// follows a failed statement (the session closed, as the call output leaves it), so it makes the
// whole check.
void BM_PrepareDatabaseTick(benchmark::State& state) {
  const test::SqlServer* server = test::SqlServer::Get();
  if (!server) {
    state.SkipWithError(test::SqlServer::MissingMessage().c_str());
    return;
  }
  const bool afterFailure = state.range(0) != 0;
  test::ScratchDatabase db(*server, false);
  CreateSqlObjects(db.Name());
  const std::uint8_t mode = GetAutoExportMode();
  SetAutoExportMode(kExportSqlCalls);
  SetSqlHost(server->Host());
  SetSqlPort(server->Port());
  SetSqlUser(server->User());
  SetSqlPassword(server->Password());
  PrepareDatabase();  // creates everything once
  for (auto _ : state) {
    if (afterFailure) {
      state.PauseTiming();
      SqlConnection()->Disconnect();
      state.ResumeTiming();
    }
    PrepareDatabase();
  }
  if (GetSqlState() != kSqlStateReady) state.SkipWithError("the database did not get ready");
  SetAutoExportMode(mode);
  FreeSqlObjects();
}
BENCHMARK(BM_PrepareDatabaseTick)->Arg(0)->Arg(1)->ArgName("after_failure")->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
