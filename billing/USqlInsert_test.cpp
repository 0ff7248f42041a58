#include "billing/USqlInsert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "billing/UBlobStream.h"
#include "billing/USqlDatabase.h"
#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"

namespace orv {
namespace {

using test::SqlServer;

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The text-setting switch of packed numbers, restored at the end of a test.
class PackDtmf {
 public:
  explicit PackDtmf(bool on) : saved_(MutableTextSettings().special_pack_dtmf) {
    MutableTextSettings().special_pack_dtmf = on;
  }
  ~PackDtmf() { MutableTextSettings().special_pack_dtmf = saved_; }

 private:
  bool saved_;
};

TEST(SqlConversions, TimesNumbersAndBlanks) {
  const std::pair<std::uint32_t, const char*> times[] = {
      {3725, "01:02:05"}, {0, "00:00:00"}, {59, "00:00:59"}, {65535, "18:12:15"},
      {360000, "100:00:00"}};
  for (const auto& [s, want] : times) EXPECT_EQ(SecondsToSqlTime(s), want) << s;

  const std::pair<double, const char*> numbers[] = {
      {1.2345, "1.2345"},       {0.0009, "0"},          {-5, "0"},
      {-0.0001, "0"},           {0.001, "0.001"},       {0, "0"},
      {1000000, "1000000"},     {1000000.5, "0"},       {-1000001, "0"},
      {100000, "100000"},       {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},  {HUGE_VAL, "0"}};
  for (const auto& [v, want] : numbers) EXPECT_EQ(FloatToSqlText(v), want) << v;
  // A float reads back as the float it was.
  EXPECT_EQ(FloatToSqlText(23.0f), "23");
  EXPECT_EQ(FloatToSqlText(22.1f), "22.1");
  EXPECT_EQ(FloatToSqlText(0.0005f), "0");

  EXPECT_EQ(StripBlanks("0 22 123 45 67"), "0221234567");
  EXPECT_EQ(StripBlanks("  "), "");
  EXPECT_EQ(StripBlanks("a\tb"), "a\tb");  // only the space character
}

TEST(SqlContactLookup, ExtensionsExactLongerNumbersByTheirDigits) {
  struct Case {
    const char* number;
    bool pattern;
    std::string value;
  };
  const Case cases[] = {
      {"123", false, "123"},
      {"12345", false, "12345"},
      {"123456", true, "%123456%"},
      {"0221234567", true, "%221234567%"},
      {"00481234567", true, "%00481234567%"},
      {"+48 (22) 123-45-67", true, "%48221234567%"},
      {"0 22 123", true, "%22123%"},
      {"1'2", false, "1'2"},
      {"Anonymous", false, "Anonymous"},  // no digits: never "%%", which matches everyone
      {"Łódź", false, ToAnsi("Łódź")},
  };
  for (const Case& c : cases) {
    const TSqlStatement s = BuildContactLookupQuery(c.number);
    ASSERT_EQ(s.Params.size(), 1u);
    EXPECT_EQ(std::get<std::string>(s.Params[0].second), c.value) << c.number;
    EXPECT_EQ(s.Sql.find(c.pattern ? " = " : " LIKE "), std::string::npos) << c.number;
    // The number is never part of the text.
    EXPECT_EQ(s.Sql.find(c.number), std::string::npos) << c.number;
    EXPECT_EQ(ParseSqlMarkers(s.Sql).Markers.size(), 10u);
  }
}

// A call with every column set; TapiId tells the rows apart.
TRozRecEx FullRecord(std::uint32_t marker) {
  TRozRecEx r = ZeroRozRec();
  r.RozmRozliczona = 0x28;
  r.Zaznaczenie = 1;
  r.AtrybutRozmowy = 15;
  r.Profil = 8;
  r.TrybLinii = 3;
  r.TypRozmowy = 1;
  r.WlascicielPortu = 2;
  r.NumerNaglowka = 15;
  r.DataRozmowy = EncodeDateTime(2024, 12, 31, 13, 14, 15);
  r.Transfer = 5;  // any non-zero byte is true
  r.NumerAbonenta.Set(" 2 01");
  r.NumerWybrany.Set("0 22 123 45 67");
  r.KodKonta.Set("12 34");
  r.NumerDDI_MSN.Set("7 0");
  r.NazwaLinii.Set("Linia 1");
  r.NumerLinii = 33;
  r.LicznikTTX = 65535;
  r.LicznikDzwonkow = 7;
  r.CzasTrwania = 3725;
  r.Notatka.Set("Zażółć gęślą jaźń");
  r.PlanTaryfikacji = 2;
  r.PlanTaryfikacjiB = 3;
  r.NazwaTaryfy.Set("Łódź komórki");
  r.NumerTaryfy = 63;
  r.NumerTaryfyB = 1;
  r.LicznikImp = 120;
  r.LicznikImpB = 121;
  r.VAT = 23;
  r.VATB = 8;
  r.CenaRozmowy = 12345;
  r.CenaRozmowyB = -100;
  r.IdRozmowcy = 4294967295u;
  r.RecSize = 96048;
  r.RecPos = 0x1F400;
  r.RecPosEx = 0;
  r.Osoba.Set("Józef");
  r.Grupa[0].Set("Sprzedaż-Północ");  // 15 characters for a column of 8
  r.Grupa[1].Set("Zarząd");
  r.TapiId = marker;
  r.TapiCn = 65535;
  r.KodZakonczenia = 5;
  return r;
}

TEST(SqlInsertCall, TheQueryGets45ParametersInColumnOrder) {
  PackDtmf pack(false);
  TSqlQuery q;
  InsertCallRecord(q, FullRecord(1));
  EXPECT_EQ(q.Sql(), kInsertCallSql);
  ASSERT_EQ(q.ParamCount(), 45u);
  const TSqlMarkers m = ParseSqlMarkers(q.Sql());
  for (std::size_t i = 0; i < m.Names.size(); ++i) {
    char want[16];
    std::snprintf(want, sizeof want, "Par%02X", static_cast<unsigned>(i));
    EXPECT_EQ(m.Names[i], want);
  }
  const auto text = [&](const char* name) { return std::get<std::string>(*q.Param(name)); };
  EXPECT_EQ(text("Par0B"), "0221234567");
  EXPECT_EQ(text("Par12"), "01:02:05");
  EXPECT_EQ(text("Par1D"), "1.2345");
  EXPECT_EQ(text("Par1E"), "0");
  EXPECT_EQ(text("Par20"), "{~07E80C1F000000000001F40000017730~}");
  EXPECT_EQ(text("Par22"), ToAnsi("Sprzedaż-Północ").substr(0, 8));
  EXPECT_EQ(std::get<std::int64_t>(*q.Param("Par09")), 1);
  EXPECT_EQ(std::get<std::int64_t>(*q.Param("Par1F")), 4294967295);
  EXPECT_EQ(std::get<TSqlDateTime>(*q.Param("Par08")).Value, EncodeDateTime(2024, 12, 31, 13, 14, 15));
}

TEST(SqlInsertRecording, NoAudioNoStreamOrAnEmptyOneLeavesTheQueryAlone) {
  TSqlQuery q;
  q.SetSql("SELECT 1");
  TRozRecEx r = FullRecord(1);
  FreeRecordingBlobStream();
  EXPECT_FALSE(InsertRecordingBlob(q, r));  // no stream at all
  CreateRecordingBlobStream();
  EXPECT_FALSE(InsertRecordingBlob(q, r));  // an empty one
  RecordingBlobStream()->assign(100, 0x55);
  for (std::uint32_t size : {0u, kRecSizeDeleted}) {
    r.RecSize = size;
    EXPECT_FALSE(InsertRecordingBlob(q, r)) << size;
  }
  EXPECT_EQ(q.Sql(), "SELECT 1");
  r.RecSize = 100;
  EXPECT_TRUE(InsertRecordingBlob(q, r));
  EXPECT_EQ(q.Sql(), kInsertRecordingSql);
  EXPECT_EQ(std::get<TSqlBlob>(*q.Param("Par1")).Bytes, *RecordingBlobStream());
  FreeRecordingBlobStream();
}

// A scratch database with the tables rozmowy, nagrania and kontakty, and a connection to it.
class SqlInsertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = SqlServer::Get();
    if (!server_) GTEST_SKIP() << SqlServer::MissingMessage();
    db_ = std::make_unique<test::ScratchDatabase>(*server_);
    test::SetSqlSession(c_, *server_, db_->Name());
    ASSERT_TRUE(c_.Connect()) << c_.LastError();
    for (SqlTable t : {SqlTable::Rozmowy, SqlTable::Nagrania, SqlTable::Kontakty}) {
      q_.SetSql(SqlCreateTableStatement(t));
      ASSERT_TRUE(q_.ExecSQL()) << q_.LastError();
    }
    CreateRecordingBlobStream();
  }
  void TearDown() override { FreeRecordingBlobStream(); }

  // sql_mode of the session the product inserts on.
  void SessionMode(const std::string& mode) {
    q_.SetSql(mode == "default" ? "SET SESSION sql_mode = DEFAULT" : "SET SESSION sql_mode = '" + mode + "'");
    ASSERT_TRUE(q_.ExecSQL()) << q_.LastError();
  }
  void Insert(const TRozRecEx& r) {
    InsertCallRecord(q_, r);
    ASSERT_TRUE(q_.ExecSQL()) << q_.LastError();
  }
  std::string Read(const std::string& sql) const { return server_->Value(sql, db_->Name()); }

  const SqlServer* server_ = nullptr;
  std::unique_ptr<test::ScratchDatabase> db_;
  TSqlConnection c_;
  TSqlQuery q_{&c_};
};

TEST_F(SqlInsertTest, CallRowsReadBackUnderStrictAndEmptySqlMode) {
  // Each case changes the full record and reads one expression back through the client.
  struct Case {
    const char* name;
    void (*change)(TRozRecEx&);
    const char* expr;
    std::string want;
  };
  const std::string allColumns =
      "CONCAT_WS('|', rozliczenie+0, zaznaczenie+0, atrybut+0, profil+0, tryblinii+0, "
      "typrozmowy+0, wlascicielportu+0, numernaglowka+0, dataczasrozmowy, transfer+0, "
      "numerabonenta, numerwybrany, kodkonta, numerddi, nazwalinii, numerlinii+0, licznikttx+0, "
      "licznikdzwonkow+0, czastrwania, HEX(notatka), plantaryfa+0, plantaryfb+0, "
      "HEX(nazwataryfya), numertaryfya+0, numertaryfyb+0, licznikimpa+0, licznikimpb+0, vata+0, "
      "vatb+0, cenaa+0, cenab+0, idrozmowcy+0, idnagr, HEX(osoba), HEX(grupa1), HEX(grupa2), "
      "grupa3, grupa4, grupa5, grupa6, grupa7, grupa8, cti_cn+0, kodz+0)";
  const std::string fullRow =
      "40|1|15|8|3|1|2|15|2024-12-31 13:14:15|1|201|0221234567|1234|70|Linia 1|33|65535|7|"
      "01:02:05|" + Hex(ToAnsi("Zażółć gęślą jaźń")) + "|2|3|" + Hex(ToAnsi("Łódź komórki")) +
      "|63|1|120|121|23|8|1.2345|0|4294967295|{~07E80C1F000000000001F40000017730~}|" +
      Hex(ToAnsi("Józef")) + "|" + Hex(ToAnsi("Sprzedaż-Północ").substr(0, 8)) + "|" +
      Hex(ToAnsi("Zarząd")) + "|||||||65535|5";
  const Case cases[] = {
      {"every column", [](TRozRecEx&) {}, allColumns.c_str(), fullRow},
      {"no duration", [](TRozRecEx& r) { r.CzasTrwania = 0; }, "czastrwania", "00:00:00"},
      {"a negative cost", [](TRozRecEx& r) { r.CenaRozmowy = -12345; }, "cenaa+0", "0"},
      {"a cost below 0.001", [](TRozRecEx& r) { r.CenaRozmowy = 9; }, "cenaa+0", "0"},
      {"a cost of 0.001", [](TRozRecEx& r) { r.CenaRozmowy = 10; }, "cenaa+0", "0.001"},
      {"a cost above a million", [](TRozRecEx& r) { r.CenaRozmowy = 10000000001; }, "cenaa+0", "0"},
      {"a fractional VAT", [](TRozRecEx& r) { r.VAT = 22.1f; }, "ROUND(vata, 1)", "22.1"},
      {"a dialled number as long as the column",
       [](TRozRecEx& r) { r.NumerWybrany.Set("1234567890123456789012345678901"); }, "numerwybrany",
       "1234567890123456789012345678901"},
      {"eight group names of 16 characters",
       [](TRozRecEx& r) { for (auto& g : r.Grupa) g.Set("ABCDEFGHIJKLMNOP"); },
       "CONCAT(grupa1, grupa8)", "ABCDEFGHABCDEFGH"},
      {"a note of 32 characters",
       [](TRozRecEx& r) { r.Notatka.Set(std::string(32, 'n')); }, "LENGTH(notatka)", "32"},
      {"a date outside the calendar is null", [](TRozRecEx& r) { r.DataRozmowy = 4e6; },
       "dataczasrozmowy IS NULL", "1"},
  };
  for (const char* mode : {"default", ""}) {
    SCOPED_TRACE(std::string("sql_mode ") + mode);
    SessionMode(mode);
    if (std::string(mode) == "default") {
      ASSERT_NE(Read("SELECT @@GLOBAL.sql_mode").find("STRICT_TRANS_TABLES"), std::string::npos);
    }
    ASSERT_TRUE(server_->Run("DELETE FROM rozmowy;", db_->Name()));
    std::uint32_t marker = 0;
    for (const Case& c : cases) {
      TRozRecEx r = FullRecord(++marker);
      c.change(r);
      Insert(r);
    }
    marker = 0;
    for (const Case& c : cases) {
      EXPECT_EQ(Read(std::string("SELECT ") + c.expr + " FROM rozmowy WHERE cti_id = " +
                     std::to_string(++marker)),
                c.want)
          << c.name;
    }
  }
}

TEST_F(SqlInsertTest, PackedNumbersAreUnpackedFirst) {
  PackDtmf pack(true);
  TRozRecEx r = FullRecord(7);
  r.NumerWybrany.SetRaw(NumberToBCD("0221234567"));
  ASSERT_NE(r.NumerWybrany.Raw(), "0221234567");
  Insert(r);
  EXPECT_EQ(Read("SELECT numerwybrany FROM rozmowy WHERE cti_id = 7"), "0221234567");
}

TEST_F(SqlInsertTest, ARecordingRoundTripsAndJoinsItsCall) {
  // A WAV image of 100 KB with every byte value.
  std::vector<std::uint8_t>& audio = *RecordingBlobStream();
  audio.resize(100 * 1024);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  const std::string want = Hex(std::string_view(reinterpret_cast<const char*>(audio.data()), audio.size()));

  TRozRecEx r = FullRecord(9);
  Insert(r);
  ASSERT_TRUE(InsertRecordingBlob(q_, r));
  ASSERT_TRUE(q_.ExecSQL()) << q_.LastError();
  EXPECT_EQ(Read("SELECT HEX(n.nagranie) FROM rozmowy r JOIN nagrania n ON n.idnagr = r.idnagr "
                 "WHERE r.cti_id = 9"),
            want);
  EXPECT_EQ(Read("SELECT idnagr FROM nagrania"), "{~07E80C1F000000000001F40000017730~}");

  // No audio, deleted audio, an empty stream: no further recording row.
  for (std::uint32_t size : {0u, kRecSizeDeleted}) {
    r.RecSize = size;
    EXPECT_FALSE(InsertRecordingBlob(q_, r));
  }
  r.RecSize = 96048;
  audio.clear();
  EXPECT_FALSE(InsertRecordingBlob(q_, r));
  EXPECT_EQ(Read("SELECT COUNT(*) FROM nagrania"), "1");
}

TEST_F(SqlInsertTest, LookupFindsOnlyWhatItShouldInEveryQuotingMode) {
  ASSERT_TRUE(server_->Run(
      "INSERT INTO kontakty (id, telk1, telf1, telf2, fax2, telf3, telf4) VALUES "
      "(1, '123', NULL, NULL, NULL, NULL, NULL),"
      "(2, NULL, '12345', NULL, NULL, NULL, NULL),"
      "(3, NULL, NULL, '+48221234567', NULL, NULL, NULL),"
      "(4, NULL, NULL, NULL, '00481234567', NULL, NULL),"
      "(5, NULL, NULL, NULL, NULL, '1''2', NULL),"
      "(6, NULL, NULL, NULL, NULL, NULL, '1\\\\2');",
      db_->Name()));
  struct Case {
    const char* number;
    std::set<std::string> ids;
  };
  const Case cases[] = {
      {"123", {"1"}},
      {"12345", {"2"}},
      {"0221234567", {"3"}},
      {"00481234567", {"4"}},
      {"+48 (22) 123-45-67", {"3"}},
      {"1'2", {"5"}},
      {"1\\2", {"6"}},
      {"'", {}},
      {"\\", {}},
      {"1' OR '1'='1", {}},
      {"' OR 1=1 #", {}},
      {"Anonymous", {}},
  };
  for (const char* mode : {"default", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES"}) {
    SCOPED_TRACE(mode);
    SessionMode(mode);
    for (const Case& c : cases) {
      ASSERT_TRUE(q_.SetStatement(BuildContactLookupQuery(c.number)));
      ASSERT_TRUE(q_.Open()) << q_.LastError();
      std::set<std::string> ids;
      for (std::size_t i = 0; i < q_.RecordCount(); ++i) ids.insert(*q_.Value(i, 0));
      EXPECT_EQ(ids, c.ids) << c.number;
    }
  }
}

}  // namespace
}  // namespace orv
