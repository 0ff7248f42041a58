#pragma once
// The few settings the operator window does not edit: the plain key=value file quelda.inf of the
// data folder, read once at start-up with its defaults. Each line read is reported in quelda.txt
// so the operator can check the file. The records are written only by the start-up, before any
// reader thread exists, and read without a lock afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "core/DateTime.h"

namespace orv {

inline constexpr char kTextSettingsFileName[] = "quelda.inf";
inline constexpr char kTextSettingsLogName[] = "quelda.txt";
// A settings file is a few kilobytes; of a larger one only this much is read (whole lines), so a
// runaway file cannot hold the start-up for minutes, and quelda.txt says that the rest was
// skipped.
inline constexpr std::size_t kTextSettingsMaxBytes = 1048576;

struct TBackup_Rec_Set {
  bool Enable = false;
  std::string Path;
  TDateTime Days_On[7] = {};   // times of day, Monday first
  TDateTime Days_Off[7] = {};
  std::uint8_t Disc_Max = 50;
};

struct TFilter_Set {
  bool filter_delete = false;
  bool filter_hour_enable = false;
  bool filter_hour_delete = false;
  TDateTime filter_hour_days_on[7] = {};  // window start, Monday first
  TDateTime filter_hour_days_off[7] = {};
};

struct TLog_Sys_Set {
  bool Enable = true;
  std::string FileName;
  std::string EMail1, EMail2, EMail3, EMail4;
  std::string Smtp_Host;
  std::uint16_t Smtp_Port = 25;
  std::string Smtp_Login;
  std::string Smtp_Pass;
  bool Smtp_Auth = false;
  bool Smtp_Sll = false;  // TLS required (and authentication with the login)
};

struct TRemote_Access {
  bool Enable = false;
  std::string Pop3_Host;
  std::uint16_t Pop3_Port = 110;
  std::string Pop3_Login;
  std::string Pop3_Pass;
  bool Pop3_Auth = false;
  bool Pop3_Ssl = false;
};

// Rows of the database spool (calls whose rows wait for the database) beyond which new rows are
// not kept; "sql_spool_max=" of quelda.inf.
inline constexpr std::uint16_t kSqlSpoolMaxDefault = 20000;

struct TTextSettings {
  bool special_pack_dtmf = false;
  bool special_time_billing = false;
  bool special_internal_dtmf = false;
  bool special_isdn_actv_rec = false;
  TBackup_Rec_Set Backup;
  TFilter_Set Filter;
  TLog_Sys_Set LogSys;
  TRemote_Access Remote;
  std::uint16_t SqlSpoolMax = kSqlSpoolMaxDefault;
};

// Sets the defaults and reads quelda.inf of the data folder. Called once by the start-up.
void LoadTextSettings();
// The same with another folder in place of the data folder. Without journal the reading leaves
// no trace in the folder: no lines in quelda.txt, no file that a setting names is made (for a
// program that only reads where its event log is before it stops).
void LoadTextSettingsFrom(const std::string& folder, bool journal = true);

// The settings as loaded.
const TTextSettings& TextSettings();
// For the start-up and tests only: the records before any reader thread exists.
TTextSettings& MutableTextSettings();

inline bool SpecialPackDtmf() { return TextSettings().special_pack_dtmf; }
inline bool SpecialTimeBilling() { return TextSettings().special_time_billing; }
inline bool SpecialInternalDtmf() { return TextSettings().special_internal_dtmf; }
inline bool SpecialIsdnActvRec() { return TextSettings().special_isdn_actv_rec; }
inline const TBackup_Rec_Set& BackupRecSet() { return TextSettings().Backup; }
inline const TFilter_Set& FilterSet() { return TextSettings().Filter; }
inline const TLog_Sys_Set& LogSysSet() { return TextSettings().LogSys; }
inline const TRemote_Access& RemoteAccessSet() { return TextSettings().Remote; }
inline std::uint16_t SqlSpoolMax() { return TextSettings().SqlSpoolMax; }

// Internal steps, open for tests.
void SetTextSettingDefaults(TTextSettings& s, const std::string& folder);
void ParseTextSettings(TTextSettings& s, const std::string& folder, bool journal = true);
// The reading loop over lines, each result line handed to log. Without createFiles a file
// setting is taken as named, without creating it. Returns true when a password was set.
bool ParseTextSettingsLines(TTextSettings& s, std::istream& in,
                            const std::function<void(const std::string&)>& log, bool createFiles);

}  // namespace orv
