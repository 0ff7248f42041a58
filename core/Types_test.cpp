// The shared core types: short strings, Windows-1250 text, date-times, folder names.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/ShortString.h"

namespace orv {
namespace {

TEST(ShortString, SetterKeepsBytesPastTheLength) {
  ShortString<16> s;
  std::memset(&s, 0xAA, sizeof s);
  EXPECT_TRUE(s.Set("abc"));
  EXPECT_EQ(s.len, 3);
  EXPECT_EQ(s.Get(), "abc");
  for (std::size_t i = 3; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char>(s.data[i]), 0xAA) << i;
}

TEST(ShortString, CutsAtCapacityAndClampsADamagedLength) {
  ShortString<16> s{};
  EXPECT_FALSE(s.Set("12345678901234567890"));
  EXPECT_EQ(s.Get(), "1234567890123456");
  s.len = 200;  // a damaged file
  EXPECT_EQ(s.Length(), 16u);
  EXPECT_EQ(s.Raw().size(), 16u);
}

TEST(ShortString, PolishTextIsStoredOneBytePerCharacter) {
  ShortString<16> s{};
  EXPECT_TRUE(s.Set("Zażółć gęślą"));
  EXPECT_EQ(s.len, 12);
  EXPECT_EQ(s.Get(), "Zażółć gęślą");
  // A character outside the code page is stored in its ANSI form, '?'.
  EXPECT_TRUE(s.Set("a€b✓"));
  EXPECT_EQ(s.Raw(), std::string("a\x80" "b?"));
  EXPECT_EQ(s.Get(), "a€b?");
}

// Our table against the system's iconv for every byte of the code page.
TEST(Ansi, AgreesWithIconvOnEveryByte) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<std::size_t>(-1)) {
      EXPECT_EQ(FromAnsi(std::string(1, in[0])), "\xEF\xBF\xBD") << b;  // undefined byte
      continue;
    }
    const std::string utf8(out, pout);
    EXPECT_EQ(FromAnsi(std::string(1, in[0])), utf8) << b;
    EXPECT_EQ(ToAnsi(utf8), std::string(1, in[0])) << b;
  }
  iconv_close(cd);
}

TEST(Ansi, InvalidUtf8BecomesQuestionMarks) {
  EXPECT_EQ(ToAnsi("a\xC3"), "a?");
  EXPECT_EQ(ToAnsi("\xFF" "b"), "?b");
  EXPECT_EQ(ToAnsi("\xE2\x82"), "?");
}

TEST(DateTime, KnownDays) {
  struct Case {
    int y, m, d, hh, mm, ss;
    double value;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {1970, 1, 1, 0, 0, 0, 25569.0},
      {2000, 2, 29, 12, 0, 0, 36585.5},
      {2020, 12, 31, 23, 59, 59, 44196.0 + 86399.0 / 86400.0},
  };
  for (const auto& c : cases) {
    const TDateTime t = EncodeDateTime(c.y, c.m, c.d, c.hh, c.mm, c.ss);
    EXPECT_NEAR(t, c.value, 1e-9) << c.y << "-" << c.m << "-" << c.d;
    const DateParts p = DecodeDateTime(t);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
    EXPECT_EQ(p.hour, c.hh);
    EXPECT_EQ(p.minute, c.mm);
    EXPECT_EQ(p.second, c.ss);
  }
  TDateTime out;
  EXPECT_FALSE(EncodeDateTime(DateParts{2021, 2, 29}, out));
  EXPECT_EQ(FormatShortDate(EncodeDateTime(2021, 3, 4, 5, 6, 7)), "2021-03-04");
  EXPECT_EQ(FormatLongTime(EncodeDateTime(2021, 3, 4, 5, 6, 7)), "05:06:07");
}

// Near midnight a fraction that rounds up to a whole day carries into the next day (also before
// the epoch, where the fraction counts away from zero); the last millisecond stays in its day.
TEST(DateTime, RoundingNearMidnightCarriesIntoTheNextDay) {
  struct Case {
    const char* name;
    TDateTime t;
    int y, m, d, hh, mm, ss, ms;
  } cases[] = {
      {"last millisecond", 45000 + 86399999 / 86400000.0, 2023, 3, 15, 23, 59, 59, 999},
      {"0.6 ms before midnight", 45000 + 86399999.4 / 86400000.0, 2023, 3, 15, 23, 59, 59, 999},
      {"0.4 ms before midnight", 45000 + 86399999.6 / 86400000.0, 2023, 3, 16, 0, 0, 0, 0},
      {"end of February of a leap year", 36585 + 86399999.7 / 86400000.0, 2000, 3, 1, 0, 0, 0, 0},
      {"end of a year", 44196 + 86399999.8 / 86400000.0, 2021, 1, 1, 0, 0, 0, 0},
      {"before the epoch, 0.4 ms before its midnight", -1 - 86399999.6 / 86400000.0, 1899, 12, 28,
       0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const DateParts p = DecodeDateTime(c.t);
    EXPECT_EQ(p.year, c.y) << c.name;
    EXPECT_EQ(p.month, c.m) << c.name;
    EXPECT_EQ(p.day, c.d) << c.name;
    EXPECT_EQ(p.hour, c.hh) << c.name;
    EXPECT_EQ(p.minute, c.mm) << c.name;
    EXPECT_EQ(p.second, c.ss) << c.name;
    EXPECT_EQ(p.millisecond, c.ms) << c.name;
  }
  EXPECT_EQ(FormatShortDate(45000 + 86399999.6 / 86400000.0), "2023-03-16");
  EXPECT_EQ(FormatLongTime(45000 + 86399999.6 / 86400000.0), "00:00:00");
}

// Before 30 December 1899 the whole part counts days back and the fraction is the time of day,
// counted away from zero: -1.25 is 29 December 1899 at 06:00.
TEST(DateTime, DaysBefore1899) {
  struct Case {
    int y, m, d, hh, mm, ss;
    double value;
  } cases[] = {
      {1899, 12, 30, 6, 0, 0, 0.25},  // the epoch's own day: the fraction is positive
      {1899, 12, 29, 0, 0, 0, -1.0},
      {1899, 12, 29, 6, 0, 0, -1.25},
      {1899, 12, 29, 18, 0, 0, -1.75},
      {1899, 1, 1, 12, 0, 0, -363.5},
      {1800, 1, 1, 0, 0, 0, -36522.0},
      {1600, 3, 1, 0, 0, 0, -109511.0},
      {1, 1, 1, 0, 0, 0, -693593.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDateTime(c.y, c.m, c.d, c.hh, c.mm, c.ss), c.value) << c.y << "-" << c.m << "-" << c.d;
    const DateParts p = DecodeDateTime(c.value);
    EXPECT_EQ(p.year, c.y) << c.value;
    EXPECT_EQ(p.month, c.m) << c.value;
    EXPECT_EQ(p.day, c.d) << c.value;
    EXPECT_EQ(p.hour, c.hh) << c.value;
    EXPECT_EQ(p.minute, c.mm) << c.value;
    EXPECT_EQ(p.second, c.ss) << c.value;
  }
  EXPECT_EQ(FormatShortDate(-1.25), "1899-12-29");
  EXPECT_EQ(FormatLongTime(-1.25), "06:00:00");
}

TEST(DateTime, UnixLocalRoundTrip) {
  const std::time_t t = 1700000000;
  EXPECT_EQ(ToUnixLocal(FromUnixLocal(t)), t);
}

TEST(Paths, TrailingSlashAndNames) {
  EXPECT_EQ(IncludeTrailingSlash("/a/b"), "/a/b/");
  EXPECT_EQ(IncludeTrailingSlash("/a/b/"), "/a/b/");
  EXPECT_EQ(IncludeTrailingSlash(""), "");
  EXPECT_TRUE(SameNameNoCase("Nagrywanie.K5P", "NAGRYWANIE.k5p"));
  EXPECT_FALSE(SameNameNoCase("Net.K5P", "NetUsers.K5P"));
  EXPECT_TRUE(LessNoCase("_a2020", "_A2021"));
}

TEST(Paths, FinalSystemPathTakesOffOnlyTheRoot) {
  struct Case {
    const char* root;
    const char* path;
    const char* final;
  };
  const Case cases[] = {
      {"", "/opt/QD/Parvo/", "/opt/QD/Parvo/"},
      {"/img", "/img/opt/QD/Parvo/", "/opt/QD/Parvo/"},
      {"/img/", "/img/opt/QD/Parvo", "/opt/QD/Parvo"},
      {"/img", "/img", "/"},
      {"/img", "/img/", "/"},
      {"/img", "/image/opt", "/image/opt"},  // a folder that only begins like the root
      {"/img", "/srv/nagrania/", "/srv/nagrania/"},  // outside the root
      {"/img", "nagrania", "nagrania"},
  };
  for (const Case& c : cases) EXPECT_EQ(FinalSystemPath(c.root, c.path), c.final) << c.root << " " << c.path;
}

}  // namespace
}  // namespace orv
