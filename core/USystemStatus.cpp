#include "core/USystemStatus.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/UConvert.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"

namespace orv {
namespace {

// The image in its packed layout. Its integer and flag slots are not used in memory: those
// fields live in Live below and are written into the copy by ReadSystemStatus.
TSystemStatus g_Image;

constexpr std::size_t kOffModules = offsetof(TSystemStatus, Modules);
constexpr std::size_t kModuleSize = sizeof(TK6ModuleStatus);
constexpr std::size_t kOffScript = offsetof(TSystemStatus, ScriptStatus);
constexpr std::size_t kScriptSize = sizeof(TScriptStatus);

// Every integer and flag field of the block: name, type, element count, offset of the first
// element in the packed layout, distance between elements.
#define ORV_STATUS_ORDINALS(X)                                                                    \
  X(RecordKind, std::uint8_t, 1, offsetof(TSystemStatus, RecordKind), 1)                          \
  X(RecordSize, std::uint32_t, 1, offsetof(TSystemStatus, RecordSize), 4)                         \
  X(SystemStopped, std::uint8_t, 1, offsetof(TSystemStatus, SystemStopped), 1)                    \
  X(K6BytesReceived, std::uint64_t, 1, offsetof(TSystemStatus, K6BytesReceived), 8)               \
  X(K6BytesSent, std::uint64_t, 1, offsetof(TSystemStatus, K6BytesSent), 8)                       \
  X(K6RateTick, std::uint32_t, 1, offsetof(TSystemStatus, K6RateTick), 4)                         \
  X(K6WindowBytesReceived, std::uint32_t, 1, offsetof(TSystemStatus, K6WindowBytesReceived), 4)   \
  X(K6SendRate, std::uint32_t, 1, offsetof(TSystemStatus, K6SendRate), 4)                         \
  X(K6WindowBytesSent, std::uint32_t, 1, offsetof(TSystemStatus, K6WindowBytesSent), 4)           \
  X(K6CommandsReceived, std::uint32_t, 1, offsetof(TSystemStatus, K6CommandsReceived), 4)         \
  X(K6ReceiveRate, std::uint32_t, 1, offsetof(TSystemStatus, K6ReceiveRate), 4)                   \
  X(K6CommandsSent, std::uint32_t, 1, offsetof(TSystemStatus, K6CommandsSent), 4)                 \
  X(UsbResetCount, std::uint32_t, 1, offsetof(TSystemStatus, UsbResetCount), 4)                   \
  X(AnalogResetCount, std::uint32_t, 1, offsetof(TSystemStatus, AnalogResetCount), 4)             \
  X(IsdnResetCount, std::uint32_t, 1, offsetof(TSystemStatus, IsdnResetCount), 4)                 \
  X(SystemResetCount, std::uint32_t, 1, offsetof(TSystemStatus, SystemResetCount), 4)             \
  X(RecordingsTotal, std::uint32_t, 1, offsetof(TSystemStatus, RecordingsTotal), 4)               \
  X(CallsTotal, std::uint32_t, 1, offsetof(TSystemStatus, CallsTotal), 4)                         \
  X(RegistrationsTotal, std::uint32_t, 1, offsetof(TSystemStatus, RegistrationsTotal), 4)         \
  X(ModuleState, std::uint8_t, 8, kOffModules + offsetof(TK6ModuleStatus, ModuleState), kModuleSize) \
  X(ModuleLinkQuality, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, LinkQuality), kModuleSize) \
  X(ModuleErrorFlags, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, ErrorFlags), kModuleSize) \
  X(ModuleSyncCount, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, SyncCount), kModuleSize) \
  X(ModuleBufferFullCount, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, BufferFullCount), kModuleSize) \
  X(ModuleBufferLevel, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, BufferLevel), kModuleSize) \
  X(ModuleWatchdogCount, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, WatchdogCount), kModuleSize) \
  X(ModuleWatchdog2Count, std::uint32_t, 8, kOffModules + offsetof(TK6ModuleStatus, Watchdog2Count), kModuleSize) \
  X(ModuleLinkState, std::uint8_t, 8, kOffModules + offsetof(TK6ModuleStatus, LinkState), kModuleSize) \
  X(ModuleTxSyncState, std::uint8_t, 8, kOffModules + offsetof(TK6ModuleStatus, TxSyncState), kModuleSize) \
  X(RecordingActive, std::uint8_t, 256, offsetof(TSystemStatus, RecordingActive), 1)              \
  X(RecordedSamples, std::uint32_t, 256, offsetof(TSystemStatus, RecordedSamples), 4)             \
  X(RecPaused, std::uint8_t, 256, offsetof(TSystemStatus, RecPaused), 1)                          \
  X(RecLevel, std::uint16_t, 256, offsetof(TSystemStatus, RecLevel), 2)                           \
  X(LevelMax, std::uint16_t, 256, offsetof(TSystemStatus, LevelMax), 2)                           \
  X(LevelCount, std::uint32_t, 256, offsetof(TSystemStatus, LevelCount), 4)                       \
  X(LevelSum, std::uint32_t, 256, offsetof(TSystemStatus, LevelSum), 4)                           \
  X(PlaybackActive, std::uint8_t, 256, offsetof(TSystemStatus, PlaybackActive), 1)                \
  X(PlayedSamples, std::uint32_t, 256, offsetof(TSystemStatus, PlayedSamples), 4)                 \
  X(ListenChannel, std::uint8_t, 1, offsetof(TSystemStatus, ListenChannel), 1)                    \
  X(IsdnTraceChannel, std::uint16_t, 1, offsetof(TSystemStatus, IsdnTraceChannel), 2)             \
  X(IsdnTei, std::uint8_t, 256, offsetof(TSystemStatus, IsdnTei), 1)                              \
  X(IsdnCrv, std::uint16_t, 256, offsetof(TSystemStatus, IsdnCrv), 2)                             \
  X(PlayAutoStop, std::uint8_t, 256, offsetof(TSystemStatus, PlayAutoStop), 1)                    \
  X(PhoneKeys, std::uint8_t, 256 * 24, offsetof(TSystemStatus, PhoneKeys), 1)                     \
  X(PhoneModel, std::uint8_t, 256, offsetof(TSystemStatus, PhoneModel), 1)                        \
  X(PhoneState, std::uint8_t, 256 * 2, offsetof(TSystemStatus, PhoneState), 1)                    \
  X(PhoneIntercom, std::uint8_t, 256, offsetof(TSystemStatus, PhoneIntercom), 1)                  \
  X(PhoneRing, std::uint8_t, 256, offsetof(TSystemStatus, PhoneRing), 1)                          \
  X(PhoneSpPhone, std::uint8_t, 256, offsetof(TSystemStatus, PhoneSpPhone), 1)                    \
  X(PhoneAutoAnswer, std::uint8_t, 256, offsetof(TSystemStatus, PhoneAutoAnswer), 1)              \
  X(PhoneAutoDial, std::uint8_t, 256, offsetof(TSystemStatus, PhoneAutoDial), 1)                  \
  X(PhoneFwdDnd, std::uint8_t, 256, offsetof(TSystemStatus, PhoneFwdDnd), 1)                      \
  X(PhoneConf, std::uint8_t, 256, offsetof(TSystemStatus, PhoneConf), 1)                          \
  X(PhoneMessage, std::uint8_t, 256, offsetof(TSystemStatus, PhoneMessage), 1)                    \
  X(K6LoopCount, std::uint32_t, 1, offsetof(TSystemStatus, K6LoopCount), 4)                       \
  X(K5LoopCount, std::uint32_t, 1, offsetof(TSystemStatus, K5LoopCount), 4)                       \
  X(P7LoopCount, std::uint32_t, 1, offsetof(TSystemStatus, P7LoopCount), 4)                       \
  X(W8LoopCount, std::uint32_t, 1, offsetof(TSystemStatus, W8LoopCount), 4)                       \
  X(ServerTimerEntered, std::uint32_t, 1, offsetof(TSystemStatus, ServerTimerEntered), 4)         \
  X(ServerTimerFinished, std::uint32_t, 1, offsetof(TSystemStatus, ServerTimerFinished), 4)       \
  X(ClientLinesReceived, std::uint32_t, 1, offsetof(TSystemStatus, ClientLinesReceived), 4)       \
  X(ClientSessionPasses, std::uint32_t, 1, offsetof(TSystemStatus, ClientSessionPasses), 4)       \
  X(PriCard, std::uint8_t, 8, offsetof(TSystemStatus, PriCard), 1)                                \
  X(PriConfigFlag, std::uint8_t, 8, offsetof(TSystemStatus, PriConfigFlag), 1)                    \
  X(PriStatus, std::uint8_t, 8 * 14, offsetof(TSystemStatus, PriStatus), 1)                       \
  X(RingCount, std::uint8_t, 256, offsetof(TSystemStatus, RingCount), 1)                          \
  X(PendingMessageCode, std::uint8_t, 1, offsetof(TSystemStatus, PendingMessageCode), 1)          \
  X(AlarmCode, std::uint8_t, 1, offsetof(TSystemStatus, AlarmCode), 1)                            \
  X(ReportedAlarmCode, std::uint8_t, 1, offsetof(TSystemStatus, ReportedAlarmCode), 1)            \
  X(AlarmModule, std::uint8_t, 1, offsetof(TSystemStatus, AlarmModule), 1)                        \
  X(AlarmChannel, std::uint8_t, 1, offsetof(TSystemStatus, AlarmChannel), 1)                      \
  X(CrmDirection, std::uint8_t, 256, offsetof(TSystemStatus, CrmDirection), 1)                    \
  X(CrmActive, std::uint8_t, 256, offsetof(TSystemStatus, CrmActive), 1)                          \
  X(CrmRinging, std::uint8_t, 256, offsetof(TSystemStatus, CrmRinging), 1)                        \
  X(CrmConnected, std::uint8_t, 256, offsetof(TSystemStatus, CrmConnected), 1)                    \
  X(CrmLecturer, std::int32_t, 256, offsetof(TSystemStatus, CrmLecturer), 4)                      \
  X(ScriptProgramCounter, std::int32_t, 256, kOffScript + offsetof(TScriptStatus, ProgramCounter), kScriptSize) \
  X(ScriptRunning, std::uint8_t, 256, kOffScript + offsetof(TScriptStatus, Running), kScriptSize) \
  X(ScriptError, std::uint8_t, 256, kOffScript + offsetof(TScriptStatus, Error), kScriptSize)     \
  X(ScriptDebugPause, std::uint8_t, 256, kOffScript + offsetof(TScriptStatus, DebugPause), kScriptSize) \
  X(ScriptDebug, std::uint8_t, 1, offsetof(TSystemStatus, ScriptDebug), 1)                        \
  X(P7ReplyTick, std::uint32_t, 1, offsetof(TSystemStatus, P7ReplyTick), 4)                       \
  X(P7LineState, std::uint8_t, 256, offsetof(TSystemStatus, P7LineState), 1)                      \
  X(P7ModuleTimeout, std::uint32_t, 16, offsetof(TSystemStatus, P7ModuleTimeout), 4)              \
  X(K5LinkState, std::int32_t, 1, offsetof(TSystemStatus, K5LinkState), 4)                        \
  X(CtiResult, std::int32_t, 1, offsetof(TSystemStatus, CtiResult), 4)                            \
  X(SqlState, std::uint8_t, 1, offsetof(TSystemStatus, SqlState), 1)                              \
  X(RecordingSlotsUsed, std::uint16_t, 1, offsetof(TSystemStatus, RecordingSlotsUsed), 2)         \
  X(PendingCallSlotsUsed, std::uint16_t, 1, offsetof(TSystemStatus, PendingCallSlotsUsed), 2)     \
  X(FinishedCallSlotsUsed, std::uint16_t, 1, offsetof(TSystemStatus, FinishedCallSlotsUsed), 2)   \
  X(SystemTraceChannel, std::uint8_t, 1, offsetof(TSystemStatus, SystemTraceChannel), 1)

// The integer and flag fields, each a naturally aligned atomic. Constant-initialised to zero.
struct Live {
#define ORV_DECLARE(name, T, count, off, stride) std::atomic<T> name[count];
  ORV_STATUS_ORDINALS(ORV_DECLARE)
#undef ORV_DECLARE
};
Live g_Live;

constexpr auto kRelaxed = std::memory_order_relaxed;

bool ChannelOk(std::uint16_t c) { return c >= 1 && c <= kStatusChannels; }
bool ModuleOk(std::uint8_t m) { return m >= 1 && m <= kStatusK6Modules; }
bool P7ModuleOk(std::uint8_t m) { return m >= 1 && m <= kStatusP7Modules; }

template <class T, std::size_t N>
T Load(const std::atomic<T> (&a)[N], std::size_t i = 0) {
  return a[i].load(kRelaxed);
}
template <class T, std::size_t N>
void Store(std::atomic<T> (&a)[N], T v, std::size_t i = 0) {
  a[i].store(v, kRelaxed);
}

template <class T>
void PutAt(unsigned char* base, std::size_t off, T v) {
  std::memcpy(base + off, &v, sizeof v);
}

// Reads and writes the locked text fields: the conversion to and from UTF-8 happens outside the
// lock, only the fixed-size copy inside it.
template <std::size_t N>
std::string GetText(const ShortString<N>& field) {
  ShortString<N> copy;
  {
    std::lock_guard lock(SystemStatusLock());
    copy = field;
  }
  return copy.Get();
}
template <std::size_t N>
void SetText(ShortString<N>& field, std::string_view utf8) {
  const std::string ansi = ToAnsi(utf8);
  std::lock_guard lock(SystemStatusLock());
  field.SetRaw(ansi);
}

// A date-time of the image by its offset: a reference to the packed member would be a copy
// made before the lock is taken.
TDateTime GetDateAt(std::size_t off) {
  TDateTime v;
  std::lock_guard lock(SystemStatusLock());
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&g_Image) + off, sizeof v);
  return v;
}

// The stored form of a digit string given in ANSI: packed when the setting asks for it.
std::string StoredDigits(std::string ansi) {
  if (ansi.size() > 255) ansi.resize(255);
  return SpecialPackDtmf() ? NumberToBCD(ansi) : ansi;
}

template <std::size_t N>
std::string ShownDigits(const ShortString<N>& field) {
  ShortString<N> copy;
  {
    std::lock_guard lock(SystemStatusLock());
    copy = field;
  }
  if (SpecialPackDtmf()) return FromAnsi(BCDToNumber(copy.Raw()));
  return copy.Get();
}

template <std::size_t N>
void SetDigits(ShortString<N>& field, std::string_view utf8) {
  const std::string stored = StoredDigits(ToAnsi(utf8));
  std::lock_guard lock(SystemStatusLock());
  field.SetRaw(stored);
}

}  // namespace

void InitSystemStatus() {
  std::lock_guard lock(SystemStatusLock());
  std::memset(&g_Image, 0, sizeof g_Image);
#define ORV_CLEAR(name, T, count, off, stride) \
  for (auto& a : g_Live.name) a.store(T{}, kRelaxed);
  ORV_STATUS_ORDINALS(ORV_CLEAR)
#undef ORV_CLEAR
  Store(g_Live.SystemStopped, std::uint8_t{1});
  for (auto& m : g_Live.PhoneModel) m.store(255, kRelaxed);
  for (auto& lines : g_Image.PhoneLcd)
    for (auto& line : lines) line.SetRaw(std::string(kPhoneLcdWidth, ' '));
  Store(g_Live.K5LinkState, std::int32_t{-4});
}

void ReadSystemStatus(void* buffer) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::lock_guard lock(SystemStatusLock());
  std::memcpy(out, &g_Image, sizeof g_Image);
#define ORV_SERIALISE(name, T, count, off, stride)                 \
  for (std::size_t i = 0; i < (count); ++i)                         \
    PutAt<T>(out, (off) + i * (stride), g_Live.name[i].load(kRelaxed));
  ORV_STATUS_ORDINALS(ORV_SERIALISE)
#undef ORV_SERIALISE
}

// ---- scalar fields ----

#define ORV_SCALAR_GET(name, T) \
  T Get##name() { return Load(g_Live.name); }
#define ORV_SCALAR_SET(name, T) \
  void Set##name(T v) { Store(g_Live.name, v); }
#define ORV_SCALAR_ADD(name, T) \
  void Add##name(T n) { g_Live.name[0].fetch_add(n, kRelaxed); }
#define ORV_SCALAR_INC(name, T) \
  void Inc##name() { g_Live.name[0].fetch_add(1, kRelaxed); }

void SetSystemStatusHeaderId(std::uint8_t id) { Store(g_Live.RecordKind, id); }
void SetSystemStatusHeaderSize(std::uint32_t size) { Store(g_Live.RecordSize, size); }

ORV_SCALAR_GET(SystemStopped, std::uint8_t)
ORV_SCALAR_SET(SystemStopped, std::uint8_t)
ORV_SCALAR_ADD(K6BytesReceived, std::uint64_t)
ORV_SCALAR_GET(K6BytesReceived, std::uint64_t)
ORV_SCALAR_SET(K6BytesReceived, std::uint64_t)
ORV_SCALAR_ADD(K6BytesSent, std::uint64_t)
ORV_SCALAR_GET(K6BytesSent, std::uint64_t)
ORV_SCALAR_SET(K6BytesSent, std::uint64_t)
ORV_SCALAR_GET(K6RateTick, std::uint32_t)
ORV_SCALAR_SET(K6RateTick, std::uint32_t)
ORV_SCALAR_ADD(K6WindowBytesReceived, std::uint32_t)
ORV_SCALAR_GET(K6WindowBytesReceived, std::uint32_t)
ORV_SCALAR_SET(K6WindowBytesReceived, std::uint32_t)
ORV_SCALAR_GET(K6SendRate, std::uint32_t)
ORV_SCALAR_SET(K6SendRate, std::uint32_t)
ORV_SCALAR_ADD(K6WindowBytesSent, std::uint32_t)
ORV_SCALAR_GET(K6WindowBytesSent, std::uint32_t)
ORV_SCALAR_SET(K6WindowBytesSent, std::uint32_t)
ORV_SCALAR_GET(K6CommandsReceived, std::uint32_t)
ORV_SCALAR_SET(K6CommandsReceived, std::uint32_t)
ORV_SCALAR_GET(K6ReceiveRate, std::uint32_t)
ORV_SCALAR_SET(K6ReceiveRate, std::uint32_t)
ORV_SCALAR_GET(K6CommandsSent, std::uint32_t)
ORV_SCALAR_SET(K6CommandsSent, std::uint32_t)
ORV_SCALAR_GET(UsbResetCount, std::uint32_t)
ORV_SCALAR_SET(UsbResetCount, std::uint32_t)
ORV_SCALAR_GET(AnalogResetCount, std::uint32_t)
ORV_SCALAR_SET(AnalogResetCount, std::uint32_t)
ORV_SCALAR_GET(IsdnResetCount, std::uint32_t)
ORV_SCALAR_SET(IsdnResetCount, std::uint32_t)
ORV_SCALAR_GET(SystemResetCount, std::uint32_t)
ORV_SCALAR_SET(SystemResetCount, std::uint32_t)

void AddK6BytesReceivedAll(std::uint32_t n) {
  AddK6BytesReceived(n);
  AddK6WindowBytesReceived(n);
}
void AddK6BytesSentAll(std::uint32_t n) {
  AddK6BytesSent(n);
  AddK6WindowBytesSent(n);
}

bool CloseK6RateWindow(std::uint32_t nowTick) {
  // The lock keeps two closers (a client session and the system window) from closing the same
  // window twice. The elapsed time is taken by wrapping subtraction, so the window keeps its
  // length across the 32-bit wrap of the tick count.
  std::lock_guard lock(SystemStatusLock());
  const std::uint32_t start = Load(g_Live.K6RateTick);
  const std::uint32_t elapsed = nowTick - start;
  if (elapsed <= 1000) return false;
  // Taking the window counts with an exchange loses no byte that a link adds meanwhile.
  const std::uint32_t received = g_Live.K6WindowBytesReceived[0].exchange(0, kRelaxed);
  const std::uint32_t sent = g_Live.K6WindowBytesSent[0].exchange(0, kRelaxed);
  Store(g_Live.K6ReceiveRate, received / elapsed);
  Store(g_Live.K6SendRate, sent / elapsed);
  Store(g_Live.K6RateTick, nowTick);
  return true;
}

ORV_SCALAR_INC(RecordingsTotal, std::uint32_t)
ORV_SCALAR_GET(RecordingsTotal, std::uint32_t)
ORV_SCALAR_INC(CallsTotal, std::uint32_t)
ORV_SCALAR_GET(CallsTotal, std::uint32_t)
ORV_SCALAR_INC(RegistrationsTotal, std::uint32_t)
ORV_SCALAR_GET(RegistrationsTotal, std::uint32_t)

// ---- indexed fields ----

#define ORV_INDEXED_GET(name, field, T, Index, ok)       \
  T Get##name(Index i) {                                 \
    if (!ok(i)) return T{};                              \
    return g_Live.field[i - 1].load(kRelaxed);           \
  }
#define ORV_INDEXED_SET(name, field, T, Index, ok)       \
  void Set##name(Index i, T v) {                         \
    if (ok(i)) g_Live.field[i - 1].store(v, kRelaxed);   \
  }
#define ORV_INDEXED_INC(name, field, T, Index, ok)       \
  void Inc##name(Index i) {                              \
    if (ok(i)) g_Live.field[i - 1].fetch_add(1, kRelaxed); \
  }
#define ORV_MODULE_GS(name, T)                                      \
  ORV_INDEXED_GET(name, name, T, std::uint8_t, ModuleOk)            \
  ORV_INDEXED_SET(name, name, T, std::uint8_t, ModuleOk)
#define ORV_CHANNEL_GS(name, field, T)                              \
  ORV_INDEXED_GET(name, field, T, std::uint16_t, ChannelOk)         \
  ORV_INDEXED_SET(name, field, T, std::uint16_t, ChannelOk)

ORV_MODULE_GS(ModuleState, std::uint8_t)
ORV_MODULE_GS(ModuleLinkQuality, std::uint32_t)
ORV_MODULE_GS(ModuleErrorFlags, std::uint32_t)
void OrModuleErrorFlags(std::uint8_t module, std::uint32_t bits) {
  if (ModuleOk(module)) g_Live.ModuleErrorFlags[module - 1].fetch_or(bits, kRelaxed);
}
ORV_MODULE_GS(ModuleSyncCount, std::uint32_t)
ORV_INDEXED_INC(ModuleSyncCount, ModuleSyncCount, std::uint32_t, std::uint8_t, ModuleOk)
ORV_MODULE_GS(ModuleBufferFullCount, std::uint32_t)
ORV_INDEXED_INC(ModuleBufferFullCount, ModuleBufferFullCount, std::uint32_t, std::uint8_t, ModuleOk)
ORV_MODULE_GS(ModuleBufferLevel, std::uint32_t)
ORV_MODULE_GS(ModuleWatchdogCount, std::uint32_t)
ORV_INDEXED_INC(ModuleWatchdogCount, ModuleWatchdogCount, std::uint32_t, std::uint8_t, ModuleOk)
ORV_MODULE_GS(ModuleWatchdog2Count, std::uint32_t)
ORV_INDEXED_INC(ModuleWatchdog2Count, ModuleWatchdog2Count, std::uint32_t, std::uint8_t, ModuleOk)
ORV_MODULE_GS(ModuleLinkState, std::uint8_t)
ORV_MODULE_GS(ModuleTxSyncState, std::uint8_t)

ORV_CHANNEL_GS(ChannelRecordingActive, RecordingActive, std::uint8_t)
ORV_CHANNEL_GS(ChannelRecordedSamples, RecordedSamples, std::uint32_t)
void AddChannelRecordedSamples(std::uint16_t channel, std::uint32_t n) {
  if (ChannelOk(channel)) g_Live.RecordedSamples[channel - 1].fetch_add(n, kRelaxed);
}
ORV_CHANNEL_GS(ChannelRecPaused, RecPaused, std::uint8_t)
ORV_CHANNEL_GS(ChannelRecLevel, RecLevel, std::uint16_t)
ORV_CHANNEL_GS(ChannelLevelMax, LevelMax, std::uint16_t)
ORV_CHANNEL_GS(ChannelLevelCount, LevelCount, std::uint32_t)
ORV_CHANNEL_GS(ChannelLevelSum, LevelSum, std::uint32_t)

void AddChannelLevel(std::uint16_t channel, std::uint16_t level) {
  if (!ChannelOk(channel)) return;
  const std::size_t i = channel - 1u;
  g_Live.RecLevel[i].store(level, kRelaxed);
  std::uint16_t max = g_Live.LevelMax[i].load(kRelaxed);
  while (level > max && !g_Live.LevelMax[i].compare_exchange_weak(max, level, kRelaxed)) {
  }
  g_Live.LevelSum[i].fetch_add(level, kRelaxed);
  g_Live.LevelCount[i].fetch_add(1, kRelaxed);
}

// The flag publishes a playback: the play file, its length and start are set before it, on
// another thread than the link's that reads them after it.
std::uint8_t GetChannelPlaybackActive(std::uint16_t channel) {
  return ChannelOk(channel) ? g_Live.PlaybackActive[channel - 1].load(std::memory_order_acquire) : 0;
}
void SetChannelPlaybackActive(std::uint16_t channel, std::uint8_t v) {
  if (ChannelOk(channel)) g_Live.PlaybackActive[channel - 1].store(v, std::memory_order_release);
}
ORV_CHANNEL_GS(ChannelPlayedSamples, PlayedSamples, std::uint32_t)
void AddChannelPlayedSamples(std::uint16_t channel, std::uint32_t n) {
  if (ChannelOk(channel)) g_Live.PlayedSamples[channel - 1].fetch_add(n, kRelaxed);
}

ORV_SCALAR_GET(ListenChannel, std::uint8_t)
ORV_SCALAR_SET(ListenChannel, std::uint8_t)
ORV_SCALAR_GET(IsdnTraceChannel, std::uint16_t)
ORV_SCALAR_SET(IsdnTraceChannel, std::uint16_t)
ORV_CHANNEL_GS(ChannelIsdnTei, IsdnTei, std::uint8_t)
ORV_CHANNEL_GS(ChannelIsdnCrv, IsdnCrv, std::uint16_t)
ORV_CHANNEL_GS(ChannelPlayAutoStop, PlayAutoStop, std::uint8_t)

std::uint8_t GetChannelPhoneKey(std::uint16_t channel, std::uint8_t key) {
  if (!ChannelOk(channel) || key < 1 || key > kPhoneKeys) return 0;
  return g_Live.PhoneKeys[(channel - 1u) * kPhoneKeys + (key - 1u)].load(kRelaxed);
}
ORV_CHANNEL_GS(ChannelPhoneModel, PhoneModel, std::uint8_t)

std::string GetChannelPhoneLcd(std::uint16_t channel, std::uint8_t line) {
  if (!ChannelOk(channel) || line >= kPhoneLcdLines) return {};
  return GetText(g_Image.PhoneLcd[channel - 1][line]);
}
void SetChannelPhoneLcd(std::uint16_t channel, std::uint8_t line, std::string_view text) {
  if (!ChannelOk(channel) || line >= kPhoneLcdLines) return;
  SetText(g_Image.PhoneLcd[channel - 1][line], text);
}

std::uint8_t GetChannelPhoneState(std::uint16_t channel, std::uint8_t index) {
  if (!ChannelOk(channel) || index > 1) return 0;
  return g_Live.PhoneState[(channel - 1u) * 2 + index].load(kRelaxed);
}
void SetChannelPhoneState(std::uint16_t channel, std::uint8_t index, std::uint8_t v) {
  if (!ChannelOk(channel) || index > 1) return;
  g_Live.PhoneState[(channel - 1u) * 2 + index].store(v, kRelaxed);
}

ORV_INDEXED_GET(ChannelPhoneIntercom, PhoneIntercom, std::uint8_t, std::uint16_t, ChannelOk)
ORV_CHANNEL_GS(ChannelPhoneRing, PhoneRing, std::uint8_t)
ORV_INDEXED_GET(ChannelPhoneSpPhone, PhoneSpPhone, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_GET(ChannelPhoneAutoAnswer, PhoneAutoAnswer, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_GET(ChannelPhoneAutoDial, PhoneAutoDial, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_GET(ChannelPhoneFwdDnd, PhoneFwdDnd, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_GET(ChannelPhoneConf, PhoneConf, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_GET(ChannelPhoneMessage, PhoneMessage, std::uint8_t, std::uint16_t, ChannelOk)

void AppendChannelDtmf(std::uint16_t channel, std::string_view digits) {
  if (!ChannelOk(channel)) return;
  const std::string added = ToAnsi(digits);
  const bool packed = SpecialPackDtmf();
  ShortString<32>& field = g_Image.Dtmf[channel - 1];
  // Unpack, append and pack again in one hold of the lock, so two handlers appending to the same
  // channel lose no digit.
  std::lock_guard lock(SystemStatusLock());
  std::string text = packed ? BCDToNumber(field.Raw()) : std::string(field.Raw());
  text += added;
  if (text.size() > 255) text.resize(255);
  field.SetRaw(packed ? NumberToBCD(text) : text);  // cut to the capacity: the oldest digits stay
}
std::string GetChannelDtmf(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return ShownDigits(g_Image.Dtmf[channel - 1]);
}
void SetChannelDtmf(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetDigits(g_Image.Dtmf[channel - 1], text);
}
std::string GetChannelClip(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return GetText(g_Image.Clip[channel - 1]);
}
void SetChannelClip(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetText(g_Image.Clip[channel - 1], text);
}

#define ORV_COUNTER(name)              \
  ORV_SCALAR_INC(name, std::uint32_t) \
  ORV_SCALAR_GET(name, std::uint32_t) \
  ORV_SCALAR_SET(name, std::uint32_t)
ORV_COUNTER(K6LoopCount)
ORV_COUNTER(K5LoopCount)
ORV_COUNTER(P7LoopCount)
ORV_COUNTER(W8LoopCount)
ORV_COUNTER(ServerTimerEntered)
ORV_COUNTER(ServerTimerFinished)
ORV_COUNTER(ClientLinesReceived)
ORV_COUNTER(ClientSessionPasses)

ORV_INDEXED_GET(ModulePriCard, PriCard, std::uint8_t, std::uint8_t, ModuleOk)
ORV_INDEXED_SET(ModulePriCard, PriCard, std::uint8_t, std::uint8_t, ModuleOk)
ORV_INDEXED_GET(ModulePriConfigFlag, PriConfigFlag, std::uint8_t, std::uint8_t, ModuleOk)
ORV_INDEXED_SET(ModulePriConfigFlag, PriConfigFlag, std::uint8_t, std::uint8_t, ModuleOk)
std::uint8_t GetModulePriStatusByte(std::uint8_t module, std::uint8_t index) {
  if (!ModuleOk(module) || index >= kPriStatusBytes) return 0;
  return g_Live.PriStatus[(module - 1u) * kPriStatusBytes + index].load(kRelaxed);
}

ORV_CHANNEL_GS(ChannelRingCount, RingCount, std::uint8_t)

void SetStatusAlarmLine(std::string_view text) { SetText(g_Image.ClientAlarmLine, text); }
ORV_SCALAR_GET(PendingMessageCode, std::uint8_t)
ORV_SCALAR_SET(PendingMessageCode, std::uint8_t)
ORV_SCALAR_GET(AlarmCode, std::uint8_t)
ORV_SCALAR_SET(AlarmCode, std::uint8_t)
ORV_SCALAR_GET(ReportedAlarmCode, std::uint8_t)
ORV_SCALAR_SET(ReportedAlarmCode, std::uint8_t)
ORV_SCALAR_GET(AlarmModule, std::uint8_t)
ORV_SCALAR_SET(AlarmModule, std::uint8_t)
ORV_SCALAR_GET(AlarmChannel, std::uint8_t)
ORV_SCALAR_SET(AlarmChannel, std::uint8_t)
std::string GetAlarmText() { return GetText(g_Image.AlarmText); }
void SetAlarmText(std::string_view text) { SetText(g_Image.AlarmText, text); }

TDateTime GetAlarmTime() { return GetDateAt(offsetof(TSystemStatus, AlarmTime)); }
void SetAlarmTime(TDateTime v) {
  std::lock_guard lock(SystemStatusLock());
  g_Image.AlarmTime = v;
}
TDateTime GetLastBillingTime() { return GetDateAt(offsetof(TSystemStatus, LastBillingTime)); }
void SetLastBillingTime(TDateTime v) {
  std::lock_guard lock(SystemStatusLock());
  g_Image.LastBillingTime = v;
}
TDateTime GetLastRecordingTime() { return GetDateAt(offsetof(TSystemStatus, LastRecordingTime)); }
void SetLastRecordingTime(TDateTime v) {
  std::lock_guard lock(SystemStatusLock());
  g_Image.LastRecordingTime = v;
}

std::string GetCrmNumber(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return ShownDigits(g_Image.CrmNumber[channel - 1]);
}
void SetCrmNumber(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetDigits(g_Image.CrmNumber[channel - 1], text);
}
ORV_CHANNEL_GS(CrmDirection, CrmDirection, std::uint8_t)
ORV_CHANNEL_GS(CrmActive, CrmActive, std::uint8_t)
ORV_CHANNEL_GS(CrmRinging, CrmRinging, std::uint8_t)
ORV_CHANNEL_GS(CrmConnected, CrmConnected, std::uint8_t)
TDateTime GetCrmStateTime(std::uint16_t channel) {
  if (!ChannelOk(channel)) return 0;
  const std::size_t off = offsetof(TSystemStatus, CrmStateTime) + (channel - 1u) * sizeof(TDateTime);
  TDateTime v;
  std::lock_guard lock(SystemStatusLock());
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&g_Image) + off, sizeof v);
  return v;
}
void SetCrmStateTime(std::uint16_t channel, TDateTime v) {
  if (!ChannelOk(channel)) return;
  const std::size_t off = offsetof(TSystemStatus, CrmStateTime) + (channel - 1u) * sizeof(TDateTime);
  std::lock_guard lock(SystemStatusLock());
  std::memcpy(reinterpret_cast<unsigned char*>(&g_Image) + off, &v, sizeof v);
}
ORV_CHANNEL_GS(CrmLecturer, CrmLecturer, std::int32_t)

void WriteK5LineStates(const std::uint8_t (&states)[256]) {
  std::lock_guard lock(SystemStatusLock());
  std::memcpy(g_Image.K5LineState, states, sizeof g_Image.K5LineState);
}
std::uint8_t GetK5LineState(std::uint8_t line) {
  std::lock_guard lock(SystemStatusLock());
  return g_Image.K5LineState[line];
}

ORV_CHANNEL_GS(ScriptProgramCounter, ScriptProgramCounter, std::int32_t)
ORV_CHANNEL_GS(ScriptRunning, ScriptRunning, std::uint8_t)
ORV_CHANNEL_GS(ScriptError, ScriptError, std::uint8_t)
ORV_CHANNEL_GS(ScriptDebugPause, ScriptDebugPause, std::uint8_t)
std::string GetScriptMessage(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return GetText(g_Image.ScriptStatus[channel - 1].Message);
}
void SetScriptMessage(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetText(g_Image.ScriptStatus[channel - 1].Message, text);
}
std::string GetScriptInfo(std::uint16_t channel) {
  if (!ChannelOk(channel)) return {};
  return GetText(g_Image.ScriptStatus[channel - 1].Info);
}
void SetScriptInfo(std::uint16_t channel, std::string_view text) {
  if (ChannelOk(channel)) SetText(g_Image.ScriptStatus[channel - 1].Info, text);
}
ORV_SCALAR_GET(ScriptDebug, std::uint8_t)
ORV_SCALAR_SET(ScriptDebug, std::uint8_t)

ORV_SCALAR_GET(P7ReplyTick, std::uint32_t)
ORV_SCALAR_SET(P7ReplyTick, std::uint32_t)
ORV_CHANNEL_GS(P7LineState, P7LineState, std::uint8_t)
ORV_INDEXED_GET(P7ModuleTimeout, P7ModuleTimeout, std::uint32_t, std::uint8_t, P7ModuleOk)
ORV_INDEXED_SET(P7ModuleTimeout, P7ModuleTimeout, std::uint32_t, std::uint8_t, P7ModuleOk)

ORV_SCALAR_GET(K5LinkState, std::int32_t)
ORV_SCALAR_SET(K5LinkState, std::int32_t)
ORV_SCALAR_GET(CtiResult, std::int32_t)
ORV_SCALAR_SET(CtiResult, std::int32_t)
ORV_SCALAR_GET(SqlState, std::uint8_t)
ORV_SCALAR_SET(SqlState, std::uint8_t)
std::string GetSqlServerInfo() { return GetText(g_Image.SqlServerInfo); }
void SetSqlServerInfo(std::string_view text) { SetText(g_Image.SqlServerInfo, text); }

ORV_SCALAR_SET(RecordingSlotsUsed, std::uint16_t)
ORV_SCALAR_ADD(RecordingSlotsUsed, std::uint16_t)
ORV_SCALAR_SET(PendingCallSlotsUsed, std::uint16_t)
ORV_SCALAR_ADD(PendingCallSlotsUsed, std::uint16_t)
ORV_SCALAR_SET(FinishedCallSlotsUsed, std::uint16_t)
ORV_SCALAR_ADD(FinishedCallSlotsUsed, std::uint16_t)
ORV_SCALAR_SET(SystemTraceChannel, std::uint8_t)
void SetSystemStatusTime(TDateTime v) {
  std::lock_guard lock(SystemStatusLock());
  g_Image.StatusTime = v;
}

void PrepareSystemStatusCopy(const TStatusCopySources& sources, void* buffer) {
  CloseK6RateWindow(sources.tick);
  SetRecordingSlotsUsed(0);
  AddRecordingSlotsUsed(sources.recordingSlotsUsed);
  SetPendingCallSlotsUsed(0);
  AddPendingCallSlotsUsed(sources.pendingCallSlotsUsed);
  SetFinishedCallSlotsUsed(0);
  AddFinishedCallSlotsUsed(sources.finishedCallSlotsUsed);
  SetSystemStatusTime(sources.now);
  SetSystemStatusHeaderId(kSystemStatusRecordKind);
  SetSystemStatusHeaderSize(sizeof(TSystemStatus));
  // One alarm line per copy: the line taken from the ring counts as delivered.
  std::string line;
  if (sources.takeAlarmLine && sources.takeAlarmLine(line))
    SetStatusAlarmLine(line);
  else
    SetStatusAlarmLine("");
  if (sources.moduleLinkQuality) {
    for (std::uint8_t m = 1; m <= kStatusK6Modules; ++m) {
      std::uint32_t quality = 0;
      if (sources.moduleLinkQuality(m, quality)) SetModuleLinkQuality(m, quality);
    }
  }
  ReadSystemStatus(buffer);
}

// ---- what the x86 variant's USB modules report ----

void SetChannelPhoneKey(std::uint16_t channel, std::uint8_t key, std::uint8_t v) {
  if (!ChannelOk(channel) || key < 1 || key > kPhoneKeys) return;
  g_Live.PhoneKeys[(channel - 1u) * kPhoneKeys + (key - 1u)].store(v, kRelaxed);
}
ORV_INDEXED_SET(ChannelPhoneIntercom, PhoneIntercom, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneSpPhone, PhoneSpPhone, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneAutoAnswer, PhoneAutoAnswer, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneAutoDial, PhoneAutoDial, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneFwdDnd, PhoneFwdDnd, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneConf, PhoneConf, std::uint8_t, std::uint16_t, ChannelOk)
ORV_INDEXED_SET(ChannelPhoneMessage, PhoneMessage, std::uint8_t, std::uint16_t, ChannelOk)
void SetModulePriStatusByte(std::uint8_t module, std::uint8_t index, std::uint8_t v) {
  if (!ModuleOk(module) || index >= kPriStatusBytes) return;
  g_Live.PriStatus[(module - 1u) * kPriStatusBytes + index].store(v, kRelaxed);
}
ORV_SCALAR_INC(K6CommandsReceived, std::uint32_t)
ORV_SCALAR_INC(K6CommandsSent, std::uint32_t)

}  // namespace orv
