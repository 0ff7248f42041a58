#include "billing/USqlInsert.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "billing/UBlobStream.h"
#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UTextSetting.h"

namespace orv {

const char kInsertCallSql[] =
    "INSERT INTO rozmowy (rozliczenie,zaznaczenie,atrybut,profil,tryblinii,typrozmowy,"
    "wlascicielportu,numernaglowka,dataczasrozmowy,transfer,numerabonenta,numerwybrany,kodkonta,"
    "numerddi,nazwalinii,numerlinii,licznikttx,licznikdzwonkow,czastrwania,notatka,plantaryfa,"
    "plantaryfb,nazwataryfya,numertaryfya,numertaryfyb,licznikimpa,licznikimpb,vata,vatb,cenaa,"
    "cenab,idrozmowcy,idnagr,osoba,grupa1,grupa2,grupa3,grupa4,grupa5,grupa6,grupa7,grupa8,"
    "cti_id,cti_cn,kodz) VALUES (:Par00,:Par01,:Par02,:Par03,:Par04,:Par05,:Par06,:Par07,:Par08,"
    ":Par09,:Par0A,:Par0B,:Par0C,:Par0D,:Par0E,:Par0F,:Par10,:Par11,:Par12,:Par13,:Par14,:Par15,"
    ":Par16,:Par17,:Par18,:Par19,:Par1A,:Par1B,:Par1C,:Par1D,:Par1E,:Par1F,:Par20,:Par21,:Par22,"
    ":Par23,:Par24,:Par25,:Par26,:Par27,:Par28,:Par29,:Par2A,:Par2B,:Par2C);";

namespace {

// Widths of the text columns, in bytes (the columns are VARBINARY).
constexpr std::size_t kWidthNumber = 16;
constexpr std::size_t kWidthDialled = 32;
constexpr std::size_t kWidthNote = 32;
constexpr std::size_t kWidthKey = 36;
constexpr std::size_t kWidthGroup = 8;

// The limits of the number columns' values.
constexpr double kSqlNumberLimit = 1000000.0;
constexpr double kSqlNumberSmallest = 0.001;

// A number of up to this many characters is an extension and is looked up exactly.
constexpr std::size_t kExtensionLength = 5;

// The columns compared by the contact lookup.
constexpr const char* kLookupColumns[] = {"telf1", "telf2", "telf3", "telf4", "telk1",
                                          "telk2", "telk3", "telk4", "fax1",  "fax2"};

std::string Cut(std::string_view bytes, std::size_t width) {
  return std::string(bytes.substr(0, width));
}

template <typename T>
std::string ShortestFixed(T value) {
  if (!std::isfinite(static_cast<double>(value))) return "0";
  const double v = static_cast<double>(value);
  if (v > kSqlNumberLimit || v < -kSqlNumberLimit || v < kSqlNumberSmallest) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string StripBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string SecondsToSqlTime(std::uint32_t seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60,
                seconds % 60);
  return buf;
}

std::string FloatToSqlText(double value) { return ShortestFixed(value); }
std::string FloatToSqlText(float value) { return ShortestFixed(value); }

void InsertCallRecord(TSqlQuery& query, const TRozRecEx& r) {
  query.SetSql(kInsertCallSql);
  // The text names its parameters Par00 to Par2C once each, in order: the n-th is index n.
  std::size_t n = 0;
  auto integer = [&](std::int64_t v) { (void)query.SetParam(n++, v); };
  auto text = [&](std::string_view bytes, std::size_t width) {
    (void)query.SetParam(n++, Cut(bytes, width));
  };
  auto number = [&](std::string s) { (void)query.SetParam(n++, std::move(s)); };

  const std::string dialled =
      SpecialPackDtmf() ? BCDToNumber(r.NumerWybrany.Raw()) : std::string(r.NumerWybrany.Raw());
  const float vat = r.VAT;
  const float vatB = r.VATB;
  const std::int64_t cost = r.CenaRozmowy;
  const std::int64_t costB = r.CenaRozmowyB;

  integer(r.RozmRozliczona);
  integer(r.Zaznaczenie);
  integer(r.AtrybutRozmowy);
  integer(r.Profil);
  integer(r.TrybLinii);
  integer(r.TypRozmowy);
  integer(r.WlascicielPortu);
  integer(r.NumerNaglowka);
  (void)query.SetParam(n++, TSqlDateTime{r.DataRozmowy});
  integer(r.Transfer != 0 ? 1 : 0);
  text(StripBlanks(r.NumerAbonenta.Raw()), kWidthNumber);
  text(StripBlanks(dialled), kWidthDialled);
  text(StripBlanks(r.KodKonta.Raw()), kWidthNumber);
  text(StripBlanks(r.NumerDDI_MSN.Raw()), kWidthNumber);
  text(r.NazwaLinii.Raw(), kWidthNumber);
  integer(r.NumerLinii);
  integer(r.LicznikTTX);
  integer(r.LicznikDzwonkow);
  number(SecondsToSqlTime(r.CzasTrwania));
  text(r.Notatka.Raw(), kWidthNote);
  integer(r.PlanTaryfikacji);
  integer(r.PlanTaryfikacjiB);
  text(r.NazwaTaryfy.Raw(), kWidthNumber);
  integer(r.NumerTaryfy);
  integer(r.NumerTaryfyB);
  integer(r.LicznikImp);
  integer(r.LicznikImpB);
  number(FloatToSqlText(vat));
  number(FloatToSqlText(vatB));
  number(FloatToSqlText(static_cast<double>(cost) / 10000.0));
  number(FloatToSqlText(static_cast<double>(costB) / 10000.0));
  integer(r.IdRozmowcy);
  text(RecordingKey(r), kWidthKey);
  text(r.Osoba.Raw(), kWidthNumber);
  for (const auto& g : r.Grupa) text(g.Raw(), kWidthGroup);
  integer(r.TapiId);
  integer(r.TapiCn);
  integer(r.KodZakonczenia);
}

bool InsertRecordingBlob(TSqlQuery& query, const TRozRecEx& r) {
  const std::uint32_t size = r.RecSize;
  const std::vector<std::uint8_t>* stream = RecordingBlobStream();
  if (size == 0 || size == kRecSizeDeleted || !stream || stream->empty()) return false;
  query.SetSql(kInsertRecordingSql);
  (void)query.SetParam(std::size_t{0}, Cut(RecordingKey(r), kWidthKey));
  (void)query.SetParam(std::size_t{1}, TSqlBlob{*stream});
  return true;
}

TSqlStatement BuildContactLookupQuery(std::string_view number) {
  const std::string ansi = ToAnsi(number);
  std::string value = ansi;
  bool pattern = false;
  if (ansi.size() > kExtensionLength) {
    std::string_view rest = ansi;
    if (rest.size() >= 2 && rest[0] == '0' && rest[1] != '0') rest.remove_prefix(1);
    std::string digits;
    for (char c : rest)
      if (c >= '0' && c <= '9') digits += c;
    // A number without digits (a withheld caller's "Anonymous") would give "%%", which matches
    // every contact: it is compared exactly instead.
    if (!digits.empty()) {
      value = "%" + digits + "%";
      pattern = true;
    }
  }
  TSqlStatement s;
  s.Sql = "SELECT id FROM kontakty WHERE ";
  bool first = true;
  for (const char* column : kLookupColumns) {
    if (!first) s.Sql += " OR ";
    first = false;
    s.Sql += column;
    s.Sql += pattern ? " LIKE :Numer" : " = :Numer";
  }
  s.Sql += ";";
  s.Params.emplace_back("Numer", std::move(value));
  return s;
}

}  // namespace orv
