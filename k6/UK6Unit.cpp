// The operations other parts of the server call on a K6 unit beside its line commands (those are
// the protocol's): the playback stream and slot of a channel, the synchronous configuration
// transfer, reset and inventory, and the discovery of units on USB serial ports and their serial
// numbers over USB or the LAN.
#include <cstring>
#include <fstream>
#include <set>

#include "core/DateTime.h"
#include "k6/UK6Util.h"
#include "platform/Mutex.h"
#include "platform/SerialPort.h"
#include "platform/UsbSerialScan.h"

namespace orv {
namespace {

std::uint32_t Tick() { return static_cast<std::uint32_t>(TickMs()); }

// The head of an answer to a probe: the system's envelope (stream 7, 12 bytes), then the reply
// frame with code, channel 0 and 8 data bytes.
constexpr std::uint8_t kProbeHead[] = {0xD5, 0xF0, 0x07, 0x0C, 0xD5, 0x00, 0x00, 0x08};
constexpr std::size_t kProbeCodeAt = 5;
constexpr std::size_t kProbeDataAt = sizeof kProbeHead;
constexpr std::uint8_t kParamsKindText = 'A';
constexpr std::uint8_t kParamsKindFirst = 0xF0;

bool HasProbeHead(ByteSpan read, std::uint8_t code) {
  if (read.size() < kK6ProbeAnswerMin) return false;
  for (std::size_t i = 0; i < sizeof kProbeHead; ++i) {
    const std::uint8_t want = i == kProbeCodeAt ? code : kProbeHead[i];
    if (read[i] != want) return false;
  }
  return true;
}

// Polls every 10 ms until done() or the time-out; the pauses go through the link wait, so a
// test's manual clock steps them.
template <class Done>
bool WaitAnswer(Done done, std::uint32_t timeoutMs) {
  const std::uint32_t start = Tick();
  while (!done()) {
    if (Tick() - start >= timeoutMs) return done();
    (void)LinkWait(-1, kK6AnswerPollMs);
  }
  return true;
}

// WatchDog and CardStat are off for the duration of a synchronous operation and restored after it,
// whatever its outcome.
class QuietLink {
 public:
  explicit QuietLink(TK6CommCore& c) : c_(c), wd_(c.WatchDog.exchange(false)), cs_(c.CardStat.exchange(false)) {}
  ~QuietLink() {
    c_.WatchDog = wd_;
    c_.CardStat = cs_;
  }

 private:
  TK6CommCore& c_;
  bool wd_, cs_;
};

}  // namespace

bool IsK6ParamsAnswer(ByteSpan read) {
  if (!HasProbeHead(read, kK6RepParams)) return false;
  const std::uint8_t kind = read[kProbeDataAt];
  return kind == kParamsKindText || kind >= kParamsKindFirst;
}

std::string K6SerialFromAnswer(ByteSpan read) {
  if (!HasProbeHead(read, kK6RepSerial)) return {};
  return std::string(reinterpret_cast<const char*>(read.data() + kProbeDataAt), 8);
}

// ---------------------------------------------------------------- playback

bool TK6CommCore::GetStreamAndSlot(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Slot) {
  Stream = 0;
  Slot = 0;
  TK6CardOfChannel card;
  if (!CardOfChannel(RChan, card)) return false;
  const int k = card.slot;
  Stream = static_cast<std::uint8_t>(k);
  if (FlgCardBusy[k]) {
    // Busy until the stored time; the time has passed once now is past it (compared unsigned).
    if (static_cast<std::int32_t>(Tick() - TimCardBusy[k].load()) <= 0) return false;
    FlgCardBusy[k] = false;
    TimCardBusy[k] = 0;
  }
  const unsigned bit = RChan - card.first;
  Slot = bit < 8 ? static_cast<std::uint8_t>(1u << bit) : 0;
  return card.kind >= kCardKindPlayFirst && card.kind <= kCardKindPlayLast;
}

// ---------------------------------------------------------------- configuration

bool TK6CommCore::ReadConfig(bool All) {
  MutexLock op(syncOps_);
  QuietLink quiet(*this);
  const std::uint8_t first = All ? 0 : 1, last = All ? 3 : 2;
  bool ok = true;
  for (std::uint8_t b = first; b <= last; ++b) {
    FlgRdSystConf[b] = false;
    SendCommand(kSystemStream, kK6CmdReadConfig, b, 0, nullptr);
    if (!WaitAnswer([&] { return FlgRdSystConf[b].load(); }, kK6ConfigWaitMs)) ok = false;
  }
  return ok;
}

// Asks the system's serial number; false when none came.
bool TK6CommCore::UnlockAndSerial() {
  {
    MutexLock lock(FieldLock);
    FldSystSerial.Clear();
  }
  SendCommand(kSystemStream, kK6CmdSerial, 0, 0, nullptr);
  return WaitAnswer(
      [&] {
        MutexLock lock(FieldLock);
        return FldSystSerial.Length() > 0;
      },
      kK6ConfigWaitMs);
}

// The unlock: the system's own serial number sent back to it.
void TK6CommCore::UnlockSystem() {
  std::uint8_t sn[8] = {};
  {
    MutexLock lock(FieldLock);
    const std::string_view raw = FldSystSerial.Raw();
    std::memcpy(sn, raw.data(), raw.size() < 8 ? raw.size() : 8);
  }
  FlgSystUnlock = false;
  SendCommand(kSystemStream, kK6CmdUnlock, 0, 8, sn);
}

bool TK6CommCore::WriteConfig(bool All) {
  MutexLock op(syncOps_);
  QuietLink quiet(*this);
  if (!UnlockAndSerial()) return false;
  const std::uint8_t first = All ? 0 : 1, last = All ? 3 : 2;
  std::uint8_t block[kK6ConfigBlock];
  bool ok = true;
  for (std::uint8_t b = first; b <= last; ++b) {
    UnlockSystem();
    if (!WaitAnswer([&] { return FlgSystUnlock.load(); }, kK6ConfigWaitMs)) return false;
    FlgWrSystConf[b] = false;
    (void)ReadSystConfig(b, block);
    SendCommand(kSystemStream, kK6CmdWriteConfig, b, kK6ConfigBlock, block);
    if (!WaitAnswer([&] { return FlgWrSystConf[b].load(); }, kK6ConfigWaitMs)) ok = false;
  }
  return ok;
}

bool TK6CommCore::ResetSystem() {
  MutexLock op(syncOps_);
  QuietLink quiet(*this);
  // The serial number may be missing: the unlock then sends blanks and is refused.
  (void)UnlockAndSerial();
  UnlockSystem();
  if (!WaitAnswer([&] { return FlgSystUnlock.load(); }, kK6ConfigWaitMs)) return false;
  SendCommand(kSystemStream, kK6CmdReset, 0, 0, nullptr);
  const std::uint32_t start = Tick();
  while (Tick() - start < kK6ConfigWaitMs) (void)LinkWait(-1, kK6AnswerPollMs);
  return true;
}

// ---------------------------------------------------------------- inventory

bool TK6CommCore::ApplyLayout(const TInstConf& conf, bool outputs) {
  const std::uint32_t before = LayoutsTaken();
  OfferLayout(conf, outputs);
  WakeLink();
  // No thread runs the link: nobody else uses the layout.
  if (!looping_) {
    ApplyPendingLayout();
    return true;
  }
  return WaitAnswer([&] { return LayoutsTaken() != before; }, kK6ConfigWaitMs);
}

bool TK6CommCore::CheckSystem(TInstConf& Info, std::string& Serial) {
  MutexLock op(syncOps_);
  QuietLink quiet(*this);
  Serial.clear();
  SendCommand(kSystemStream, kK6CmdWatchdog, 0, 0, nullptr);

  // 2: the system's serial number.
  {
    MutexLock lock(FieldLock);
    FldSystSerial.Clear();
  }
  SendCommand(kSystemStream, kK6CmdSerial, 0, 0, nullptr);
  auto systSerial = [&] {
    MutexLock lock(FieldLock);
    return std::string(FldSystSerial.Raw());
  };
  if (!WaitAnswer([&] { return !systSerial().empty(); }, kK6InfoWaitMs)) return false;
  const std::string serial = systSerial();

  // 3-4: block 0 and the card layout in it.
  FlgRdSystConf[0] = false;
  SendCommand(kSystemStream, kK6CmdReadConfig, 0, 0, nullptr);
  if (!WaitAnswer([&] { return FlgRdSystConf[0].load(); }, kK6ConfigWaitMs)) return false;
  Serial = serial;
  std::uint8_t block0[kK6ConfigBlock];
  (void)ReadSystConfig(0, block0);
  TInstConf conf = InstConfCopy();
  for (int i = 0; i < kCardSlots; ++i) {
    const std::uint8_t* e = block0 + 304 + 16 * i;
    conf.chCardTyp[i] = e[0];
    conf.roSubProt[i] = e[1];
    conf.ouSubProt[i] = e[2];
    conf.chCardStr[i] = e[3];
    conf.chCardCnt[i] = e[4];
  }
  conf.chVoIPStr = block0[258];
  conf.chVoIPCnt = block0[256];
  if (!ApplyLayout(conf, false)) return false;

  // The stream a card's requests go to: a card of kind 0x30 is asked through the card before it.
  auto streamOf = [&](int s) {
    return static_cast<std::uint8_t>(s > 0 && conf.chCardTyp[s] == kCardKindContinued ? s - 1 : s);
  };
  // 5: serial numbers.
  TInstSerial info{};
  (void)info.SystSerial.SetRaw(serial);
  for (int s = 0; s < kCardSlots; ++s) {
    if (conf.chCardCnt[s] == 0) continue;
    {
      MutexLock lock(FieldLock);
      FldCardSerial[s].Clear();
    }
    SendCommand(streamOf(s), kK6CmdSerial, 0, 0, nullptr);
    auto got = [&] {
      MutexLock lock(FieldLock);
      return FldCardSerial[s].Length() > 0;
    };
    (void)WaitAnswer(got, kK6InfoWaitMs);
    MutexLock lock(FieldLock);
    info.CardSerial[s] = FldCardSerial[s];
  }
  // 6: versions.
  auto askVersion = [&](std::uint8_t stream, ShortString<8>& into) {
    {
      MutexLock lock(FieldLock);
      FldCaVers.Clear();
    }
    SendCommand(stream, kK6CmdVersion, 0, 0, nullptr);
    (void)WaitAnswer(
        [&] {
          MutexLock lock(FieldLock);
          return FldCaVers.Length() > 0;
        },
        kK6InfoWaitMs);
    MutexLock lock(FieldLock);
    into = FldCaVers;
  };
  askVersion(kSystemStream, info.SystVersion);
  for (int s = 0; s < kCardSlots; ++s)
    if (conf.chCardCnt[s] > 0) askVersion(streamOf(s), info.CardVersion[s]);

  // 7: channel types, one channel at a time.
  for (auto& t : conf.ChanType) t.Clear();
  unsigned total = 0;
  auto askType = [&](unsigned j, std::uint8_t stream, std::uint8_t chan) {
    {
      MutexLock lock(FieldLock);
      FldChType.Clear();
    }
    SendCommand(stream, kK6CmdChannelType, chan, 0, nullptr);
    const bool came = WaitAnswer(
        [&] {
          MutexLock lock(FieldLock);
          return FldChType.Length() > 0;
        },
        kK6ConfigWaitMs);
    MutexLock lock(FieldLock);
    if (came)
      conf.ChanType[j] = FldChType;
    else
      (void)conf.ChanType[j].SetRaw("?");
    ++total;
  };
  for (int s = 0; s < kCardSlots; ++s) {
    const unsigned first = conf.chCardStr[s], count = conf.chCardCnt[s];
    if (count == 0 || first + count > 256) continue;
    const bool continued = s > 0 && conf.chCardTyp[s] == kCardKindContinued;
    for (unsigned j = first; j < first + count; ++j) {
      const unsigned base = continued ? conf.chCardStr[s - 1] : first;
      askType(j, streamOf(s), static_cast<std::uint8_t>(j - base));
    }
  }
  if (conf.chVoIPCnt > 0 && unsigned(conf.chVoIPStr) + conf.chVoIPCnt <= 256)
    for (unsigned j = conf.chVoIPStr; j < unsigned(conf.chVoIPStr) + conf.chVoIPCnt; ++j)
      askType(j, kSystemStream, 0);
  conf.TotalChan = static_cast<std::uint8_t>(total > 255 ? 255 : total);
  // 8: a channel with a type after one without: the channels are not contiguous.
  bool gap = false, granul = false;
  for (const auto& t : conf.ChanType) {
    if (t.Length() == 0) gap = true;
    else if (gap) granul = true;
  }
  conf.Granul = granul ? 1 : 0;

  // 9-10: the outputs of the new layout, and the layout as the link holds it.
  if (!ApplyLayout(conf, true)) return false;
  Info = InstConfCopy();

  // 11: the serial cache file, written afresh (its errors do not matter).
  {
    MutexLock lock(FieldLock);
    InstSerial = info;
  }
  std::ofstream f(Folder() + "CmSer_" + std::to_string(Instance) + ".qld", std::ios::binary | std::ios::trunc);
  const ShortString<8>* lines[12] = {&info.SystSerial};
  for (int i = 0; i < 5; ++i) lines[1 + i] = &info.CardSerial[i];
  lines[6] = &info.SystVersion;
  for (int i = 0; i < 5; ++i) lines[7 + i] = &info.CardVersion[i];
  for (const auto* l : lines) f << l->Raw() << "\r\n";
  return true;
}

// ---------------------------------------------------------------- discovery

std::string TK6CommCore::ReadProbe(std::uint8_t Port, const std::uint8_t (&request)[4], bool serial) {
  if (Port == 0) return {};
  std::unique_ptr<TByteLink> port = MakeK6SerialLink(SerialPortPath(Port, Folder()));
  if (!port->Open()) return {};
  std::string result;
  if (port->Write(request, sizeof request) == static_cast<long>(sizeof request)) {
    const std::uint32_t start = Tick();
    while (Tick() - start < kK6ProbeWaitMs) {
      const long waiting = port->Waiting();
      if (waiting < 0) break;
      if (static_cast<std::size_t>(waiting) >= kK6ProbeAnswerMin) {
        // Decided on this one read.
        std::uint8_t buf[kK6ProbeReadMax];
        const long n = port->Read(buf, sizeof buf);
        const ByteSpan read(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (serial)
          result = K6SerialFromAnswer(read);
        else if (IsK6ParamsAnswer(read))
          result = "1";
        break;
      }
      (void)LinkWait(-1, kK6AnswerPollMs);
    }
  }
  port->Close();
  return result;
}

bool TK6CommCore::TestUsb(std::uint8_t Port) { return !ReadProbe(Port, kK6ProbeParams, false).empty(); }

std::string TK6CommCore::RdSerialUSB(std::uint8_t Port) { return ReadProbe(Port, kK6ProbeSerial, true); }

std::uint8_t TK6CommCore::ScanUsb(std::vector<std::string>& Lista, bool OnlyRegScan) {
  std::set<unsigned> tested;
  auto listed = [&](unsigned n) {
    for (const auto& e : Lista)
      if (e == std::to_string(n)) return true;
    return false;
  };
  auto tryPort = [&](unsigned n) {
    if (n == 0 || n > 255 || listed(n) || !tested.insert(n).second) return;
    if (TestUsb(static_cast<std::uint8_t>(n))) Lista.push_back(std::to_string(n));
  };
  if (OnlyRegScan) {
    // The port number of a device is the one whose port-map entry (or default) names it.
    const std::string folder = Folder();
    auto numberOf = [&](const std::string& device) -> unsigned {
      for (unsigned n = 1; n <= 255; ++n)
        if (SerialPortPath(n, folder) == device) return n;
      return 0;
    };
    const std::vector<TUsbSerialPort> ports = ListUsbSerialPorts(UsbSysRoot, UsbDevFolder);
    for (const auto& ids : {std::pair{kK6OwnUsbVendor, kK6OwnUsbProduct}, std::pair{kK6UsbVendor, kK6UsbProduct}})
      for (const auto& p : ports)
        if (p.vendor == ids.first && p.product == ids.second) tryPort(numberOf(p.device));
  } else {
    for (unsigned n = 1; n <= 255; ++n) tryPort(n);
  }
  return static_cast<std::uint8_t>(Lista.size() > 255 ? 255 : Lista.size());
}

std::string TK6CommCore::RdSerialLAN(const std::string& Host, std::uint16_t Port) {
  TK6MgLinkOptions o;
  o.host = Host;
  o.port = std::to_string(Port);
  o.localAddress = LanLocalAddress;
  o.localPort = LanLocalPort < 0 ? Port : static_cast<std::uint16_t>(LanLocalPort);
  o.stats = lanStats_;
  TK6MgLink link(std::move(o));
  (void)link.Open();  // a new numbering and statistics
  (void)link.Write(kK6ProbeSerial, sizeof kK6ProbeSerial);
  std::uint8_t buf[kMgRxSlotPayload * 2];
  std::size_t got = 0;
  const std::uint32_t start = Tick();
  while (Tick() - start < kK6LanSerialWaitMs && got < kK6ProbeAnswerMin) {
    link.Pump(false, 0);
    const long n = link.Read(buf + got, sizeof buf - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (got >= kK6ProbeAnswerMin) break;
    (void)LinkWait(-1, kK6AnswerPollMs);
  }
  link.Close();
  return K6SerialFromAnswer(ByteSpan(buf, got));
}

}  // namespace orv
