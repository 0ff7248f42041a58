#include "core/UConvert.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

TEST(Convert, IntToStrPad) {
  struct Case { std::int32_t v; std::uint8_t w; char fill; const char* want; };
  const Case cases[] = {
      {-5, 4, '0', "  -5"}, {5, 4, '0', "0005"}, {12345, 3, '0', "12345"},
      {7, 3, ' ', "  7"},   {0, 0, '0', "0"},    {-2147483647 - 1, 12, '0', " -2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(IntToStrPad(c.v, c.w, c.fill), c.want) << c.v;
}

TEST(Convert, StrFixLenAndRemoveSpaces) {
  EXPECT_EQ(StrFixLen("abcdef", 3, '.'), "abc");
  EXPECT_EQ(StrFixLen("ab", 5, '.'), "ab...");
  EXPECT_EQ(StrFixLen("", 0, '.'), "");
  EXPECT_EQ(RemoveSpaces(" 12 3  4 "), "1234");
}

TEST(Convert, StrToInt64Val) {
  struct Case { const char* text; std::int64_t want; };
  const Case cases[] = {
      {"12ab", 12},
      {"$1F", 31},
      {"", 0},
      {"abc", 0},
      {"  -42", -42},
      {"+7", 7},
      {"0x1f", 31},
      {"X10", 16},
      {"-$10", -16},
      {"$g", 0},
      {"9223372036854775807", 9223372036854775807LL},
      {"92233720368547758079", 9223372036854775807LL},  // stops before the overflowing digit
      {"-9223372036854775808", -9223372036854775807LL - 1},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt64Val(c.text), c.want) << c.text;
}

TEST(Convert, StrictIntegerRefusesWhatIsNotOneNumber) {
  struct Case { const char* text; bool ok; std::int32_t want; };
  const Case cases[] = {
      {"12", true, 12}, {" -3", true, -3}, {"$ff", true, 255}, {"12 ", false, 0},
      {"12a", false, 0}, {"", false, 0},  {"-", false, 0},     {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(TryStrToIntStrict(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.text;
    }
  }
}

TEST(Convert, BooleansAndSignedIntegers) {
  EXPECT_EQ(BoolToStr01(0), "0");
  EXPECT_EQ(BoolToStr01(200), "1");
  EXPECT_TRUE(StrToBool01("1"));
  EXPECT_TRUE(StrToBool01("$10"));
  EXPECT_FALSE(StrToBool01("0"));
  EXPECT_FALSE(StrToBool01("tak"));
  EXPECT_EQ(IntToStrSigned(5), "+5");
  EXPECT_EQ(IntToStrSigned(0), "0");
  EXPECT_EQ(IntToStrSigned(-32768), "-32768");
}

TEST(Convert, CurrToStrSigned) {
  struct Case { std::int64_t money; const char* want; };
  const Case cases[] = {
      {0, "0"},         {125000, "+12,5"},    {-125000, "-12,5"},  {1, "+0,0001"},
      {-1, "-0,0001"},  {10000, "+1"},        {1234567, "+123,4567"},
      {-9223372036854775807LL - 1, "-922337203685477,5808"},
  };
  for (const Case& c : cases) EXPECT_EQ(CurrToStrSigned(c.money), c.want) << c.money;
}

TEST(Convert, StrToCurrDot) {
  struct Case { const char* text; std::int64_t want; };
  const Case cases[] = {
      {"12.5", 125000},     {"12,5", 125000},   {"-0.0001", -1},   {" +3 ", 30000},
      {"abc", 0},           {"", 0},            {"1.2.3", 0},      {"0.00005", 0},
      {"0.00015", 2},       {"0.000051", 1},    {".5", 5000},      {"1e3", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToCurrDot(c.text), c.want) << c.text;
}

TEST(Convert, IntToStrThousands) {
  struct Case { std::uint32_t v; const char* want; };
  const Case cases[] = {{0, "0"}, {999, "999"}, {1000, "1'000"}, {123456, "123'456"},
                        {4294967295u, "4'294'967'295"}};
  for (const Case& c : cases) EXPECT_EQ(IntToStrThousands(c.v), c.want) << c.v;
}

TEST(Convert, FloatToStrGeneral) {
  struct Case { double v; int precision; const char* want; };
  const Case cases[] = {
      {1.5, 5, "1,5"},           {1023, 5, "1023"},       {5000000000.0 / 1073741824.0, 5, "4,6566"},
      {1234567 / 1e6, 5, "1,2346"}, {1, 5, "1"},          {0, 5, "0"},
      {-0.25, 5, "-0,25"},       {99999.4, 5, "99999"},   {99999.5, 5, "1E5"},
      {9.99996, 5, "10"},        {0.00001, 5, "0,00001"}, {0.000001, 5, "1E-6"},
      {1.23456789e20, 5, "1,2346E20"}, {0.1, 15, "0,1"},  {2.0 / 3.0, 3, "0,667"}};
  for (const Case& c : cases) EXPECT_EQ(FloatToStrGeneral(c.v, c.precision), c.want) << c.v;
  EXPECT_EQ(FloatToStrGeneral(std::nan(""), 5), "NAN");
  EXPECT_EQ(FloatToStrGeneral(-INFINITY, 5), "-INF");
}

TEST(Convert, DateAndTimeTexts) {
  const TDateTime t = EncodeDateTime(2024, 3, 7, 9, 5, 4);
  EXPECT_EQ(FormatDateYMD(t), "2024-03-07");
  EXPECT_EQ(DateToStrYMD(t), "2024-03-07");
  EXPECT_EQ(FormatTimeHMS(t), "09:05:04");
  EXPECT_EQ(FormatTimeHMSApos(t), "09:05'04");
  EXPECT_EQ(FormatDateYMonD(t), "2024 marzec 07");
}

TEST(Convert, Durations) {
  struct Case { std::uint32_t tenths; const char* want; };
  const Case cases[] = {{37230, "1:02'03\""}, {0, "0:00'00\""}, {9, "0:00'00\""},
                        {3600000, "100:00'00\""}};
  for (const Case& c : cases) EXPECT_EQ(TenthsToHMS(c.tenths), c.want) << c.tenths;

  struct Mm { std::uint16_t s; const char* text; };
  const Mm mm[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {5999, "99:59"}, {600, "10:00"}};
  for (const Mm& c : mm) {
    EXPECT_EQ(SecondsToMMSS(c.s), c.text);
    EXPECT_EQ(MMSSToSeconds(c.text), c.s) << c.text;
  }
  EXPECT_EQ(MMSSToSeconds("1:00"), 0);
}

TEST(Convert, SecondsBetween16) {
  const TDateTime a = EncodeDateTime(2024, 1, 1, 10, 0, 0);
  struct Case { const char* name; TDateTime b; std::uint16_t want; };
  const Case cases[] = {
      {"equal", a, 0},
      {"later", a + 90 * kOneSecond, 90},
      {"earlier", a - 90 * kOneSecond, 90},
      {"rounds up", a + 1600 * kOneMillisecond, 2},
      {"rounds down", a + 1400 * kOneMillisecond, 1},
      {"20 hours", a + 20.0 / 24, 65535},
      {"just below the cap", a + 65534 * kOneSecond, 65534},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsBetween16(a, c.b), c.want) << c.name;
}

TEST(Convert, ParseDateYMonD) {
  struct Case { const char* text; bool ok; std::uint16_t y, m, d; };
  const Case cases[] = {
      {"2024 marzec 07", true, 2024, 3, 7},
      {"2023 grudzień 31", true, 2023, 12, 31},
      {"2023 październik 1", true, 2023, 10, 1},
      {"2023 Marzec 5", true, 2023, 1, 5},  // names compare case-sensitively: no match is month 1
      {"2023 xyz 5", true, 2023, 1, 5},
      {"2023x maj 5", false, 0, 0, 0},
      {"2023 maj", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t y = 0, m = 0, d = 0;
    EXPECT_EQ(ParseDateYMonD(c.text, y, m, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(y, c.y) << c.text;
      EXPECT_EQ(m, c.m) << c.text;
      EXPECT_EQ(d, c.d) << c.text;
    }
  }
  // What FormatDateYMonD writes reads back.
  for (int month = 1; month <= 12; ++month) {
    std::uint16_t y, m, d;
    ASSERT_TRUE(ParseDateYMonD(FormatDateYMonD(EncodeDateTime(2020, month, 9)), y, m, d));
    EXPECT_EQ(m, month);
  }
}

TEST(Convert, MakeRandomIdIsDistinctWithinOneTick) {
  test::ManualClock clock(EncodeDateTime(2024, 12, 31, 23, 59, 1), 1000);
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string id = MakeRandomId();
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.substr(8), "0C1F173B");
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 100u);
}

TEST(Convert, HexToBytes) {
  struct Case { const char* text; std::uint8_t max; std::vector<std::uint8_t> want; };
  const Case cases[] = {
      {"0A1bFF", 8, {0x0A, 0x1B, 0xFF}},
      {"0A1bFF", 2, {0x0A, 0x1B}},
      {"0A1", 8, {0x0A}},           // an odd last character is not read
      {"G1", 8, {0x00}},            // no valid leading digit
      {"1G", 8, {0x01}},            // its valid leading digit
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(8, 0xEE);
    HexToBytes(c.text, out.data(), c.max);
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]) << c.text;
    EXPECT_EQ(out[c.want.size()], 0xEE) << c.text;
  }
}

TEST(Convert, FuzzyCompare) {
  struct Case { const char* a; const char* b; std::int32_t want; };
  const Case cases[] = {
      {"12345", "12345", -4},          // too short even when equal
      {"123456", "123456", 0},
      {"0123456", "123456", -1},       // one extra character in A
      {"00123456", "123456", -2},
      {"9912x3456", "123456", -3},
      {"abcd123456", "123456", -4},
      {"123456", "0123456", -4},       // an extra character in B is not forgiven
      {"123456789", "123456", 0},      // characters of A after B is used up are not counted
      {"123456", "", -4},
  };
  for (const Case& c : cases) EXPECT_EQ(FuzzyCompare(c.a, c.b), c.want) << c.a << " / " << c.b;
  EXPECT_EQ(PairingMinimum(), 0);
}

TEST(Convert, MacAddresses) {
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xFC, 0x4D, 0x5E};
  EXPECT_EQ(MacToStr(mac), "00-1A-2B-FC-4D-5E");
  std::uint8_t back[6] = {};
  StrToMac(back, "00-1a-2B-FC-4D-5E");
  EXPECT_EQ(0, std::memcmp(back, mac, 6));
  std::uint8_t partial[6] = {9, 9, 9, 9, 9, 9};
  StrToMac(partial, "01-02:03-04");  // stops where the separator is missing
  const std::uint8_t want[6] = {1, 9, 9, 9, 9, 9};
  EXPECT_EQ(0, std::memcmp(partial, want, 6));
}

TEST(Convert, IPv4Texts) {
  const std::uint8_t ip[4] = {192, 168, 1, 20};
  EXPECT_EQ(IPv4ToStr(ip), "192.168.1.20");
  struct Case { const char* text; std::array<std::uint8_t, 4> want; };
  const Case cases[] = {
      {"10.0.0.1", {10, 0, 0, 1}},
      {"192.168.1", {192, 168, 0xEE, 0xEE}},  // no "." after the third part
      {".1.2.3", {0, 1, 2, 3}},
      {"1000.1.2.3", {0xEE, 0xEE, 0xEE, 0xEE}},  // first "." too far
      {"300.1.2.256", {44, 1, 2, 0}},        // low 8 bits
  };
  for (const Case& c : cases) {
    std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    StrToIPv4(out, c.text);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.want[i]) << c.text << " byte " << i;
  }
  EXPECT_EQ(IPv4Unpad("010.001.000.255"), "10.1.0.255");
  EXPECT_EQ(IPv4Unpad("192.168.001.002"), "192.168.1.2");

  struct Dw { const char* text; std::uint32_t want; };
  const Dw dw[] = {
      {"192.168.1.2", 0xC0A80102u}, {"1.2.3", 0x01020003u}, {"5", 5u},
      {"1.x.3.4", 0x01000304u},     {"0.0.2.256", 0x00000300u}, {"", 0u},
  };
  for (const Dw& c : dw) EXPECT_EQ(IPv4StrToDWord(c.text), c.want) << c.text;
  EXPECT_EQ(DWordToIPv4Str(0xC0A80102u), "192.168.1.2");
}

TEST(Convert, IPv6Texts) {
  struct Case { std::array<std::uint8_t, 16> ip; const char* text; };
  const Case cases[] = {
      {{}, ":::::::"},
      {{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1A, 0xAB, 0xCD, 0, 0, 0, 1},
       "FE80::::021A:ABCD::0001"},
      {{0x20, 0x01, 0x0D, 0xB8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFF},
       "2001:0DB8:0001:0002:0003:0004:0005:FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IPv6ToStr(c.ip.data()), c.text);
    std::array<std::uint8_t, 16> back;
    back.fill(0xEE);
    StrToIPv6(back.data(), c.text);
    EXPECT_EQ(back, c.ip) << c.text;
  }
  std::array<std::uint8_t, 16> partial;
  partial.fill(0xEE);
  StrToIPv6(partial.data(), "1:2");  // stops at group 1: no ":" after it
  EXPECT_EQ(partial[1], 1);
  EXPECT_EQ(partial[2], 0xEE);
}

TEST(Convert, PackedPhoneNumbers) {
  struct Case { const char* number; std::string packed; };
  const Case cases[] = {
      {"1*0#5", Bytes({0x1B, 0xAC, 0x50})},
      {"1234", Bytes({0x12, 0x34})},
      {"0", Bytes({0xA0})},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberToBCD(c.number), c.packed) << c.number;
    EXPECT_EQ(BCDToNumber(c.packed), c.number) << c.number;
  }
  EXPECT_EQ(NumberToBCD("12-34"), Bytes({0x12, 0x34}));  // other characters are skipped
  EXPECT_EQ(BCDToNumber(Bytes({0x12, 0x03, 0x45})), "12");  // zero nibble in the middle
  EXPECT_EQ(BCDToNumber(Bytes({0x1D, 0x23})), "1");

  ShortString<3> packed{};
  ShortString<8> number{};
  number.SetRaw("1*0#5");
  ASSERT_TRUE(NumberToBCD(packed, number));
  EXPECT_EQ(std::string(packed.Raw()), Bytes({0x1B, 0xAC, 0x50}));
  ShortString<8> back{};
  ASSERT_TRUE(BCDToNumber(back, packed));
  EXPECT_EQ(back.Raw(), "1*0#5");
  number.SetRaw("1234567");  // four bytes packed: does not fit three
  EXPECT_FALSE(NumberToBCD(packed, number));
  EXPECT_EQ(packed.Length(), 0u);
}

}  // namespace
}  // namespace orv
