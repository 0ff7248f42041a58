#include "core/USettingsUpgrade.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/UMessage.h"
#include "core/USafeConfig.h"

namespace orv {

namespace {

// Reads a legacy image by offset. Every read is checked against the bytes present: past the end
// it reads zeros, and a text's length is limited by its capacity and by the bytes that follow.
class LegacyReader {
 public:
  explicit LegacyReader(std::span<const std::uint8_t> bytes) : b_(bytes) {}

  std::uint8_t U8(std::size_t off) const { return off < b_.size() ? b_[off] : 0; }
  std::uint16_t U16(std::size_t off) const {
    return static_cast<std::uint16_t>(U8(off) | U8(off + 1) << 8);
  }
  std::uint32_t U32(std::size_t off) const {
    return static_cast<std::uint32_t>(U16(off)) | static_cast<std::uint32_t>(U16(off + 2)) << 16;
  }
  // n bytes from off to dest, zeros for any that are not there.
  void Copy(std::size_t off, std::size_t n, std::uint8_t* dest) const {
    const std::size_t have = off < b_.size() ? std::min(n, b_.size() - off) : 0;
    if (have) std::memcpy(dest, b_.data() + off, have);
    if (have < n) std::memset(dest + have, 0, n - have);
  }
  // The characters of the short string of capacity cap at off (its length byte first).
  std::string_view Text(std::size_t off, std::size_t cap) const {
    if (off >= b_.size()) return {};
    std::size_t n = std::min<std::size_t>(b_[off], cap);
    n = std::min(n, b_.size() - off - 1);
    return {reinterpret_cast<const char*>(b_.data() + off + 1), n};
  }

 private:
  std::span<const std::uint8_t> b_;
};

std::uint8_t* BytesOf(TRecordingSettings& block) { return reinterpret_cast<std::uint8_t*>(&block); }

// The block's bytes from off on, for the runs of fields that move as one.
#define ORV_AT(block, field) (BytesOf(block) + offsetof(TRecordingSettings, field))

void Zero(TRecordingSettings& block) { std::memset(BytesOf(block), 0, sizeof block); }

bool Begin(std::span<const std::uint8_t> legacy, std::size_t size, TRecordingSettings& block) {
  Zero(block);
  return legacy.size() == size;
}

// A short string copied as a text: the length and the characters, cut to the new capacity.
template <std::size_t N>
void PutText(ShortString<N>& dest, const LegacyReader& r, std::size_t off, std::size_t oldCap) {
  dest.SetRaw(r.Text(off, oldCap));
}

// The module identities of up to 16 characters that the older layouts keep at 21,070.
void TakeFormerModuleIdentities(const LegacyReader& r, TRecordingSettings& block) {
  for (int s = 1; s <= kRecK6Modules; ++s) {
    PutText(block.ModuleIdentity[s - 1], r, 21070 + 17 * (s - 1), 16);
  }
}

// The fields of the 37,892- and 9,700-byte layouts that sit in the same order in both: the report
// settings starting at off.
void TakeReportSettings(const LegacyReader& r, std::size_t off, TRecordingSettings& block) {
  block.ReportInterval = r.U16(off);
  PutText(block.ReportFile, r, off + 2, 255);
  block.ReportEmailEnabled = r.U8(off + 258);
  PutText(block.ReportSender, r, off + 259, 127);
  PutText(block.ReportSmtpHost, r, off + 387, 63);
  PutText(block.ReportSmtpUser, r, off + 451, 63);
  PutText(block.ReportSmtpPassword, r, off + 515, 63);
  block.ReportSmtpAuth = r.U8(off + 579);
  PutText(block.ReportRecipient, r, off + 580, 127);
  PutText(block.ReportSubject, r, off + 708, 127);
}

// The nine folders both old layouts keep in one row of 256-byte strings from off (the archive
// folder lies elsewhere).
void TakeFolders(const LegacyReader& r, std::size_t off, TRecordingSettings& block) {
  PutText(block.RecBufferDir, r, off, 255);
  PutText(block.PlaybackDir, r, off + 256, 255);
  PutText(block.RecMainDir, r, off + 512, 255);
  PutText(block.ExportDir, r, off + 768, 255);
  PutText(block.PromptsDir, r, off + 1024, 255);
  PutText(block.ProgramsDir, r, off + 1280, 255);
  PutText(block.ShareDir, r, off + 1536, 255);
  PutText(block.InfoDir, r, off + 1792, 255);
}

// Where the per-channel tables of the two oldest layouts start; each table holds one entry per
// channel (a byte, or a short string of the given capacity). 0: the layout has no such table.
struct OldChannelLayout {
  int channels;
  std::size_t control, silenceOff, trigger, hold, pairing, number, minCall, delay, k5Line,
      isdnVoip, compression, dynCompression, transferTest, ctiLine, analogClip, dspFunctions;
};
constexpr OldChannelLayout kChannels37892 = {128,  5249,  5377,  5505,  5633,  5761,
                                             5889, 8065,  8193,  8321,  8449,  12929,
                                             13057, 15999, 16127, 25824, 25952};
constexpr OldChannelLayout kChannels9700 = {32,   1313, 1345, 1377, 1409, 1441, 1473, 2017, 2049,
                                            2081, 2113, 3233, 3265, 6015, 6047, 8544, 0};

void TakeOldChannels(const LegacyReader& r, const OldChannelLayout& l, TRecordingSettings& block) {
  for (int c = 1; c <= l.channels; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    PutText(block.ChannelType[i], r, 1 + 41 * i, 40);
    block.ChannelControlMode[i] = r.U8(l.control + i);
    block.ChannelSilenceOff[i] = r.U8(l.silenceOff + i);
    block.ChannelTriggerLevel[i] = r.U8(l.trigger + i);
    block.ChannelHoldLevel[i] = r.U8(l.hold + i);
    block.ChannelPabxPairing[i] = r.U8(l.pairing + i);
    PutText(block.ChannelNumber[i], r, l.number + 17 * i, 16);
    block.ChannelMinCallTime[i] = r.U8(l.minCall + i);
    block.ChannelDelayTime[i] = r.U8(l.delay + i);
    block.ChannelK5Line[i] = r.U8(l.k5Line + i);
    block.ChannelIsdnVoipData[i] = r.U8(l.isdnVoip + i);
    block.ChannelCompression[i] = r.U8(l.compression + i);
    block.ChannelDynamicCompression[i] = r.U8(l.dynCompression + i);
    block.ChannelTransferTestTime[i] = r.U8(l.transferTest + i);
    PutText(block.ChannelCtiLine[i], r, l.ctiLine + 9 * i, 8);
    block.ChannelAnalogClip[i] = r.U8(l.analogClip + i);
    if (l.dspFunctions) block.ChannelDspFunctions[i] = r.U8(l.dspFunctions + i);
  }
}

}  // namespace

// ---- Recording settings -------------------------------------------------------------------

bool ConvertRecordingSettingsFrom123699(std::span<const std::uint8_t> legacy,
                                        TRecordingSettings& block) {
  if (!Begin(legacy, kRecordingSettings123699Size, block)) return false;
  LegacyReader(legacy).Copy(0, kRecordingSettings123699Size, BytesOf(block));
  return true;
}

bool ConvertRecordingSettingsFrom123435(std::span<const std::uint8_t> legacy,
                                        TRecordingSettings& block) {
  if (!Begin(legacy, kRecordingSettings123435Size, block)) return false;
  const LegacyReader r(legacy);
  r.Copy(0, kRecordingSettings123435Size, BytesOf(block));
  TakeFormerModuleIdentities(r, block);
  return true;
}

void ConvertRecordingSettingsFrom35120(TRecordingSettings& block) {
  std::uint8_t* bytes = BytesOf(block);
  std::memset(bytes + kRecordingSettings35120Size, 0,
              sizeof block - kRecordingSettings35120Size);
  // The identities are read from the first part and written far past it: no overlap.
  TakeFormerModuleIdentities(
      LegacyReader(std::span<const std::uint8_t>(bytes, kRecordingSettings35120Size)), block);
}

bool ConvertRecordingSettingsFrom47819(std::span<const std::uint8_t> legacy,
                                       TRecordingSettings& block) {
  if (!Begin(legacy, kRecordingSettings47819Size, block)) return false;
  const LegacyReader r(legacy);
  r.Copy(0, kRecordingSettings35120Size, BytesOf(block));
  TakeFormerModuleIdentities(r, block);
  // One stream per channel, which becomes both the control and the voice stream.
  for (int c = 1; c <= kRecChannels; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    block.ChannelVoipProtocol[i] = r.U8(35120 + i);
    r.Copy(35376 + 6 * i, 6, block.ChannelVoipCtlMac[i]);
    r.Copy(35376 + 6 * i, 6, block.ChannelVoipAudioMac[i]);
    r.Copy(36912 + 4 * i, 4, block.ChannelVoipCtlIp4[i]);
    r.Copy(36912 + 4 * i, 4, block.ChannelVoipAudioIp4[i]);
    r.Copy(37936 + 16 * i, 16, block.ChannelVoipCtlIp6[i]);
    r.Copy(37936 + 16 * i, 16, block.ChannelVoipAudioIp6[i]);
    block.ChannelVoipCtlCheck[i] = r.U8(42032 + i);
    block.ChannelVoipAudioCheck[i] = r.U8(42032 + i);
    block.ChannelVoipCtlPort1[i] = r.U16(42288 + 2 * i);
    block.ChannelVoipCtlPort2[i] = r.U16(42288 + 2 * i);
    block.ChannelVoipCtlTransport[i] = r.U8(42800 + i);
    block.ChannelVoipAudioTransport[i] = r.U8(42800 + i);
    PutText(block.ChannelVoipId[i], r, 43056 + 17 * i, 16);
  }
  for (int s = 1; s <= kRecK6Modules; ++s) {
    const std::size_t i = static_cast<std::size_t>(s - 1);
    block.VoipModuleLcdMode[i] = r.U8(47408 + i);
    block.VoipModuleLanRx[i] = r.U8(47416 + i);
    block.VoipModuleLanTx[i] = r.U8(47424 + i);
  }
  PutText(block.VoipSipLog, r, 47432, 128);
  PutText(block.VoipRtpLog, r, 47561, 128);
  PutText(block.VoipLanLog, r, 47690, 128);
  return true;
}

bool MigrateSettings(std::span<const std::uint8_t> legacy, TRecordingSettings& block) {
  if (!Begin(legacy, kOldRecConfig37892Size, block)) return false;
  const LegacyReader r(legacy);
  block.Autostart = r.U8(0);

  TakeOldChannels(r, kChannels37892, block);
  // The upper 128 channels kept only their addressing; their type names them as virtual.
  for (int c = 129; c <= kRecChannels; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    const std::size_t j = static_cast<std::size_t>(c - 129);
    block.ChannelType[i].SetRaw("Virtual " + std::to_string(c));
    block.ChannelControlMode[i] = r.U8(8577 + j);
    block.ChannelPabxPairing[i] = r.U8(8705 + j);
    PutText(block.ChannelNumber[i], r, 8833 + 17 * j, 16);
    block.ChannelK5Line[i] = r.U8(11009 + j);
    PutText(block.ChannelCtiLine[i], r, 17279 + 9 * j, 8);
  }

  for (int s = 1; s <= 4; ++s) {
    const std::size_t i = static_cast<std::size_t>(s - 1);
    PutText(block.ModulePort[i], r, 18431 + 41 * i, 40);
    PutText(block.ModuleIdentity[i], r, 27940 + 17 * i, 16);
    block.ModuleKind[i] = r.U8(28144 + i);
  }
  for (int s = 5; s <= kRecK6Modules; ++s) block.ModuleKind[s - 1] = ' ';
  for (int n = 1; n <= kRecK5ATRecorders; ++n) {
    PutText(block.K5ATRecorderId[n - 1], r, 28008 + 17 * static_cast<std::size_t>(n - 1), 16);
  }

  TakeFolders(r, 13313, block);
  PutText(block.ArchiveDir, r, 15742, 255);
  // Process and thread priorities and the three engine switches, then the eleven engine
  // options: each a run of bytes in the same order in both layouts.
  r.Copy(15361, 8, ORV_AT(block, ProcessPriority));
  r.Copy(15369, 11, ORV_AT(block, DeleteExpiredCalls));
  block.P7Enabled = r.U8(25727);
  r.Copy(15486, 16, ORV_AT(block, MultiCardPortEnabled));
  r.Copy(15502, 240, ORV_AT(block, Reserved24202));
  block.AutoArchive = r.U8(15998);
  r.Copy(25728, 6 * kRecP7Modules, ORV_AT(block, P7Module));

  TakeReportSettings(r, 27104, block);

  block.AlarmShowMessage = r.U8(28148);
  PutText(block.AlarmLogFile, r, 28149, 255);
  block.AlarmEmailEnabled = r.U8(28405);
  PutText(block.AlarmSender, r, 28406, 127);
  PutText(block.AlarmSmtpHost, r, 28534, 63);
  PutText(block.AlarmSmtpUser, r, 28598, 63);
  PutText(block.AlarmSmtpPassword, r, 28662, 63);
  block.AlarmSmtpAuth = r.U8(28726);
  PutText(block.AlarmRecipient, r, 28727, 127);
  PutText(block.AlarmSubject, r, 28855, 127);
  r.Copy(28983, 7, ORV_AT(block, AlarmOnDiskFull));  // disk full ... BRI synchronisation
  block.AlarmNoRecordingMinutes = r.U16(28990);
  block.AlarmOnTapiLink = r.U8(33369);
  block.AlarmOnDatabaseLink = r.U8(33370);

  PutText(block.CtiDriver, r, 28992, 64);
  block.CtiComPort = r.U8(29057);
  block.CtiComSpeed = r.U32(29058);
  block.CtiComParity = r.U8(29062);
  block.CtiComDataBits = r.U8(29063);
  block.CtiComStopBits = r.U8(29064);
  PutText(block.CtiTcpHost, r, 29065, 64);
  block.CtiTcpPort = r.U16(29130);
  block.CtiOptions1 = r.U8(29132);

  block.RecFilter1Mode = r.U8(29133);
  block.RecFilter2Mode = r.U8(31182);
  for (std::size_t i = 0; i < kRecFilterMasks; ++i) {
    PutText(block.RecFilter1Mask[i], r, 29134 + 256 * i, 255);
    PutText(block.RecFilter2Mask[i], r, 31183 + 256 * i, 255);
  }

  PutText(block.SqlHost, r, 33231, 32);
  block.SqlPort = r.U16(33264);
  PutText(block.SqlUser, r, 33266, 32);
  PutText(block.SqlPassword, r, 33299, 32);
  PutText(block.Reserved30562, r, 33332, 32);
  r.Copy(33365, 3, ORV_AT(block, Reserved30595));
  block.CallerIdFromDatabase = r.U8(33368);

  block.CtiOptions2 = r.U8(33371);
  PutText(block.CtiExtensionsDef, r, 33372, 128);
  PutText(block.CtiTrunksDef, r, 33501, 128);
  block.CtiDatabaseLink = r.U8(33630);
  PutText(block.DChannelTraceDir, r, 33631, 128);

  block.CallingNumberDigits = r.U8(33760);
  PutText(block.DefaultCallingNumber, r, 33761, 16);
  block.DdiDigits = r.U8(35826);
  PutText(block.DefaultDdiNumber, r, 35827, 16);
  for (std::size_t i = 0; i < kRecFilterMasks; ++i) {
    PutText(block.OutgoingNumberRule[i], r, 33778 + 256 * i, 255);
    PutText(block.IncomingNumberRule[i], r, 35844 + 256 * i, 255);
  }
  return true;
}

bool ConvertOldRecConfig(std::span<const std::uint8_t> legacy, TRecordingSettings& block) {
  if (!Begin(legacy, kOldRecConfig9700Size, block)) return false;
  const LegacyReader r(legacy);
  block.Autostart = r.U8(0);

  TakeOldChannels(r, kChannels9700, block);

  TakeFolders(r, 3329, block);
  PutText(block.ArchiveDir, r, 5758, 255);
  r.Copy(5377, 8, ORV_AT(block, ProcessPriority));
  block.DeleteExpiredCalls = r.U8(5385);
  block.DeleteExpiredRecordings = r.U8(5386);
  block.JoinedCallsEnabled = r.U8(5387);
  block.BillingDelayTime = r.U8(5388);
  // The old switch becomes the first export mode, whatever non-zero value it held.
  block.AutoExportMode = r.U8(5389) != 0 ? 1 : 0;
  block.AutoDeleteRegistrations = r.U8(5390);
  block.DeleteRegistrationsAge = r.U8(5391);
  block.DeleteWhenBufferFull = r.U8(5392);
  PutText(block.ModulePort[0], r, 5461, 40);
  r.Copy(5502, 240, ORV_AT(block, Reserved24202));
  block.AutoArchive = r.U8(6014);
  block.P7Enabled = r.U8(8447);
  r.Copy(8448, 6 * kRecP7Modules, ORV_AT(block, P7Module));

  TakeReportSettings(r, 8864, block);
  return true;
}

#undef ORV_AT

RecordingSettingsOrigin LoadOrUpgradeRecordingSettings(const std::string& dataFolder) {
  const std::string current = dataFolder + kRecordingSettingsFile;
  if (LoadRecordingSettings(current)) return RecordingSettingsOrigin::Current;

  const std::string old = dataFolder + kOldRecConfigFile;
  using Converter = bool (*)(std::span<const std::uint8_t>, TRecordingSettings&);
  struct Step {
    const std::string* file;
    std::size_t size;
    Converter convert;
    RecordingSettingsOrigin origin;
  };
  const Step steps[] = {
      {&current, kRecordingSettings123699Size, ConvertRecordingSettingsFrom123699,
       RecordingSettingsOrigin::From123699},
      {&current, kRecordingSettings123435Size, ConvertRecordingSettingsFrom123435,
       RecordingSettingsOrigin::From123435},
      {&current, kRecordingSettings47819Size, ConvertRecordingSettingsFrom47819,
       RecordingSettingsOrigin::From47819},
      {&current, kRecordingSettings35120Size,
       [](std::span<const std::uint8_t> legacy, TRecordingSettings& block) {
         Zero(block);
         if (legacy.size() != kRecordingSettings35120Size) return false;
         std::memcpy(BytesOf(block), legacy.data(), legacy.size());
         ConvertRecordingSettingsFrom35120(block);
         return true;
       },
       RecordingSettingsOrigin::From35120},
      {&old, kOldRecConfig37892Size, MigrateSettings, RecordingSettingsOrigin::From37892},
  };

  const auto block = std::make_unique<TRecordingSettings>();
  std::vector<std::uint8_t> legacy;
  bool currentTried = false;
  for (const Step& step : steps) {
    if (step.file != &current && !currentTried) {
      // Nagrywanie.K5P, when there is one, loads in no layout: it is damaged, and whatever
      // replaces it must not be saved over it.
      (void)KeepDamagedFile(current);
      currentTried = true;
    }
    legacy.assign(step.size, 0);
    // An older layout is known by its length alone: a file of any other length (a current file
    // cut short) is damaged, not an older layout, and only a copy of the layout can stand in.
    if (!SafeConfigLoadExact(*step.file, legacy.data(), static_cast<std::int32_t>(step.size)))
      continue;
    if (!step.convert(legacy, *block)) continue;
    WriteRecordingSettings(block.get());
    return step.origin;
  }

  std::error_code ec;
  const bool oldExists = std::filesystem::is_regular_file(old, ec);
  std::uintmax_t oldSize = oldExists ? std::filesystem::file_size(old, ec) : 0;
  if (ec) oldSize = 0;
  if (oldSize > kOldRecConfig9700Size) {
    (void)KeepDamagedFile(old);
    return RecordingSettingsOrigin::NotLoaded;
  }

  // A file of another length, or one that fails its copies, is damaged: it is kept aside and
  // the conversion starts from zeros.
  legacy.assign(kOldRecConfig9700Size, 0);
  const bool loaded =
      SafeConfigLoadExact(old, legacy.data(), static_cast<std::int32_t>(kOldRecConfig9700Size));
  if (!loaded) {
    legacy.assign(kOldRecConfig9700Size, 0);
    (void)KeepDamagedFile(old);
  }
  // Without the file (and no copy of it) this is a fresh installation: nothing is converted, so
  // there is nothing to announce, but the block still gets the same starting values.
  const bool converting = loaded || oldExists;
  if (converting) {
    ShowMessageBox(kOldRecConfigMessage, "Informacja", kMbIconInformation,
                   kOldRecConfigMessageTimeoutMs, kIdOk);
  }
  (void)ConvertOldRecConfig(legacy, *block);
  WriteRecordingSettings(block.get());
  return converting ? RecordingSettingsOrigin::From9700 : RecordingSettingsOrigin::Defaults;
}

// ---- Network users ------------------------------------------------------------------------

namespace {
constexpr std::size_t kLegacyUsersBytes = sizeof(TNetUser) * kNetUsersLegacyCount;
}  // namespace

void NetUsersFromLegacy(const TNetUsersLegacy& legacy, TNetUsers& users) {
  users.ServerEnabled = legacy.ServerEnabled;
  users.ServerPort = legacy.ServerPort;
  std::memcpy(reinterpret_cast<std::uint8_t*>(&users) + offsetof(TNetUsers, Users),
              reinterpret_cast<const std::uint8_t*>(&legacy) + offsetof(TNetUsersLegacy, Users),
              kLegacyUsersBytes);
}

void NetUsersToLegacy(const TNetUsers& users, TNetUsersLegacy& legacy) {
  std::memset(&legacy, 0, sizeof legacy);
  legacy.ServerEnabled = users.ServerEnabled;
  legacy.ServerPort = users.ServerPort;
  std::memcpy(reinterpret_cast<std::uint8_t*>(&legacy) + offsetof(TNetUsersLegacy, Users),
              reinterpret_cast<const std::uint8_t*>(&users) + offsetof(TNetUsers, Users),
              kLegacyUsersBytes);
}

bool WriteNetUsersLegacyBlock(const void* data, std::size_t len) {
  if (len != kNetUsersLegacySize) return false;
  const auto legacy = std::make_unique<TNetUsersLegacy>();
  std::memcpy(legacy.get(), data, len);
  // Users 17-32 are not in the legacy block: they keep what the record holds.
  const auto users = std::make_unique<TNetUsers>();
  ReadNetUsers(users.get());
  NetUsersFromLegacy(*legacy, *users);
  WriteNetUsers(users.get());
  return true;
}

void ReadNetUsersLegacyBlock(void* dest) {
  const auto users = std::make_unique<TNetUsers>();
  ReadNetUsers(users.get());
  const auto legacy = std::make_unique<TNetUsersLegacy>();
  NetUsersToLegacy(*users, *legacy);
  std::memcpy(dest, legacy.get(), sizeof *legacy);
}

NetUsersOrigin LoadOrConvertNetUsers(const std::string& dataFolder) {
  if (LoadNetUsersFile(dataFolder + kNetUsersFile)) return NetUsersOrigin::Current;
  const auto legacy = std::make_unique<TNetUsersLegacy>();
  if (!SafeConfigLoadOrKeep(dataFolder + kNetUsersLegacyFile, legacy.get(),
                            static_cast<std::int32_t>(kNetUsersLegacySize))) {
    return NetUsersOrigin::NotLoaded;
  }
  const auto users = std::make_unique<TNetUsers>();  // users 17-32 empty
  NetUsersFromLegacy(*legacy, *users);
  WriteNetUsers(users.get());
  ShowMessageBox(kNetUsersConvertedMessage, "Informacja", kMbIconInformation,
                 kNetUsersConvertedTimeoutMs, kIdOk);
  return NetUsersOrigin::Converted;
}

// ---- Billing profiles ---------------------------------------------------------------------

namespace {

// Where the old image keeps the parts of plan entry e.
constexpr std::size_t kOldPlanPart = 365;            // 16 x 365: the plan part, as in the entry
constexpr std::size_t kOldOperatorPart = 5840;       // 16 x 101: the operator part
constexpr std::size_t kOldOperatorPartSize = 101;
constexpr std::size_t kOldTransferCallMode = 7456;
constexpr std::size_t kOldLocalCallMode = 7457;
constexpr std::size_t kOldClipDigits = 7458;         // 16 x 7
constexpr std::size_t kOldCorrections = 7570;        // 16 x 272: 8 "from", then 8 "to" texts
constexpr std::size_t kOldCorrectionSet = 272;

TDateTime OldDate(const LegacyReader& r, std::size_t off) {
  std::uint8_t b[sizeof(TDateTime)];
  r.Copy(off, sizeof b, b);
  TDateTime d;
  std::memcpy(&d, b, sizeof d);
  return d;
}

}  // namespace

std::string OldBillingProfileFile(int profile) {
  if (profile == 0) return "K5T.K5C";
  if (profile < 1 || profile >= kBillingProfileCount) return {};
  return "K5T.PF" + std::to_string(profile);
}

bool ConvertOldBillingProfile(std::span<const std::uint8_t> old, int profile,
                              TProfiles& profiles) {
  if (old.size() != kOldBillingProfileSize || profile < 0 || profile >= kBillingProfileCount)
    return false;
  const LegacyReader r(old);
  TBillingProfile& to = profiles.Profile[profile];
  for (int e = 0; e < kPlanEntryCount; ++e) {
    TPlanEntry& p = to.Plans[e];
    const std::size_t a = kOldPlanPart * static_cast<std::size_t>(e);
    PutText(p.PlanName, r, a, 64);
    PutText(p.PrefixTable, r, a + 65, 64);
    PutText(p.TariffTable, r, a + 130, 64);
    PutText(p.HolidayTable, r, a + 195, 64);
    PutText(p.ClipTable, r, a + 260, 64);
    PutText(p.LocalPrefix, r, a + 325, 6);
    p.CutLocalPrefix = r.U8(a + 332);
    PutText(p.LocalInsertDigits, r, a + 333, 6);
    PutText(p.OtherInsertDigits, r, a + 340, 6);
    p.PlanChangeDate1 = OldDate(r, a + 347);
    p.NextPlan1 = r.U8(a + 355);
    p.PlanChangeDate2 = OldDate(r, a + 356);
    p.NextPlan2 = r.U8(a + 364);

    PutText(p.ClipInsertDigits, r, kOldClipDigits + 7 * static_cast<std::size_t>(e), 6);
    const std::size_t c = kOldCorrections + kOldCorrectionSet * static_cast<std::size_t>(e);
    for (int k = 0; k < kPrefixCorrectionCount; ++k) {
      PutText(p.PrefixCorrectionFrom[k], r, c + 17 * static_cast<std::size_t>(k), 16);
      PutText(p.PrefixCorrectionTo[k], r, c + 136 + 17 * static_cast<std::size_t>(k), 16);
    }

    const std::size_t b = kOldOperatorPart + kOldOperatorPartSize * static_cast<std::size_t>(e);
    PutText(p.OperatorName, r, b, 64);
    p.OperatorPlan = r.U8(b + 65);
    p.OperatorBillingMode = r.U8(b + 66);
    PutText(p.OutgoingPrefix, r, b + 67, 6);
    p.CutOutgoingPrefix = r.U8(b + 74);
    PutText(p.OperatorPrefix, r, b + 75, 16);
    p.CutOperatorPrefix = r.U8(b + 92);
    PutText(p.LegacyOperatorPrefix, r, b + 93, 6);
    p.LegacyOperatorSwitch = r.U8(b + 100);
  }
  to.TransferCallMode = r.U8(kOldTransferCallMode);
  to.LocalCallMode = r.U8(kOldLocalCallMode);
  return true;
}

ProfilesOrigin LoadOrConvertProfiles(const std::string& dataFolder) {
  const std::string current = dataFolder + kProfilesFile;
  if (LoadProfiles(current)) return ProfilesOrigin::Current;
  // Into what the failed load left (zeros without a file or a good copy), one profile at a time.
  const auto profiles = std::make_unique<TProfiles>();
  ReadProfiles(profiles.get());
  std::vector<std::uint8_t> old(kOldBillingProfileSize);
  bool converted = false;
  for (int p = 0; p < kBillingProfileCount; ++p) {
    if (SafeConfigLoad(dataFolder + OldBillingProfileFile(p), old.data(),
                       static_cast<std::int32_t>(old.size()))) {
      converted = true;
    } else {
      std::fill(old.begin(), old.end(), 0);
    }
    (void)ConvertOldBillingProfile(old, p, *profiles);
  }
  WriteProfiles(profiles.get());
  const bool saved = SaveProfiles(current);
  if (converted) {
    ShowMessageBox(kProfilesConvertedMessage, "Informacja", kMbIconInformation,
                   kProfilesConvertedTimeoutMs, kIdOk);
  }
  if (!saved) return ProfilesOrigin::NotSaved;
  return converted ? ProfilesOrigin::Converted : ProfilesOrigin::Defaults;
}

}  // namespace orv
