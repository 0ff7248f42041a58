// SampleTariff FOLDER [PROFILE]: writes a small, plausible billing set-up into a data folder with
// the product's own table writers, so a server run without a real tariff (the simulated run)
// prices its calls. Plan 0 of the billing profile (1 unless given; the K5 instance number the
// calls come from) gets three tables named "Przyklad":
//   Przyklad.PRX  022 "Warszawa" (a local call, tariff 1) and 012 "Kraków" (national, tariff 2);
//                 every other number stays unmatched ("Brak prefiksu", tariff 0, free);
//   Przyklad.TRF  pulses ("Typ 1") at 0,29 zł each, VAT 23 %: a local call one pulse every
//                 3 minutes on working days 8:00-18:00 and every 6 minutes otherwise; a national
//                 call one every minute, and every 2 minutes otherwise; Saturdays, Sundays and
//                 holidays at the night rate throughout;
//   Przyklad.SWX  the fixed-date public holidays of this year and the next.
// The profile record Rozlicz.K5P is written through the safe-config store.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "billing/UBillingTables.h"
#include "core/DateTime.h"
#include "core/UCommandLine.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"

namespace {

using namespace orv;

constexpr char kName[] = "Przyklad";
constexpr float kPulsePrice = 0.29f;
constexpr float kVat = 23.0f;
constexpr std::uint16_t kDayStartMin = 8 * 60;
constexpr std::uint16_t kDayEndMin = 18 * 60;

TPrefiksRec Prefix(const char* prefix, std::uint8_t tariff, const char* direction) {
  TPrefiksRec r;
  std::memset(&r, 0, sizeof r);
  (void)r.Prefiks.Set(prefix);
  r.Taryfa = tariff;
  (void)r.Kierunek.Set(direction);
  return r;
}

// Pulses of dayS seconds on working days from 8:00 to 18:00, of nightS seconds at other times.
void PulseTariff(TTablicaTaryf& t, int tariff, const char* name, float dayS, float nightS) {
  TTaryfa& f = t.Taryfy[tariff];
  f.Algorytm = 0;  // "Typ 1"
  for (int d = 0; d < kDayTypeCount; ++d) {
    const bool working = d <= 4;
    f.Okresy[d][0].PoczatekMin = 0;
    f.Okresy[d][0].OkresZal = nightS;
    if (!working) continue;
    f.Okresy[d][1].PoczatekMin = kDayStartMin;
    f.Okresy[d][1].OkresZal = dayS;
    f.Okresy[d][2].PoczatekMin = kDayEndMin;
    f.Okresy[d][2].OkresZal = nightS;
  }
  t.TablicaJed[tariff] = kPulsePrice;
  t.TablicaVAT[tariff] = kVat;
  (void)t.TaryfaNazwa[tariff].Set(name);
}

constexpr char kUsage[] =
    "Usage: SampleTariff FOLDER [PROFILE]\n"
    "Writes a small sample billing set-up into the data folder FOLDER with the product's table\n"
    "writers: the tables Przyklad.PRX, .TRF and .SWX, named by plan 0 of billing profile PROFILE\n"
    "(0-8, 1 by default) in Rozlicz.K5P. Numbers beginning 022 are local calls, 012 national\n"
    "ones, each charged by pulses of 0,29 zł; every other number is free.\n";

bool WriteTable(const std::string& path, const std::vector<std::uint8_t>& image) {
  if (image.empty() || !WriteFileAtomic(path, image.data(), image.size(), 0644)) {
    std::fprintf(stderr, "SampleTariff: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLineVerdict verdict =
      CheckCommandLine({.program = "SampleTariff", .usage = kUsage, .operands = true}, argc, argv);
  if (verdict.stop) return verdict.status;
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "%s", kUsage);
    return kExitUsage;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  char* end = nullptr;
  const long profile = argc == 3 ? std::strtol(argv[2], &end, 10) : 1;
  if ((argc == 3 && (end == argv[2] || *end != '\0')) || profile < 0 || profile >= kBillingProfileCount) {
    std::fprintf(stderr, "SampleTariff: the profile is 0-%d\n", kBillingProfileCount - 1);
    return kExitUsage;
  }

  PrefixTableFile prx;
  std::memset(&prx.Header, 0, sizeof prx.Header);
  (void)prx.Header.NazwaPliku.Set(kName);
  prx.Entries = {Prefix("022", 1, "Warszawa"), Prefix("012", 2, "Kraków")};

  static TTablicaTaryf trf;  // 113,554 bytes: not on the stack
  InitTariffTable(trf, kName);
  trf.TaryfaHeader.IleTaryfWPliku = 3;
  trf.Jednostka = kPulsePrice;
  trf.Podatek = kVat;
  (void)trf.TaryfaNazwa[0].Set("Bezpłatne");
  PulseTariff(trf, 1, "Lokalne", 180, 360);
  PulseTariff(trf, 2, "Krajowe", 60, 120);

  HolidayTableFile swx;
  std::memset(&swx.Header, 0, sizeof swx.Header);
  (void)swx.Header.NazwaPliku.Set(kName);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const struct {
    int month, day;
    const char* name;
  } fixed[] = {{1, 1, "Nowy Rok"},         {1, 6, "Trzech Króli"},
               {5, 1, "Święto Pracy"},     {5, 3, "Święto Konstytucji"},
               {8, 15, "Wniebowzięcie"},   {11, 1, "Wszystkich Świętych"},
               {11, 11, "Święto Niepodległości"}, {12, 25, "Boże Narodzenie"},
               {12, 26, "Drugi dzień świąt"}};
  for (int year = today.tm_year + 1900; year <= today.tm_year + 1901; ++year)
    for (const auto& h : fixed) {
      TSwietoRec r;
      std::memset(&r, 0, sizeof r);
      r.Data = EncodeDateTime(year, h.month, h.day);
      (void)r.Opis.Set(h.name);
      swx.Entries.push_back(r);
    }

  const auto p = static_cast<std::uint8_t>(profile);
  SetProfilePlanName(p, 0, "Przykładowy");
  SetProfilePrefixTable(p, 0, kName);
  SetProfileTariffTable(p, 0, kName);
  SetProfileHolidayTable(p, 0, kName);
  const bool ok = WriteTable(folder + kName + ".PRX", EncodePrefixTable(prx)) &&
                  WriteTable(folder + kName + ".TRF", EncodeTariffTable(trf)) &&
                  WriteTable(folder + kName + ".SWX", EncodeHolidayTable(swx));
  if (!ok) return 1;
  if (!SaveProfiles(folder + kProfilesFile)) {
    std::fprintf(stderr, "SampleTariff: cannot write %s%s\n", folder.c_str(), kProfilesFile);
    return 1;
  }
  std::printf("SampleTariff: profile %ld, plan 0 prices by %s.PRX, .TRF and .SWX in %s\n",
              profile, kName, folder.c_str());
  return 0;
}
