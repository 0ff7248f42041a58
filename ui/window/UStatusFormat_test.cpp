// The status refresh's formats and colours as pure functions.
#include "ui/window/UStatusFormat.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"

namespace orv {
namespace {

TEST(StatusFormat, CountersAndTimes) {
  const struct {
    std::uint64_t bytes;
    const char* want;
  } bytes[] = {{0, "0B"},          {1023, "1023B"},          {1024, "1kB"},   {1536, "1,5kB"},
               {1048575, "1024kB"}, {1048576, "1MB"},       {1073741824, "1GB"},
               {5000000000ull, "4,6566GB"}};
  for (const auto& c : bytes) EXPECT_EQ(ByteCounterText(c.bytes), c.want) << c.bytes;
  const struct {
    std::uint32_t n;
    const char* want;
  } commands[] = {{999, "999"}, {1000, "1k"}, {1234567, "1,2346M"}, {999999, "1000k"} /* 999,999 rounded to five digits */,
                  {4294967295u, "4,295G"}};
  for (const auto& c : commands) EXPECT_EQ(CommandCounterText(c.n), c.want) << c.n;
  const struct {
    std::uint32_t samples;
    const char* want;
  } times[] = {{28800000, "01:00'00\""}, {800000, "00:01'40\""}, {7999, "00:00'00\""},
               {4294967295u, "149:07'50\""}};
  for (const auto& c : times) EXPECT_EQ(SampleTimeText(c.samples), c.want) << c.samples;
  EXPECT_EQ(ModuleListText({1, 0, 3, 0, 0, 0, 0, 4294967295u}), "1,0,3,0,0,0,0,4294967295");
}

TEST(StatusFormat, DriveAndModuleColours) {
  const struct {
    std::uint8_t percent;
    StatusColour want;
  } drives[] = {{0, StatusColour::Blue},     {75, StatusColour::Blue},   {76, StatusColour::Fuchsia},
                {90, StatusColour::Fuchsia}, {91, StatusColour::Red},    {100, StatusColour::Red}};
  for (const auto& c : drives) EXPECT_EQ(DriveColour(c.percent), c.want) << int(c.percent);
  for (int s : {1, 4, 255}) EXPECT_EQ(ModuleStateColour(static_cast<std::uint8_t>(s)), StatusColour::Blue);
  for (int s : {0, 2, 3, 5, 254}) EXPECT_EQ(ModuleStateColour(static_cast<std::uint8_t>(s)), StatusColour::Red);
}

TEST(StatusFormat, LineStates) {
  const struct {
    std::uint8_t v;
    const char* want;
  } p7[] = {{0x80, "Dzwonienie"},    {0x81, "Dzwonienie"},    {0x91, "Temporyzacja"},
            {0x01, "Temporyzacja"},  {0x90, "Biegunowość A"}, {0x10, "Biegunowość A"},
            {0x20, "Biegunowość B"}, {0x50, "Zmiana Pol.A"},  {0x60, "Zmiana Pol.B"},
            {0x00, "Brak prądu"},    {0x30, "Brak prądu"},    {0xF0, "Brak prądu"}};
  for (const auto& c : p7) EXPECT_EQ(P7LineStateText(c.v), c.want) << int(c.v);
  const char* k5[] = {"Brak prądu", "Biegunowość A", "Biegunowość B", "Dzwonienie",
                      "Brak prądu", "Zmiana Pol.A",  "Zmiana Pol.B",  "Brak prądu"};
  for (int v = 0; v < 8; ++v) EXPECT_EQ(K5LineStateText(static_cast<std::uint8_t>(v)), k5[v]) << v;

  std::string t = "przed";
  const struct {
    bool enabled;
    std::int32_t state;
    bool has;
    const char* want;
  } k5link[] = {{false, 0, true, "Zatrzymany"},  {true, 0, true, "Dane"},
                {true, -1, true, "Oczekiwanie"}, {true, -3, true, "Błąd komunikacji"},
                {true, -4, true, "Zatrzymany"},  {true, -5, true, "Inicjowanie"},
                {true, -13, true, "Brak TAPI/CTI"}, {true, -2, false, ""}, {true, 7, false, ""}};
  for (const auto& c : k5link) {
    t = "przed";
    EXPECT_EQ(K5LinkText(c.enabled, c.state, t), c.has) << c.state;
    EXPECT_EQ(t, c.has ? c.want : "przed") << c.state;  // no text: the label keeps its own
  }
  const struct {
    std::uint8_t s;
    const char* want;
  } sql[] = {{0, "Rozłączony"}, {1, "Łączenie"}, {2, "Połączony"}, {200, "Błąd bazy danych"},
             {255, "Błąd połączenia"}};
  for (const auto& c : sql) {
    ASSERT_TRUE(SqlStateText(c.s, t));
    EXPECT_EQ(t, c.want);
  }
  EXPECT_FALSE(SqlStateText(3, t));
  EXPECT_EQ(ScriptStateText(true, true, 12), "R E 012 ");
  EXPECT_EQ(ScriptStateText(true, false, 1234), "R _ 1234 ");
  EXPECT_EQ(ScriptStateText(false, true, 77), "_ E 000 ");
}

TEST(StatusFormat, ModuleSyncAndItsHint) {
  std::array<ModuleSync, 8> m{};
  m[0] = {'P', 0x00, 0x00};
  m[1] = {'P', 0x01, 0x02};
  m[2] = {'V', 0x97, 0x00};  // RX up at 100 Mbs, TX up without a speed, running
  m[3] = {'V', 0x03, 0x00};
  m[4] = {'V', 0x2B, 0x00};
  m[5] = {'N', 0xAB, 0xCD};
  EXPECT_EQ(ModuleSyncText(m), "0000,0102,9700,0300,2B00,ABCD,0000,0000");
  EXPECT_EQ(ModuleSyncHint(m),
            "RX_Sync_OK TX_Sync_OK ,RX_No_Sync TX_No_Sync ,RX_Link_100Mbs TX_Link Run ,"
            "RX_Link TX_Link Stop ,RX_Link TX_Link_100Mbs Stop ,,,");
}

TEST(StatusFormat, TracedChannelsAreBlue) {
  // Channel 5 traced on a basic-rate module: channels 5 and 6.
  for (int c = 1; c <= 32; ++c) EXPECT_EQ(ChannelInTrace(c, 5, 'N'), c == 5 || c == 6) << c;
  // On a PRI module the whole block of 32 while the trace channel lies in it.
  for (int c = 1; c <= 32; ++c) EXPECT_TRUE(ChannelInTrace(c, 5, 'P')) << c;
  EXPECT_FALSE(ChannelInTrace(33, 5, 'P'));
  EXPECT_FALSE(ChannelInTrace(5, 0, 'P'));  // no trace
}

TEST(StatusFormat, PairingAndTapiColumns) {
  const struct {
    std::uint8_t mode;
    const char* number;
    const char* line;
    const char* want;
  } pairing[] = {
      {0, "", "", " Kanał 007"},
      {0, "201", "", " 201"},
      {1, "", "", " powiązanie_z_portem_K5@ 013"},
      {2, "201", "", " powiązanie_z_numerem 201"},
      {3, "", "L5", " powiązanie_z_portem_TAPI/CTI L5"},
      {4, "201", "L5", " powiązanie_z_numerem 201 i L5"},
      {5, "", "", " powiązanie_z_kanałem_D"},
      {6, "201", "L5", " powiązanie K5@=013  Nr=201  Lm=L5"},
      {6, "", "", " powiązanie K5@=013 "},
      {7, "", "", " powiązanie_z_kanałem_B"},
      {8, "", "", " powiązanie_z_nr_wewn. VoIP"},
      {9, "", "", " powiązanie_z_nr_wybr._lub_clip_VoIP"},
      {10, "201", "L5", ""},
  };
  for (const auto& c : pairing)
    EXPECT_EQ(PairingText(c.mode, 7, c.number, 12, c.line), c.want) << int(c.mode);
  const struct {
    std::uint8_t mode;
    const char* number;
    const char* line;
    const char* want;
  } cti[] = {{0, "201", "L5", "---"}, {2, "201", "", "Nr = 201"},  {3, "", "L5", "Lm = L5"},
             {6, "201", "L5", "Nr = 201 i Lm = L5"}, {6, "201", "", "Nr = 201"},
             {6, "", "L5", "Lm = L5"}, {6, "", "", "---"}};
  for (const auto& c : cti) EXPECT_EQ(CtiInfoText(c.mode, c.number, c.line), c.want) << int(c.mode);
}

TEST(StatusFormat, CrmLineKeepsItsColumns) {
  const TDateTime t = EncodeDateTime(1899, 12, 30, 1, 2, 3);  // 01:02:03 as a duration
  // Columns: direction (3), number padded to 16 and a blank, "Aktywny " (8), ringing (8),
  // "Połączenie " (11), time and a blank (9), look-up.
  const std::string none3 = "   ", number16 = "601             ", blank8(8, ' '), blank11(11, ' '),
                    blank9(9, ' ');
  const struct {
    CrmState s;
    std::string want;
  } cases[] = {
      {{1, "601", true, true, true, t, 42},
       "<- " + number16 + " " + "Aktywny " + "Dzwonił " + "Połączenie " + "01:02:03 " + "Id=42"},
      {{2, "601", false, true, false, t, -1},
       "-> " + number16 + " " + blank8 + "Dzwoni  " + blank11 + "01:02:03 " + "Wyszukać"},
      {{0, "", false, false, false, t, 0},
       none3 + std::string(16, ' ') + " " + blank8 + blank8 + blank11 + blank9 + blank8},
      {{0, "12345678901234567890", false, false, true, t, -3},
       none3 + "12345678901234567890 " + blank8 + blank8 + "Połączenie " + "01:02:03 " + "Brak"},
      {{1, "601", true, false, false, t, -2},
       "<- " + number16 + " " + "Aktywny " + blank8 + blank11 + "01:02:03 " + "Zapytanie"},
  };
  for (const auto& c : cases) EXPECT_EQ(CrmLineText(c.s), c.want);
}

TEST(StatusFormat, TypHintAndSystemPhone) {
  EXPECT_EQ(TypHintText({1, 255, 65535, true, "", "", "", false}), "CH=1 <IN>");
  EXPECT_EQ(TypHintText({2, 0, 17, false, "601", "0221234", "602", true}),
            "CH=2 TEI=0 CRV=17 OUT Called=601 Calling=0221234 Connected=602 CONNECT");

  const LcdLayout l0 = LcdLayoutFor(0, 3);
  EXPECT_TRUE(l0.known);
  EXPECT_STREQ(l0.hint, "KX-T7235X lub KX-T7436");
  EXPECT_EQ(l0.top, 25 * 2 + 57);
  EXPECT_EQ(l0.width, 121);
  EXPECT_EQ(LcdLayoutFor(255, 1).top, 60);
  EXPECT_EQ(LcdLayoutFor(4, 1).height, 1);
  EXPECT_FALSE(LcdLayoutFor(2, 1).known);
  const std::array<std::string, 6> lines = {"12345678ABCDEFGHIJKLMNOPxyz", "line1", "l2", "l3", "l4", "l5"};
  EXPECT_EQ(LcdText(255, lines), lines[0]);
  EXPECT_EQ(LcdText(0, lines), lines[0] + "\rline1\rl2\rl3\rl4\rl5");
  EXPECT_EQ(LcdText(1, lines), "ABCDEFGHIJKLMNOP\r");
  EXPECT_EQ(LcdText(3, lines), "ABCDEFGHIJKLMNOP\r\r");
  EXPECT_EQ(LcdText(4, lines), "");

  PhoneStateData p{};
  p.state[0] = 0x1A;
  p.state[1] = 0x02;
  p.keys[0] = 3;
  p.keys[23] = 0x1F;  // wider than one digit: never cut
  p.ring = 5;
  p.message = 1;
  EXPECT_EQ(PhoneStateText(p), "1A 02 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1F 0 05 0 0 0 0 0 1 ");
}

}  // namespace
}  // namespace orv
