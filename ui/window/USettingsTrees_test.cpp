// The two settings trees: their item tables walked against the layout they must have, and the
// texts of the items read from real settings blocks.
#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/UChannelTree.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

TEST(ChannelTreeTable, ThirtyThreeItemsWithTheirCodesLabelsAndKeys) {
  const auto rows = ChannelItemRows();
  ASSERT_EQ(rows.size(), 33u);
  std::set<int> codes;
  for (const ChannelItemRow& r : rows) {
    EXPECT_EQ(QString::fromUtf8(r.label).size(), 24) << r.label;  // 22 characters and ": "
    EXPECT_TRUE(QString::fromUtf8(r.label).endsWith(QStringLiteral(": "))) << r.label;
    EXPECT_NE(r.field, nullptr);  // the setting it shows
    codes.insert(r.code);
  }
  EXPECT_EQ(codes.size(), 33u);
  for (int missing : {12, 13, 17, 18}) EXPECT_EQ(codes.count(missing), 0u) << missing;
  EXPECT_EQ(*codes.rbegin(), 36);
  // The order of the nodes: code 16 comes before code 9, the rest in code order.
  const int order[33] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  16, 9,  10, 11, 14, 15, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
  for (int k = 0; k < 33; ++k) EXPECT_EQ(rows[static_cast<std::size_t>(k)].code, order[k]) << k;
  EXPECT_STREQ(rows[0].key, "");
  EXPECT_STREQ(rows[1].key, "Kryt");
  EXPECT_STREQ(rows[32].key, "VoIPID");

  TNodeInfoTable info{};
  FillNodeInfo(info);
  EXPECT_EQ(info[6][36].channel, 6);
  EXPECT_EQ(info[6][36].code, 36);
  EXPECT_EQ(info[255][0].channel, 255);
}

TEST(ChannelTreeTable, NodeIndexesAndNames) {
  EXPECT_EQ(ChannelNodeIndex(7), 204);
  EXPECT_EQ(ChannelItemIndex(7, 1), 205);
  EXPECT_EQ(ChannelItemIndex(7, 33), 237);
  EXPECT_EQ(ChannelItemIndex(256, 33), kChannelTreeNodes - 1);
  EXPECT_EQ(ChannelNodeText(7), "Kanał 07");
  EXPECT_EQ(ChannelNodeText(99), "Kanał 99");
  EXPECT_EQ(ChannelNodeText(100), "Kanał 100");
}

TEST(ChannelTreeTexts, ValuesFromTheSettings) {
  SettingsBlocks blocks;
  SetChannelVoipCtlCheck(7, 5);
  SetChannelVoipAudioCheck(7, 2);
  SetChannelVoipCtlTransport(7, 3);
  SetChannelCompression(7, 2);
  SetChannelDynamicCompression(7, 1);
  SetChannelAnalogClip(7, 2);
  SetChannelIsdnVoipData(7, 0);
  SetChannelK5Line(7, 0);
  SetChannelK5Line(8, 255);
  SetChannelControlMode(7, 23);
  SetChannelControlMode(8, 30);  // outside the table: its number
  SetChannelPabxPairing(7, 9);
  SetChannelDspFunctions(7, 5);
  SetChannelVoipProtocol(7, 1);
  SetChannelSilenceOff(7, 12);
  SetChannelType(7, "ISDN BRI");
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  ASSERT_TRUE(WriteChannelVoipCtlMac(mac, 7));
  const std::uint8_t ip4[4] = {192, 168, 1, 20};
  ASSERT_TRUE(WriteChannelVoipAudioIp4(ip4, 7));
  std::uint8_t ip6[16] = {0xFE, 0x80};
  ip6[15] = 1;
  ASSERT_TRUE(WriteChannelVoipCtlIp6(ip6, 7));
  SetChannelVoipCtlVlan(7, 4094);
  SetChannelVoipId(256, "ostatni");

  const struct {
    int c, k;
    const char* want;
  } cases[] = {
      {7, 1, "Typ                   : ISDN BRI"},
      {7, 2, "Sterowanie kanału     : Kontrola ISDN Ch_B"},
      {8, 2, "Sterowanie kanału     : 30"},
      {7, 5, "Wyłącz po ciszy       : 12 s"},
      {7, 6, "Kojarzenie z centralą : Zgodność z numerem wybranym lub clip VoIP"},
      {7, 11, "Linia K5@             : Port 001"},
      {8, 11, "Linia K5@             : Port 256"},
      {7, 12, "Dane z ISDN-u lub VoIP: Nie"},
      {7, 14, "Kompresja nagrań      : Nie"},  // only 1 is "Tak"
      {7, 15, "Kompresja dynamiki    : Tak"},
      {7, 16, "Numer CLIP analogowy  : Tak"},  // anything but 0 is "Tak"
      {7, 17, "Funkcje DSP           : Dekodowanie DTMF i RING"},
      {7, 18, "Protokół kontroli VoIP: SIP V2.0"},
      {7, 19, "Numer VLAN  protokółu : 4094"},
      {7, 20, "Numer MAC   protokółu : 00-1A-2B-3C-4D-5E"},
      {7, 22, "Numer IP V6 protokółu : FE80:::::::0001"},
      {7, 23, "Kontrola    protokółu : MAC IPV6 "},
      {7, 26, "Transport   protokółu : UDP TCP "},
      {7, 29, "Numer IP V4 głosu     : 192.168.1.20"},
      {7, 31, "Kontrola    głosu     : IPV4 "},
      {8, 31, "Kontrola    głosu     : "},
      {256, 33, "Identyfikator kanału  : ostatni"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelItemText(c.c, c.k), c.want) << c.c << "/" << c.k;
  EXPECT_EQ(ChannelItemText(0, 1), "");
  EXPECT_EQ(ChannelItemText(257, 1), "");
  EXPECT_EQ(ChannelItemText(1, 34), "");
}

TEST(SystemTreeTable, TwoHundredThirtyThreeNodesInTheirGroups) {
  const auto rows = SystemTreeRows();
  ASSERT_EQ(rows.size(), 233u);
  std::vector<std::string> top;
  std::vector<int> subGroups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SysNodeRow& r = rows[i];
    EXPECT_LT(r.parent, static_cast<int>(i)) << i;
    if (r.parent < 0) {
      EXPECT_EQ(r.kind, SysNodeKind::Group) << i;
      top.push_back(r.label);
    } else if (r.kind == SysNodeKind::Group) {
      subGroups.push_back(static_cast<int>(i));
    }
    if (r.kind == SysNodeKind::Item) {
      EXPECT_NE(r.value, nullptr) << i;
    }
  }
  EXPECT_EQ(top, (std::vector<std::string>{"Usługi", "Katalogi", "Opcje rejestracji", "Zaawansowane",
                                           "Bilingi", "Sieć", "Monitoring", "Alarmy",
                                           "Podłączony sprzęt", "TAPI/CTI", "Filtrowanie nagrań",
                                           "Baza MySQL", "Isdn i VoIP", "Asysta", "VoIP"}));
  EXPECT_EQ(subGroups, (std::vector<int>{91, 103}));
  const struct {
    int index, parent;
    const char* label;
  } spots[] = {
      {0, -1, "Usługi"},
      {11, -1, "Katalogi"},
      {34, -1, "Zaawansowane"},
      {41, 34, "Karta wielokanałowa 2 2  : "},
      {52, 51, "Profil 1      : "},
      {83, 51, "Lokalizacja 8 : "},
      {85, 84, "Serwer : >"},
      {86, 84, "Konta  : >"},
      {95, 91, "Hasło           : "},
      {107, 103, "Hasło           : "},
      {110, 103, "Temat           : "},
      {118, 99, "Alarm, brak rejestracji przez         : "},
      {129, 121, "Moduł nagrywania 8 : "},
      {137, 121, "Rejestrator K5AT 8 : "},
      {161, 152, "Maska filtrowania  8 : "},
      {162, 152, "Rodzaj filtrowania   : "},
      {191, 180, "Przelicznik numeracji wychodzące 8      : "},
      {201, 180, "Przelicznik numeracji przychodzące 8    : "},
      {203, 202, "Zezwalaj na automatyczną aktualizację programu i zdalną pomoc : "},
      {229, 205, "VoIP 8 LAN Tx   : "},
      {232, 205, "VoIP Log LAN    : "},
  };
  for (const auto& s : spots) {
    EXPECT_EQ(rows[static_cast<std::size_t>(s.index)].parent, s.parent) << s.index;
    EXPECT_STREQ(rows[static_cast<std::size_t>(s.index)].label, s.label) << s.index;
  }
  EXPECT_EQ(rows[54].kind, SysNodeKind::Fixed);
  EXPECT_STREQ(rows[54].label, "Rozliczanie 1 : >");
}

TEST(SystemTreeTexts, ValuesFromTheSettings) {
  SettingsBlocks blocks;
  SetW8Enabled(1);
  SetCtiDriver("D");
  SetCtiOptions1(5);
  SetCtiComPort(0);
  SetCtiComSpeed(9600);
  SetCtiComParity(3);
  SetMultiCardPortEnabled(6, 2);
  SetModuleKind(2, 'P');
  SetModuleIdentity(2, "K6-0042");
  SetModulePort(2, "USBm3");
  SetModuleKind(3, 'N');
  SetModuleIdentity(3, "K6-7");
  SetModulePort(3, "USBb1 USBm1");
  SetModuleKind(4, 'R');
  SetModuleIdentity(4, "K6-R");
  SetModulePort(4, "USBm2");
  SetAutoExportMode(7);          // outside its table
  SetVoipModuleLcdMode(1, 2);    // outside its table
  SetReportSmtpPassword("tajne-haslo-bardzo-dlugie");
  SetSqlPassword("x");
  SetAlarmNoRecordingMinutes(65535);
  SetReportInterval(15);
  SetRecorderProfile(3, 6);
  SetRecorderLocation(3, "Łódź");
  SetRecFilter1Mode(10);  // "Formuła filtrowania" is of set 2 only
  SetRecFilter2Mode(10);
  SetRecFilter2Mask(8, "60*");

  const struct {
    int index;
    const char* want;
  } cases[] = {
      {5, "W8 ( call center )       : Tak + sterownik TAPI/CTI ( D )"},
      {1, "Autostart                : Nie"},
      {28, "Automatyczny eksport rejestracji  : 7"},
      {41, "Karta wielokanałowa 2 2  : Tak"},
      {42, "Karta wielokanałowa 2 3  : Nie"},
      {60, "Profil 3      : Billing + Porty + Plugin \"Rej.dll\""},
      {63, "Lokalizacja 3 : Łódź"},
      {65, "Rejestrator 4 : >"},
      {88, "Raportowanie co : 15 minut(y)(e)"},
      {89, "Raport do pliku : Nie"},
      {95, "Hasło           : ********"},
      {107, "Hasło           : "},
      {118, "Alarm, brak rejestracji przez         : 65535 minut(y)(e)"},
      {123, "Moduł nagrywania 2 : K6-0042 PRI  mini"},
      {124, "Moduł nagrywania 3 : K6-7 NORM baza"},
      {125, "Moduł nagrywania 4 : K6-R "},
      {126, "Moduł nagrywania 5 :  "},
      {139, "Sterownik TAPI/CTI          : D"},
      {140, "Połączenie RS232 Port       : --"},
      {141, "Połączenie RS232 Prędkość   : --"},
      {142, "Połączenie RS232 Parzystość : --"},
      {143, "Połączenie RS232 Dane       : --"},
      {144, "Połączenie RS232 Bity Stopu : --"},
      {145, "Połączenie TCP/IP IP        : --"},
      {146, "Połączenie TCP/IP Port      : --"},
      {147, "Obsługa SMDR przez TAPI/CTI : Miejskie+SMDR_z_TAPI"},
      {153, "Rodzaj filtrowania   : 10"},
      {162, "Rodzaj filtrowania   : Formuła filtrowania"},
      {170, "Maska filtrowania  8 : 60*"},
      {175, "Hasło              : ********"},
      {176, "Linux              : "},
      {179, "Kompresja          : Nie"},
      {206, "VoIP 1 Tryb LCD : 2"},
      {207, "VoIP 1 LAN Rx   : Auto"},
      {91, "Ustawienia EMail"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemNodeText(c.index), c.want) << c.index;

  SetCtiComPort(2);
  SetCtiTcpHost("10.0.0.5");
  SetCtiTcpPort(65535);
  SetCtiOptions1(0);
  SetW8Enabled(2);  // only 1 is "Tak"
  EXPECT_EQ(SystemNodeText(140), "Połączenie RS232 Port       : COM2");
  EXPECT_EQ(SystemNodeText(141), "Połączenie RS232 Prędkość   : 9600 bodów");
  EXPECT_EQ(SystemNodeText(142), "Połączenie RS232 Parzystość : EVEN");
  EXPECT_EQ(SystemNodeText(146), "Połączenie TCP/IP Port      : 65535");
  EXPECT_EQ(SystemNodeText(147), "Obsługa SMDR przez TAPI/CTI : ");
  EXPECT_EQ(SystemNodeText(5), "W8 ( call center )       : Nie");
  SetW8Enabled(1);
  SetCtiDriver("");
  EXPECT_EQ(SystemNodeText(5), "W8 ( call center )       : Tak");
  EXPECT_EQ(SystemNodeText(139), "Sterownik TAPI/CTI          : --");
}

}  // namespace
}  // namespace orv
