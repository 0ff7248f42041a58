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

}  // namespace
}  // namespace orv
