#include "core/UTextSetting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/UConvert.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

class TextSettingsTest : public ::testing::Test {
 protected:
  // Loads a quelda.inf of the given lines and returns what quelda.txt got.
  std::string Load(const std::string& content) {
    test::WriteText(dir_ / "quelda.inf", content);
    LoadTextSettingsFrom(dir_.path());
    return test::ReadText(dir_ / "quelda.txt");
  }
  const TTextSettings& S() { return TextSettings(); }
  static std::string T(TDateTime t) { return FormatTimeHMS(t); }

  test::ManualClock clock_{EncodeDateTime(2024, 5, 6, 7, 8, 9), 0};
  TempDir dir_;
};

TEST_F(TextSettingsTest, MissingFileLeavesDefaultsAndNoLog) {
  MutableTextSettings().LogSys.Enable = false;
  LoadTextSettingsFrom(dir_.path());
  EXPECT_TRUE(S().LogSys.Enable);
  EXPECT_EQ(S().LogSys.FileName, dir_ / "System.log");
  EXPECT_EQ(S().LogSys.Smtp_Port, 25);
  EXPECT_EQ(S().Remote.Pop3_Port, 110);
  EXPECT_EQ(S().Backup.Disc_Max, 50);
  EXPECT_EQ(T(S().Backup.Days_On[0]), "00:00:00");
  EXPECT_EQ(T(S().Filter.filter_hour_days_off[6]), "23:59:59");
  EXPECT_FALSE(S().special_pack_dtmf);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quelda.txt"));
}

TEST_F(TextSettingsTest, LogShowsEachLineWithItsResult) {
  const std::string log = Load(
      "# comment\r\n"
      "   # indented comment\r\n"
      "\r\n"
      "  LOG_SYS_ENABLE=FALSE  \r\n"
      "special_pack_dtmf=True\r\n"
      "log_sys_enable = true\r\n"
      "log_sys_smtp_pass=Sekret1\r\n"
      "log_sys_smtp_pass = Sekret2\r\n"
      "log_sys_smtp_host=Poczta.Example.PL\r\n"
      "nonsense\r\n");
  EXPECT_EQ(log,
            "File Open \"quelda.inf\" 2024-05-06  07:08:09\r\n"
            "LOG_SYS_ENABLE=FALSE\t[OK]\r\n"
            "special_pack_dtmf=True\t[OK]\r\n"
            "Err: \"log_sys_enable = true\".\r\n"
            "log_sys_smtp_pass=\t[OK]\r\n"
            "Err: \"log_sys_smtp_pass\".\r\n"
            "log_sys_smtp_host=Poczta.Example.PL\t[OK]\r\n"
            "Err: \"nonsense\".\r\n"
            "File Close \"quelda.inf\"\r\n");
  EXPECT_FALSE(S().LogSys.Enable);
  EXPECT_TRUE(S().special_pack_dtmf);
  EXPECT_EQ(S().LogSys.Smtp_Pass, "Sekret1");
  EXPECT_EQ(S().LogSys.Smtp_Host, "Poczta.Example.PL");  // value keeps its letter case
  // The file holds a password: only its owner may read it now.
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "quelda.inf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The log grows by one block per load.
  Load("special_pack_dtmf=false\n");
  EXPECT_FALSE(S().special_pack_dtmf);
  EXPECT_NE(test::ReadText(dir_ / "quelda.txt").find("special_pack_dtmf=false\t[OK]\r\nFile Close"),
            std::string::npos);
}

// A runaway quelda.inf (hundreds of megabytes of short lines) held the start-up for minutes and
// echoed itself into quelda.txt on every start: only the first megabyte of whole lines counts.
TEST_F(TextSettingsTest, OnlyTheFirstMegabyteOfAHugeFileIsRead) {
  std::string content = "special_internal_dtmf=true\r\n";
  const std::string filler = "# " + std::string(61, 'x') + "\r\n";
  while (content.size() < kTextSettingsMaxBytes - 10) content += filler;
  content += "special_pack_dtmf=true\r\n";  // across the limit
  for (int i = 0; i < 1000; ++i) content += "special_time_billing=true\r\n";
  const std::string log = Load(content);
  EXPECT_TRUE(S().special_internal_dtmf);
  EXPECT_FALSE(S().special_pack_dtmf) << "a line across the limit is not read in part";
  EXPECT_FALSE(S().special_time_billing);
  EXPECT_EQ(log,
            "File Open \"quelda.inf\" 2024-05-06  07:08:09\r\n"
            "special_internal_dtmf=true\t[OK]\r\n"
            "Err: \"quelda.inf\" is longer than 1048576 bytes, the rest was skipped.\r\n"
            "File Close \"quelda.inf\"\r\n");

  // Exactly the limit is read whole.
  std::filesystem::remove(dir_ / "quelda.txt");
  content = "special_pack_dtmf=true\r\n";
  content += "#" + std::string(kTextSettingsMaxBytes - content.size() - 1, 'y');
  ASSERT_EQ(content.size(), kTextSettingsMaxBytes);
  EXPECT_EQ(Load(content).find("skipped"), std::string::npos);
  EXPECT_TRUE(S().special_pack_dtmf);
}

TEST_F(TextSettingsTest, ValueForms) {
  const std::string sub = dir_ / "backup";
  std::filesystem::create_directory(sub);
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {
      {"log_sys_enable=yes", false},
      {"filter_hour_days_on=08:00:00,,09:00:00", true},
      {"filter_hour_days_off=17:00:00,25:00:00,18:00:00", false},
      {"backup_rec_days_on=8:00:00", false},
      {"backup_rec_disk_max=80", false},
      {"log_sys_email1=biuro@example.pl", true},
      {"log_sys_email2=bez-malpy", false},
      {"log_sys_email3=", true},
      {"log_sys_smtp_port=$24B", true},
      {"remote_access_pop3_port=995x", false},
      {"log_sys_file=/no/such/folder/System.log", false},
  };
  std::string content;
  for (const Case& c : cases) content += std::string(c.line) + "\n";
  content += "backup_rec_path=" + sub + "\n";
  content += "log_sys_email4=x@y\nlog_sys_email4=z@y\n";  // the last one counts
  const std::string log = Load(content);
  for (const Case& c : cases) {
    const std::string ok = std::string(c.line) + "\t[OK]";
    const std::string err = "Err: \"" + std::string(c.line) + "\".";
    EXPECT_NE(log.find(c.ok ? ok : err), std::string::npos) << c.line;
  }
  EXPECT_FALSE(S().LogSys.Enable);
  EXPECT_EQ(T(S().Filter.filter_hour_days_on[0]), "08:00:00");
  EXPECT_EQ(T(S().Filter.filter_hour_days_on[1]), "00:00:00");  // kept
  EXPECT_EQ(T(S().Filter.filter_hour_days_on[2]), "09:00:00");
  EXPECT_EQ(T(S().Filter.filter_hour_days_off[0]), "17:00:00");
  EXPECT_EQ(T(S().Filter.filter_hour_days_off[1]), "00:00:00");  // the bad item
  EXPECT_EQ(T(S().Filter.filter_hour_days_off[2]), "23:59:59");  // left unchanged
  EXPECT_EQ(T(S().Backup.Days_On[0]), "00:00:00");
  EXPECT_EQ(S().Backup.Disc_Max, 0);  // refused without its "%"
  EXPECT_EQ(S().LogSys.EMail1, "biuro@example.pl");
  EXPECT_EQ(S().LogSys.EMail2, "");
  EXPECT_EQ(S().LogSys.EMail4, "z@y");
  EXPECT_EQ(S().LogSys.Smtp_Port, 587);
  EXPECT_EQ(S().Remote.Pop3_Port, 995);
  EXPECT_EQ(S().LogSys.FileName, "");  // the event log is left without a file
  EXPECT_EQ(S().Backup.Path, sub + "/");
}

// Times at the bounds of a day: 00:00:00 and 23:59:59 are taken exactly; an hour of 24, a minute
// or a second of 60 is refused (that day becomes 00:00:00, the days after keep their values).
TEST_F(TextSettingsTest, TimesAtTheBoundsOfADay) {
  struct Case {
    const char* item;
    bool ok;
    TDateTime value;  // the day's value afterwards
  };
  const Case cases[] = {
      {"00:00:00", true, 0.0},
      {"23:59:59", true, 86399 / 86400.0},
      {"12:00:00", true, 0.5},
      {"24:00:00", false, 0.0},
      {"23:60:00", false, 0.0},
      {"23:59:60", false, 0.0},
      {"99:99:99", false, 0.0},
  };
  for (const Case& c : cases) {
    // the item on Tuesday, between two good days
    const std::string line = std::string("backup_rec_days_on=01:00:00,") + c.item + ",02:00:00";
    const std::string log = Load(line + "\n");
    EXPECT_NE(log.find(c.ok ? line + "\t[OK]" : "Err: \"" + line + "\"."), std::string::npos)
        << c.item;
    EXPECT_EQ(S().Backup.Days_On[0], 3600 / 86400.0) << c.item;
    EXPECT_EQ(S().Backup.Days_On[1], c.value) << c.item;
    // reading stops at a bad item: Wednesday keeps its default
    EXPECT_EQ(S().Backup.Days_On[2], c.ok ? 7200 / 86400.0 : 0.0) << c.item;
  }
}

TEST_F(TextSettingsTest, FileSettingCreatesTheFileAndPercentNeedsItsSign) {
  const std::string file = dir_ / "Inny.log";
  Load("log_sys_file=" + file + "\nbackup_rec_disk_max=80%\nbackup_rec_path=/no/such\n");
  EXPECT_EQ(S().LogSys.FileName, file);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(S().Backup.Disc_Max, 80);
  const std::string log = Load("backup_rec_disk_max=75x%\n");
  EXPECT_NE(log.find("Err: \"backup_rec_disk_max=75x%\"."), std::string::npos);
  EXPECT_EQ(S().Backup.Disc_Max, 75);  // the leading digits before the "%"
  EXPECT_EQ(S().Backup.Path, "");
}

}  // namespace
}  // namespace orv
