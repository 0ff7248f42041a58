#pragma once
// The configuration record of one Lumo instance: which source it collects from, the settings of
// each source kind, the raw log switch and the port of its line protocol. The server's Lumo
// dialog reads and writes the same 818 bytes, so the layout is fixed byte for byte.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/ShortString.h"
#include "platform/Mutex.h"

namespace orv {

#pragma pack(push, 1)
struct TCnfSerClient {
  std::uint8_t Port;    // COM port number minus 1
  std::uint32_t Speed;  // baud
  std::uint8_t Data;    // data bits minus 5
  std::uint8_t Stop;    // 0 one, 1 one and a half, 2 two
  std::uint8_t Parity;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t DTR_Out;
  std::uint8_t RTS_Out;
  std::uint8_t Prot;    // 0 raw data, the only value; not read
};
static_assert(sizeof(TCnfSerClient) == 11);
static_assert(offsetof(TCnfSerClient, Speed) == 1);
static_assert(offsetof(TCnfSerClient, Data) == 5);
static_assert(offsetof(TCnfSerClient, Stop) == 6);
static_assert(offsetof(TCnfSerClient, Parity) == 7);
static_assert(offsetof(TCnfSerClient, DTR_Out) == 8);
static_assert(offsetof(TCnfSerClient, RTS_Out) == 9);
static_assert(offsetof(TCnfSerClient, Prot) == 10);

struct TCnfTcpClient {
  ShortString<64> Host;
  std::uint16_t Port;
  ShortString<32> Login;
  ShortString<32> Pass;
  std::uint8_t Prot;  // 0 raw data, 1 the SMDR login of the exchange
};
static_assert(sizeof(TCnfTcpClient) == 134);
static_assert(offsetof(TCnfTcpClient, Port) == 65);
static_assert(offsetof(TCnfTcpClient, Login) == 67);
static_assert(offsetof(TCnfTcpClient, Pass) == 100);
static_assert(offsetof(TCnfTcpClient, Prot) == 133);

struct TCnfTcpServer {
  std::uint16_t Port;
  ShortString<32> Login;
  ShortString<32> Pass;
  std::uint8_t Prot;
};
static_assert(sizeof(TCnfTcpServer) == 69);
static_assert(offsetof(TCnfTcpServer, Login) == 2);
static_assert(offsetof(TCnfTcpServer, Pass) == 35);
static_assert(offsetof(TCnfTcpServer, Prot) == 68);

struct TCnfFtpClient {
  ShortString<64> Host;
  std::uint16_t Port;
  ShortString<32> Login;
  ShortString<32> Pass;
  std::uint8_t Pasiv;
  ShortString<128> FtpFile;
  std::uint16_t Interval;  // seconds between polls; 0 none
  std::uint8_t Mode;       // 0 delete after reading; not read
};
static_assert(sizeof(TCnfFtpClient) == 266);
static_assert(offsetof(TCnfFtpClient, Port) == 65);
static_assert(offsetof(TCnfFtpClient, Login) == 67);
static_assert(offsetof(TCnfFtpClient, Pass) == 100);
static_assert(offsetof(TCnfFtpClient, Pasiv) == 133);
static_assert(offsetof(TCnfFtpClient, FtpFile) == 134);
static_assert(offsetof(TCnfFtpClient, Interval) == 263);
static_assert(offsetof(TCnfFtpClient, Mode) == 265);

struct TCnfFtpServer {
  std::uint16_t Port;
  std::uint16_t DataPort;
  ShortString<32> Login;
  ShortString<32> Pass;
  ShortString<128> VDir;
  ShortString<128> FtpFile;
  std::uint16_t Interval;
  std::uint8_t Mode;
};
static_assert(sizeof(TCnfFtpServer) == 331);
static_assert(offsetof(TCnfFtpServer, DataPort) == 2);
static_assert(offsetof(TCnfFtpServer, Login) == 4);
static_assert(offsetof(TCnfFtpServer, Pass) == 37);
static_assert(offsetof(TCnfFtpServer, VDir) == 70);
static_assert(offsetof(TCnfFtpServer, FtpFile) == 199);
static_assert(offsetof(TCnfFtpServer, Interval) == 328);
static_assert(offsetof(TCnfFtpServer, Mode) == 330);

struct TLumoCnf {
  std::uint8_t Ver;
  std::uint16_t Size;
  std::uint8_t Source;  // TLumoSource
  TCnfSerClient CnfSerClient;
  TCnfTcpClient CnfTcpClient;
  TCnfTcpServer CnfTcpServer;
  TCnfFtpClient CnfFtpClient;
  TCnfFtpServer CnfFtpServer;
  std::uint8_t LogFile;
  std::uint16_t Port;
};
#pragma pack(pop)
static_assert(sizeof(TLumoCnf) == 818);
static_assert(offsetof(TLumoCnf, Size) == 1);
static_assert(offsetof(TLumoCnf, Source) == 3);
static_assert(offsetof(TLumoCnf, CnfSerClient) == 4);
static_assert(offsetof(TLumoCnf, CnfTcpClient) == 15);
static_assert(offsetof(TLumoCnf, CnfTcpServer) == 149);
static_assert(offsetof(TLumoCnf, CnfFtpClient) == 218);
static_assert(offsetof(TLumoCnf, CnfFtpServer) == 484);
static_assert(offsetof(TLumoCnf, LogFile) == 815);
static_assert(offsetof(TLumoCnf, Port) == 816);

inline constexpr std::uint32_t kLumoCnfSize = 818;
inline constexpr std::uint16_t kLumoDefaultPort = 9084;

enum TLumoSource : std::uint8_t {
  kSourceSerial = 0,
  kSourceTcpClient = 1,
  kSourceTcpServer = 2,  // stored, nothing collects
  kSourceFtpClient = 3,
  kSourceFtpServer = 4,  // stored, nothing collects
};

// The record of an instance without a configuration file: COM1 at 9600 baud, 8N1, DTR and RTS
// raised, FTP on port 21 in passive mode, line protocol on 9084.
void LumoCnfDefaults(TLumoCnf& cnf, const std::string& workDir);

// Takes a record that came from outside (the line protocol): exactly 818 bytes or nothing.
[[nodiscard]] bool DecodeLumoCnf(const void* data, std::size_t len, TLumoCnf& cnf);

// The record as "~~LUMORD" hands it out: every password field blank (length byte and contents
// zero), the layout unchanged. The protocol has no login; passwords never leave the service.
TLumoCnf LumoCnfWithoutPasswords(const TLumoCnf& cnf);
// A record from "~~LUMOWR" keeps the stored password wherever its own password field is blank,
// so a read, edit and write changes no password and a typed one takes effect.
void KeepBlankLumoPasswords(TLumoCnf& incoming, const TLumoCnf& stored);

// "<workDir><serviceName>.K5P".
std::string LumoCnfFileName(const std::string& workDir, const std::string& serviceName);

// Loads the record through the safe-config store, or fills the defaults (without writing them)
// when neither the file nor a copy of it is good (a damaged file is first kept aside, see
// KeepDamagedFile). True when the file or a copy was used.
bool LoadLumoCnf(const std::string& fileName, const std::string& workDir, TLumoCnf& cnf);
// Saves the record through the safe-config store (file and copies mode 0600: it holds the
// exchange and FTP passwords).
bool SaveLumoCnf(const std::string& fileName, const TLumoCnf& cnf);

// The start argument: with exactly one argument that is a whole number above 0, Port takes its
// low 16 bits and true is returned (the caller saves). Anything else leaves the record alone.
bool ApplyLumoStartParameter(TLumoCnf& cnf, const std::vector<std::string>& startArgs);

// The work folder: the data folder of "LUMO_Inf.K5P" in the program folder when that file holds
// exactly one folder-info record naming a folder, else the program folder. Ends in '/'.
std::string FindLumoWorkFolder(const std::string& programDir);

// The one record of the process, handed between threads whole under its lock.
class TLumoCnfStore {
 public:
  TLumoCnfStore();
  TLumoCnf Get() const;
  void Set(const TLumoCnf& cnf);
  std::uint16_t Port() const;
  bool LogFile() const;

 private:
  mutable Mutex lock_{lock_ranks::kLumoCnf};
  TLumoCnf cnf_ GUARDED_BY(lock_);
};

}  // namespace orv
