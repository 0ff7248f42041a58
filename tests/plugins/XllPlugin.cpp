// An SMDR decoder plug-in for the collector tests and the setup dialog's decoder menu: call-data
// lines "extension;number;seconds" ended by LF become records (NumerAbonenta, NumerWybrany,
// CzasTrwania, TypRozmowy 0). Written from the entry points alone; the record is written as 512
// raw bytes at its documented offsets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {
constexpr std::size_t kRecord = 512;
constexpr std::size_t kNumerAbonenta = 51;  // short string of 16
constexpr std::size_t kNumerWybrany = 68;   // short string of 31
constexpr std::size_t kCzasTrwania = 134;   // 16 bits, little-endian
std::string g_pending;
std::deque<std::vector<std::uint8_t>> g_records;
std::string g_folder;
int g_profile = -1;
int g_about = 0;   // calls of K5XLLAbout
int g_change = 0;  // calls of K5XLLChange

void PutShort(std::uint8_t* rec, std::size_t off, const std::string& s, std::size_t cap) {
  const std::size_t n = s.size() < cap ? s.size() : cap;
  rec[off] = static_cast<std::uint8_t>(n);
  std::memcpy(rec + off + 1, s.data(), n);
}
}  // namespace

extern "C" {
std::int32_t K5XLLSetup(const unsigned char* katalog, void*, std::uint8_t profil) {
  g_folder.assign(reinterpret_cast<const char*>(katalog + 1), katalog[0]);
  g_profile = profil;
  return 0;
}
std::int32_t K5XLLAddData(const std::uint8_t* buf, std::int32_t size) {
  g_pending.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(size));
  std::size_t nl;
  while ((nl = g_pending.find('\n')) != std::string::npos) {
    const std::string line = g_pending.substr(0, nl);
    g_pending.erase(0, nl + 1);
    const std::size_t a = line.find(';');
    const std::size_t b = line.find(';', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::vector<std::uint8_t> rec(kRecord, 0);
    PutShort(rec.data(), kNumerAbonenta, line.substr(0, a), 16);
    PutShort(rec.data(), kNumerWybrany, line.substr(a + 1, b - a - 1), 31);
    const unsigned long secs = std::strtoul(line.c_str() + b + 1, nullptr, 10);
    rec[kCzasTrwania] = static_cast<std::uint8_t>(secs & 0xFF);
    rec[kCzasTrwania + 1] = static_cast<std::uint8_t>(secs >> 8);
    g_records.push_back(std::move(rec));
  }
  return 0;
}
std::int32_t K5XLLGetRoz(void* rec) {
  if (g_records.empty()) return -1;
  std::memcpy(rec, g_records.front().data(), kRecord);
  g_records.pop_front();
  return 0;
}
std::int32_t K5XLLClose() {
  g_pending.clear();
  g_records.clear();
  return 0;
}
// The setup dialog's commands "Informacja" and "Ustawienia": only counted.
void K5XLLAbout() { ++g_about; }
void K5XLLChange() { ++g_change; }
// For the tests: how often each was called.
void XllTestCalls(int* about, int* change) {
  *about = g_about;
  *change = g_change;
}
// For the tests: what K5XLLSetup was given.
void XllTestSetup(char* folder, int cap, int* profile) {
  std::strncpy(folder, g_folder.c_str(), static_cast<std::size_t>(cap - 1));
  folder[cap - 1] = 0;
  *profile = g_profile;
}
}
