#include "core/UTextSetting.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UConvert.h"
#include "core/UTypy.h"

namespace orv {
namespace {

TTextSettings& Settings() {
  static TTextSettings s;
  return s;
}

enum class Form { Boolean, Folder, TimeList, Percentage, File, EMail, Text, Integer };

// A value reader stores the setting and says whether the value was accepted.
struct Key {
  const char* name;  // with its "="
  Form form;
  bool secret;       // its value never reaches the log
  void* (*field)(TTextSettings&);
};

template <auto Member>
void* Field(TTextSettings& s) {
  return &(s.*Member);
}
#define ORV_SUB(outer, inner) [](TTextSettings& s) -> void* { return &s.outer.inner; }

// In the order a line is tested against them.
const Key kKeys[] = {
    {"special_pack_dtmf=", Form::Boolean, false, Field<&TTextSettings::special_pack_dtmf>},
    {"special_time_billing=", Form::Boolean, false, Field<&TTextSettings::special_time_billing>},
    {"special_internal_dtmf=", Form::Boolean, false, Field<&TTextSettings::special_internal_dtmf>},
    {"special_isdn_actv_rec=", Form::Boolean, false, Field<&TTextSettings::special_isdn_actv_rec>},
    {"backup_rec_enable=", Form::Boolean, false, ORV_SUB(Backup, Enable)},
    {"backup_rec_path=", Form::Folder, false, ORV_SUB(Backup, Path)},
    {"backup_rec_days_on=", Form::TimeList, false, ORV_SUB(Backup, Days_On)},
    {"backup_rec_days_off=", Form::TimeList, false, ORV_SUB(Backup, Days_Off)},
    {"backup_rec_disk_max=", Form::Percentage, false, ORV_SUB(Backup, Disc_Max)},
    {"filter_delete=", Form::Boolean, false, ORV_SUB(Filter, filter_delete)},
    {"filter_hour_enable=", Form::Boolean, false, ORV_SUB(Filter, filter_hour_enable)},
    {"filter_hour_delete=", Form::Boolean, false, ORV_SUB(Filter, filter_hour_delete)},
    {"filter_hour_days_on=", Form::TimeList, false, ORV_SUB(Filter, filter_hour_days_on)},
    {"filter_hour_days_off=", Form::TimeList, false, ORV_SUB(Filter, filter_hour_days_off)},
    {"log_sys_enable=", Form::Boolean, false, ORV_SUB(LogSys, Enable)},
    {"log_sys_file=", Form::File, false, ORV_SUB(LogSys, FileName)},
    {"log_sys_email1=", Form::EMail, false, ORV_SUB(LogSys, EMail1)},
    {"log_sys_email2=", Form::EMail, false, ORV_SUB(LogSys, EMail2)},
    {"log_sys_email3=", Form::EMail, false, ORV_SUB(LogSys, EMail3)},
    {"log_sys_email4=", Form::EMail, false, ORV_SUB(LogSys, EMail4)},
    {"log_sys_smtp_host=", Form::Text, false, ORV_SUB(LogSys, Smtp_Host)},
    {"log_sys_smtp_port=", Form::Integer, false, ORV_SUB(LogSys, Smtp_Port)},
    {"log_sys_smtp_login=", Form::Text, false, ORV_SUB(LogSys, Smtp_Login)},
    {"log_sys_smtp_pass=", Form::Text, true, ORV_SUB(LogSys, Smtp_Pass)},
    {"log_sys_smtp_auth=", Form::Boolean, false, ORV_SUB(LogSys, Smtp_Auth)},
    {"log_sys_smtp_ssl=", Form::Boolean, false, ORV_SUB(LogSys, Smtp_Sll)},
    {"remote_access_enable=", Form::Boolean, false, ORV_SUB(Remote, Enable)},
    {"remote_access_pop3_host=", Form::Text, false, ORV_SUB(Remote, Pop3_Host)},
    {"remote_access_pop3_port=", Form::Integer, false, ORV_SUB(Remote, Pop3_Port)},
    {"remote_access_pop3_login=", Form::Text, false, ORV_SUB(Remote, Pop3_Login)},
    {"remote_access_pop3_pass=", Form::Text, true, ORV_SUB(Remote, Pop3_Pass)},
    {"remote_access_pop3_auth=", Form::Boolean, false, ORV_SUB(Remote, Pop3_Auth)},
    {"remote_access_pop3_ssl=", Form::Boolean, false, ORV_SUB(Remote, Pop3_Ssl)},
    {"sql_spool_max=", Form::Integer, false, Field<&TTextSettings::SqlSpoolMax>},
};
#undef ORV_SUB

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Blanks and control characters at both ends go.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool ReadBoolean(std::string_view v, bool& out) {
  const std::string l = Lower(v);
  out = l == "true";
  return l == "true" || l == "false";
}

bool ReadFolder(std::string_view v, std::string& out) {
  std::error_code ec;
  if (!v.empty() && std::filesystem::is_directory(std::string(v), ec)) {
    out = IncludeTrailingSlash(v);
    return true;
  }
  out.clear();
  return false;
}

bool ReadTime(std::string_view item, TDateTime& out) {
  if (item.size() != 8 || item[2] != ':' || item[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (item[i] < '0' || item[i] > '9') return false;
  const int h = (item[0] - '0') * 10 + item[1] - '0';
  const int m = (item[3] - '0') * 10 + item[4] - '0';
  const int s = (item[6] - '0') * 10 + item[7] - '0';
  if (h > 23 || m > 59 || s > 59) return false;
  out = (h * 3600 + m * 60 + s) / 86400.0;
  return true;
}

bool ReadTimeList(std::string_view v, TDateTime (&days)[7]) {
  for (int day = 0; day < 7; ++day) {
    const auto comma = v.find(',');
    const std::string_view item = v.substr(0, comma);
    if (!item.empty() && !ReadTime(item, days[day])) {
      days[day] = 0;
      return false;
    }
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  return true;
}

// The leading digits of a refused number, kept within the field.
template <typename T>
T LeadingValue(std::string_view v) {
  const std::int64_t n = StrToInt64Val(v);
  return n < 0 ? T(0) : n > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : T(n);
}

bool ReadPercentage(std::string_view v, std::uint8_t& out) {
  std::int32_t n;
  if (!v.empty() && v.back() == '%' && TryStrToIntStrict(v.substr(0, v.size() - 1), n) &&
      n >= 0 && n <= 255) {
    out = static_cast<std::uint8_t>(n);
    return true;
  }
  // A refused value keeps the leading digits of what stands before its "%", so a value without
  // the sign reads as 0.
  const auto pct = v.find('%');
  out = pct == std::string_view::npos ? 0 : LeadingValue<std::uint8_t>(v.substr(0, pct));
  return false;
}

bool ReadInteger(std::string_view v, std::uint16_t& out) {
  std::int32_t n;
  if (TryStrToIntStrict(v, n) && n >= 0 && n <= 65535) {
    out = static_cast<std::uint16_t>(n);
    return true;
  }
  out = LeadingValue<std::uint16_t>(v);
  return false;
}

bool ReadFile(std::string_view v, std::string& out, bool createFiles) {
  const std::string name(v);
  if (!name.empty()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec) || !createFiles) {
      out = name;
      return true;
    }
    if (FILE* f = std::fopen(name.c_str(), "ab")) {
      std::fclose(f);
      out = name;
      return true;
    }
  }
  out.clear();
  return false;
}

bool ReadEMail(std::string_view v, std::string& out) {
  if (v.empty() || v.find('@') != std::string_view::npos) {
    out = std::string(v);
    return true;
  }
  out.clear();
  return false;
}

bool ReadValue(const Key& key, std::string_view v, TTextSettings& s, bool createFiles) {
  void* f = key.field(s);
  switch (key.form) {
    case Form::Boolean: return ReadBoolean(v, *static_cast<bool*>(f));
    case Form::Folder: return ReadFolder(v, *static_cast<std::string*>(f));
    case Form::TimeList: return ReadTimeList(v, *static_cast<TDateTime(*)[7]>(f));
    case Form::Percentage: return ReadPercentage(v, *static_cast<std::uint8_t*>(f));
    case Form::File: return ReadFile(v, *static_cast<std::string*>(f), createFiles);
    case Form::EMail: return ReadEMail(v, *static_cast<std::string*>(f));
    case Form::Text: *static_cast<std::string*>(f) = std::string(v); return true;
    case Form::Integer: return ReadInteger(v, *static_cast<std::uint16_t*>(f));
  }
  return false;
}

// The "[OK]" or "Err" line of one line read.
std::string SettingResultLine(const std::string& line, const Key* key, bool ok) {
  if (ok) return (key->secret ? std::string(key->name) : line) + "\t[OK]";
  // A mistyped password line ("log_sys_smtp_pass = x") is shown by its key name only.
  std::string shown = line;
  const std::string lower = Lower(line);
  for (const Key& k : kKeys) {
    const std::string_view bare(k.name, std::char_traits<char>::length(k.name) - 1);
    if (k.secret && lower.compare(0, bare.size(), bare) == 0) shown = std::string(bare);
  }
  return "Err: \"" + shown + "\".";
}

}  // namespace

const TTextSettings& TextSettings() { return Settings(); }
TTextSettings& MutableTextSettings() { return Settings(); }

void SetTextSettingDefaults(TTextSettings& s, const std::string& folder) {
  s = TTextSettings{};
  for (TDateTime& t : s.Backup.Days_Off) t = (23 * 3600 + 59 * 60 + 59) / 86400.0;
  for (TDateTime& t : s.Filter.filter_hour_days_off) t = (23 * 3600 + 59 * 60 + 59) / 86400.0;
  s.LogSys.FileName = IncludeTrailingSlash(folder) + "System.log";
}

bool ParseTextSettingsLines(TTextSettings& s, std::istream& in,
                            const std::function<void(const std::string&)>& log,
                            bool createFiles) {
  bool holdsSecret = false;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = FromAnsi(Trim(raw));
    if (line.empty() || line[0] == '#') continue;
    const std::string lower = Lower(line);
    const Key* match = nullptr;
    for (const Key& k : kKeys)
      if (lower.rfind(k.name, 0) == 0) {
        match = &k;
        break;
      }
    if (!match) {
      log(SettingResultLine(line, nullptr, false));
      continue;
    }
    const std::string_view value = std::string_view(line).substr(std::strlen(match->name));
    holdsSecret |= match->secret && !value.empty();
    log(SettingResultLine(line, match, ReadValue(*match, value, s, createFiles)));
  }
  return holdsSecret;
}

void ParseTextSettings(TTextSettings& s, const std::string& dataFolder, bool journal) {
  const std::string folder = IncludeTrailingSlash(dataFolder);
  const std::string path = folder + kTextSettingsFileName;
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  // At most the limit, cut after the last whole line in it; one byte more tells whether the file
  // goes on.
  std::string head(kTextSettingsMaxBytes + 1, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  const bool skipped = head.size() > kTextSettingsMaxBytes;
  if (skipped) {
    const std::size_t lastEnd = head.rfind('\n', kTextSettingsMaxBytes - 1);
    head.resize(lastEnd == std::string::npos ? kTextSettingsMaxBytes : lastEnd + 1);
  }
  std::istringstream in(head);
  // The lines go to quelda.txt in one append at the end (its errors are ignored): a file of many
  // short lines costs one open of the log, not one per line.
  std::string block;
  auto log = [&block](const std::string& line) { block += ToAnsi(line) + "\r\n"; };
  const TDateTime now = Now();
  log(std::string("File Open \"") + kTextSettingsFileName + "\" " + FormatShortDate(now) + "  " +
      FormatLongTime(now));
  const bool holdsSecret = ParseTextSettingsLines(s, in, log, journal);
  if (!journal) return;
  if (skipped) {
    log(std::string("Err: \"") + kTextSettingsFileName + "\" is longer than " +
        std::to_string(kTextSettingsMaxBytes) + " bytes, the rest was skipped.");
  }
  log(std::string("File Close \"") + kTextSettingsFileName + "\"");
  if (FILE* f = std::fopen((folder + kTextSettingsLogName).c_str(), "ab")) {
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  // A file with a password is kept from other users' eyes.
  struct stat st;
  if (holdsSecret && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
    (void)::chmod(path.c_str(), 0600);
}

void LoadTextSettingsFrom(const std::string& folder, bool journal) {
  TTextSettings& s = Settings();
  SetTextSettingDefaults(s, folder);
  ParseTextSettings(s, folder, journal);
}

void LoadTextSettings() { LoadTextSettingsFrom(GetDataFolder()); }

}  // namespace orv
