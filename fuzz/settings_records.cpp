// Settings records that come from outside (a file, a block a client sent): any bytes copied in
// whole must read back through every text accessor without reading past a field, and copy out
// unchanged. The first byte picks the record; the rest fills it from its start.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"

namespace {

// Builds a record of exactly len bytes, since the Write functions get a bare pointer and no
// length. With len 100, a 10-byte input is followed by 90 zeros, and a 150-byte input loses its
// last 50.
std::vector<unsigned char> Fill(const std::uint8_t* data, std::size_t size, std::size_t len) {
  std::vector<unsigned char> block(len, 0);
  std::memcpy(block.data(), data, size < len ? size : len);
  return block;
}

// Aborts rather than using assert, so the checks also hold in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Stores the whole block, runs the getters, then copies the block out. Comparing last means a
// getter that altered the stored record would be caught too.
void RecordingSettings(const std::vector<unsigned char>& in) {
  orv::WriteRecordingSettings(in.data());
  // Runs one past each end of channels 1 to 256, so the getters also meet the numbers 0 and 257.
  for (int c = 0; c <= 257; ++c) {
    const auto ch = static_cast<std::uint16_t>(c);
    // The factor of three leaves room for text growing in UTF-8: one Windows-1250 byte such as
    // 0x80, the euro sign, becomes three. A 40-byte field may thus give up to 120 bytes.
    Check(orv::GetChannelType(ch).size() <= 40 * 3);
    Check(orv::GetChannelNumber(ch).size() <= 16 * 3);
    Check(orv::GetChannelCtiLine(ch).size() <= 8 * 3);
    Check(orv::GetChannelVoipId(ch).size() <= 16 * 3);
  }
  for (int n = 0; n <= 9; ++n) {
    const auto slot = static_cast<std::uint8_t>(n);
    (void)orv::GetModulePort(slot);
    (void)orv::GetModuleIdentity(slot);
    (void)orv::GetK5ATRecorderId(slot);
    (void)orv::GetRecFilter1Mask(slot);
    (void)orv::GetRecFilter2Mask(slot);
    (void)orv::GetOutgoingNumberRule(slot);
    (void)orv::GetIncomingNumberRule(slot);
    const orv::TInstConf conf = orv::ReadModuleConfig(slot);
    for (const auto& t : conf.ChanType) Check(t.Get().size() <= 32 * 3);
  }
  (void)orv::GetRecMainDir();
  (void)orv::GetArchiveDir();
  (void)orv::GetReportSubject();
  (void)orv::GetSqlPassword();
  (void)orv::GetDChannelTraceDir();
  (void)orv::GetVoipLanLog();
  std::vector<unsigned char> out(orv::kRecordingSettingsSize);
  orv::ReadRecordingSettings(out.data());
  // Vector equality compares lengths as well as bytes, so the input must have been filled to this
  // same record size.
  Check(out == in);
}

void NetUsers(const std::vector<unsigned char>& in) {
  orv::WriteNetUsers(in.data());
  for (int u = 0; u <= 33; ++u) {
    const auto user = static_cast<std::uint8_t>(u);
    Check(orv::GetNetUserName(user).size() <= 16 * 3);
    // The longest field checked here: the bound is 3075 bytes.
    Check(orv::GetNetUserRange(user).size() <= 1025 * 3);
    (void)orv::GetNetUserPassword(user);
  }
  std::vector<unsigned char> out(orv::kNetUsersSize);
  orv::ReadNetUsers(out.data());
  Check(out == in);
}

void BillingSettings(const std::vector<unsigned char>& in) {
  orv::WriteBillingSettings(in.data());
  for (int n = 0; n <= 9; ++n) {
    Check(orv::GetRecorderLocation(static_cast<std::uint8_t>(n)).size() <= 8 * 3);
  }
  std::vector<unsigned char> out(orv::kBillingSettingsSize);
  orv::ReadBillingSettings(out.data());
  Check(out == in);
}

void Profiles(const std::vector<unsigned char>& in) {
  orv::WriteProfiles(in.data());
  // The three nested loops make 10 * 17 * 10 = 1700 calls of the innermost getter per input,
  // whatever the input's size.
  for (int p = 0; p <= 9; ++p) {
    for (int e = 0; e <= 16; ++e) {
      const auto pp = static_cast<std::uint8_t>(p), ee = static_cast<std::uint8_t>(e);
      Check(orv::GetProfilePlanName(pp, ee).size() <= 64 * 3);
      Check(orv::GetProfileLocalPrefix(pp, ee).size() <= 6 * 3);
      Check(orv::GetProfileOperatorPrefix(pp, ee).size() <= 16 * 3);
      for (int k = 0; k <= 9; ++k) {
        (void)orv::GetProfilePrefixCorrectionTo(pp, ee, static_cast<std::uint8_t>(k));
      }
      (void)orv::GetProfilePlanChangeDate2(pp, ee);
    }
  }
  std::vector<unsigned char> out(orv::kProfilesSize);
  orv::ReadProfiles(out.data());
  Check(out == in);
}

}  // namespace

// The stored records outlive a call, but each run overwrites its chosen record in full before
// reading it. An input of one byte is still useful: it tests a record of zeros.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t n = size - 1;
  // The remainder maps every first byte to a record: 6 gives 2, the billing settings, and 7 gives
  // 3, the profiles.
  switch (data[0] % 4) {
    case 0: RecordingSettings(Fill(body, n, orv::kRecordingSettingsSize)); break;
    case 1: NetUsers(Fill(body, n, orv::kNetUsersSize)); break;
    case 2: BillingSettings(Fill(body, n, orv::kBillingSettingsSize)); break;
    default: Profiles(Fill(body, n, orv::kProfilesSize)); break;
  }
  return 0;
}
