// The settings files as the server and Lumo load them at start-up: one record's file and up to
// three copies in _Store, made from the input, go through the record's own loader, with the
// store's length and CRC checks, the restore from the copies, the older layouts and their
// conversions, and the keeping aside of a damaged file. None may read outside what it was given,
// loop without end or crash, whatever the file and the copies hold.
//
// Input: record, layout, form, then segments of a 16-bit little-endian length and that many
// bytes: the first is the file, the others the copies. Form bits 0-1: no file, the bytes as they
// are, padded or cut to the layout's length, or one byte longer; bits 2-3: the number of copies;
// bits 4-6: which copies are made well-formed (header, zlib stream and CRC of the bytes padded to
// the layout's length) rather than written raw.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USettingsUpgrade.h"
#include "k5/UK5Inst.h"
#include "lumo/ULumoCnf.h"

using namespace orv;

namespace {

struct Record {
  const char* file;
  std::vector<std::size_t> lengths;  // the layouts the loader knows, current first
  void (*load)(const std::string& folder);
};

void RecordingSettings(const std::string& f) { (void)LoadOrUpgradeRecordingSettings(f); }
void NetUsers(const std::string& f) { (void)LoadOrConvertNetUsers(f); }
void BillingSettings(const std::string& f) { (void)LoadBillingSettings(f + kBillingSettingsFile); }
void Profiles(const std::string& f) { (void)LoadProfiles(f + kProfilesFile); }
void NumberGroups(const std::string& f) { (void)LoadNumberGroups(f); }
void Accounts(const std::string& f) { (void)LoadAccounts(f); }
void Rules(const std::string& f) { (void)LoadRules(f); }
void SipTable(const std::string& f) { (void)LoadSipTable(f + "SipTab.K5P"); }
void LoginGroup(const std::string& f) { (void)LoadLoginGroup(f + "LoginGrp.K5P"); }
void K5Instances(const std::string& f) { (void)LoadK5InstTable(f); }
void LumoConfig(const std::string& f) {
  TLumoCnf c;
  (void)LoadLumoCnf(f + "Lumo1.K5P", f, c);
}

const Record kRecords[] = {
    {kRecordingSettingsFile,
     {kRecordingSettingsSize, kRecordingSettings123699Size, kRecordingSettings123435Size,
      kRecordingSettings47819Size, kRecordingSettings35120Size},
     RecordingSettings},
    {kOldRecConfigFile, {kOldRecConfig37892Size, kOldRecConfig9700Size}, RecordingSettings},
    {kNetUsersFile, {kNetUsersSize}, NetUsers},
    {kNetUsersLegacyFile, {kNetUsersLegacySize}, NetUsers},
    {kBillingSettingsFile, {kBillingSettingsSize}, BillingSettings},
    {kProfilesFile, {kProfilesSize}, Profiles},
    {"NumerGrp.K5P", {kNumerGrpFileSize}, NumberGroups},
    {"UserGrp.K5P", {kUserGrpFileSize}, Accounts},
    {"RulesGrp.K5P", {kRulesGrpFileSize}, Rules},
    {"SipTab.K5P", {sizeof(TSipTable)}, SipTable},
    {"LoginGrp.K5P", {kLoginGroupSize}, LoginGroup},
    {kK5InstTableFile, {kK5InstTableSize}, K5Instances},
    {"Lumo1.K5P", {kLumoCnfSize}, LumoConfig},
};

class Input {
 public:
  Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::uint8_t Byte() { return pos_ < n_ ? d_[pos_++] : 0; }
  std::vector<unsigned char> Segment() {
    std::size_t len = Byte();
    len |= std::size_t{Byte()} << 8;
    len = std::min(len, n_ - pos_);
    std::vector<unsigned char> out(d_ + pos_, d_ + pos_ + len);
    pos_ += len;
    return out;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A copy as the store writes it, of the bytes padded with zeros or cut to len. zlib's own CRC-32
// and stream, fed the zeros piece by piece: the large records stay cheap to fuzz.
std::vector<unsigned char> WellFormedCopy(std::vector<unsigned char> bytes, std::size_t len) {
  if (bytes.size() > len) bytes.resize(len);
  static const unsigned char zeros[65536] = {};
  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) return {};
  std::vector<unsigned char> out(sizeof(TSafeConfigHeader));
  uLong crc = crc32(0, Z_NULL, 0);
  unsigned char chunk[65536];
  auto feed = [&](const unsigned char* p, std::size_t n, int flush) {
    crc = crc32(crc, p, static_cast<uInt>(n));
    zs.next_in = const_cast<Bytef*>(p);
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = chunk;
      zs.avail_out = sizeof chunk;
      (void)deflate(&zs, flush);
      out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    } while (zs.avail_out == 0);
  };
  feed(bytes.data(), bytes.size(), Z_NO_FLUSH);
  for (std::size_t left = len - bytes.size(); left > 0;) {
    const std::size_t n = std::min(left, sizeof zeros);
    feed(zeros, n, Z_NO_FLUSH);
    left -= n;
  }
  feed(zeros, 0, Z_FINISH);
  deflateEnd(&zs);
  TSafeConfigHeader h{};
  std::memcpy(h.Magic, kSafeConfigMagic, sizeof h.Magic);
  h.DataLength = static_cast<std::int32_t>(len);
  h.DataCrc32 = static_cast<std::uint32_t>(crc);
  h.CompressedLength = static_cast<std::int32_t>(out.size() - sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

std::string Folder() {
  static const std::string folder = [] {
    // In memory where there is a memory file system: every save flushes its file and folder.
    std::string tmpl = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    tmpl += "/orv_fuzz_settings_XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    if (!d) std::abort();
    static std::string made = d;
    std::atexit([] { std::filesystem::remove_all(made); });
    return made + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = Folder();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove_all(e.path(), ec);

  Input in(data, size);
  const Record& rec = kRecords[in.Byte() % std::size(kRecords)];
  const std::size_t len = rec.lengths[in.Byte() % rec.lengths.size()];
  const std::uint8_t form = in.Byte();
  const std::string name = rec.file;
  const std::string file = folder + name;

  std::vector<unsigned char> bytes = in.Segment();
  switch (form & 3) {
    case 0: break;
    case 1: Write(file, bytes); break;
    case 2: bytes.resize(len, 0); Write(file, bytes); break;
    default: bytes.resize(len + 1, 0); Write(file, bytes); break;
  }
  const int copies = (form >> 2) & 3;
  if (copies > 0) std::filesystem::create_directory(folder + "_Store", ec);
  const std::size_t dot = name.rfind('.');
  for (int i = 0; i < copies; ++i) {
    std::vector<unsigned char> copy = in.Segment();
    if ((form >> (4 + i)) & 1) copy = WellFormedCopy(std::move(copy), len);
    Write(folder + "_Store/_" + name.substr(0, dot) + "2020010100000" + std::to_string(i) +
              name.substr(dot),
          copy);
  }
  rec.load(folder);
  return 0;
}
