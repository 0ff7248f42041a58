#pragma once
// What the register and day-file tests and benchmarks set up: the process blocks they touch,
// saved and restored; the data folder in a scratch folder; drives that tests declare full,
// read-only or roomy; local ring files written byte by byte from the header layout; finished
// recordings and call records. No test framework here.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "billing/UDriveSpace.h"
#include "billing/UFinishedCalls.h"
#include "billing/URecordingImage.h"
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/UNetUsers.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/URozRecEx.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k6/URecordingSlots.h"
#include "tests/support/TestSupport.h"

namespace orv::regtest {

// Drives by folder: a folder not declared has 1 TiB free of 2 TiB.
class FakeDrives {
 public:
  FakeDrives() {
    std::lock_guard l(Mutex());
    Table().clear();
    SetDriveSpaceQuery(&Query);
  }
  ~FakeDrives() {
    SetDriveSpaceQuery(nullptr);
    std::lock_guard l(Mutex());
    Table().clear();
  }
  FakeDrives(const FakeDrives&) = delete;
  FakeDrives& operator=(const FakeDrives&) = delete;

  void Set(const std::string& folder, std::uint64_t freeBytes, bool readOnly = false,
           std::uint64_t totalBytes = 2ull << 40) {
    std::lock_guard l(Mutex());
    Table()[folder] = TDriveSpace{freeBytes, totalBytes, readOnly};
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, TDriveSpace>& Table() {
    static std::map<std::string, TDriveSpace> t;
    return t;
  }
  static bool Query(const std::string& folder, TDriveSpace& out) {
    std::lock_guard l(Mutex());
    const auto it = Table().find(folder);
    out = it != Table().end() ? it->second : TDriveSpace{1ull << 40, 2ull << 40, false};
    return true;
  }
};

// The recording settings, network users and text settings are saved and put back; the recording
// state, channel state, control block, status block, slot tables and finished-call queue start
// and end empty; the ring copy does not pause; the data folder is a scratch folder.
class RegisterScope {
 public:
  RegisterScope() : settings_(kRecordingSettingsSize), users_(kNetUsersSize) {
    ReadRecordingSettings(settings_.data());
    ReadNetUsers(users_.data());
    text_ = MutableTextSettings();
    savedFolder_ = GetDataFolder();
    Reset();
    (void)LoadWorkFolderFrom(data.path());
    SetRingCopyPauseMs(0);
  }
  ~RegisterScope() {
    Reset();
    SetRingCopyPauseMs(kRingCopyPauseMs);
    WriteRecordingSettings(settings_.data());
    WriteNetUsers(users_.data());
    MutableTextSettings() = text_;
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }
  RegisterScope(const RegisterScope&) = delete;
  RegisterScope& operator=(const RegisterScope&) = delete;

  static void Reset() {
    ClearRecordingState();
    ClearChannelState();
    ClearRecordingControl();
    InitSystemStatus();
    ClearRecordingSlotsUsed();
    std::lock_guard l(CallQueueLock());
    for (int i = 0; i < kFinishedCallSlots; ++i)
      std::memset(&FinishedCallSlotAt(i), 0, sizeof(TFinishedCallSlot));
  }

  test::KeepCurrentFolder keepFolder;
  test::TempDir data;

 private:
  std::vector<std::uint8_t> settings_;
  std::vector<std::uint8_t> users_;
  TTextSettings text_;
  std::string savedFolder_;
};

// A local ring file: the 18-byte header as given, then the file's bytes from offset 18 (audio),
// or, for a sparse ring, its length set and only the given pieces written.
inline void WriteRingHeader(int fd, std::uint32_t size, std::uint32_t used, std::uint32_t writePos,
                            std::uint8_t wrapped, std::uint32_t total, std::uint8_t format) {
  std::uint8_t h[18];
  std::memcpy(h + 0, &size, 4);
  std::memcpy(h + 4, &used, 4);
  std::memcpy(h + 8, &writePos, 4);
  h[12] = wrapped;
  std::memcpy(h + 13, &total, 4);
  h[17] = format;
  (void)PwriteFully(fd, h, sizeof h, 0);
}

// An unwrapped ring holding the audio.
inline void WriteRing(const std::string& path, std::uint8_t format,
                      const std::vector<std::uint8_t>& audio) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  const auto used = static_cast<std::uint32_t>(18 + audio.size());
  WriteRingHeader(fd, kRecFileSizeLimit, used, used, 0, static_cast<std::uint32_t>(audio.size()),
                  format);
  (void)PwriteFully(fd, audio.data(), audio.size(), 18);
  ::close(fd);
}

// Bytes that tell their position: byte i is (i * 7 + seed) mod 251.
inline std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed = 0) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
  return v;
}

// A finished recording of the channel whose local file is path.
inline TRecordingSlot Slot(std::uint16_t channel, const std::string& path, TDateTime start,
                           std::int32_t samples, std::int32_t pairing = 0) {
  TRecordingSlot s = ZeroRecordingSlot();
  s.Used = 1;
  s.Channel = channel;
  s.PairingNumber = pairing;
  s.FileName.Set(path);
  s.StartTime = start;
  s.RecordedSamples = samples;
  s.Signal.Tei = 255;
  s.Signal.Crv = 0xFFFF;
  return s;
}

// A call record of the extension at the time.
inline TRozRecEx Call(const std::string& extension, TDateTime when, std::uint16_t seconds,
                      std::uint8_t type = kTypOutgoing) {
  TRozRecEx r = ZeroRozRec();
  r.NumerAbonenta.Set(extension);
  r.DataRozmowy = when;
  r.CzasTrwania = seconds;
  r.TypRozmowy = type;
  return r;
}

// Records as they lie in a register file.
inline std::vector<TRozRecEx> ReadRecords(const std::string& path) {
  const auto bytes = test::ReadFile(path);
  std::vector<TRozRecEx> out(bytes.size() / sizeof(TRozRecEx));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TRozRecEx));
  return out;
}

inline void WriteRecords(const std::string& path, const std::vector<TRozRecEx>& records) {
  test::WriteFile(path, records.data(), records.size() * sizeof(TRozRecEx));
}

}  // namespace orv::regtest
