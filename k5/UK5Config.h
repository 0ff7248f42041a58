#pragma once
// Field accessors of a K5 recorder's configuration image (TKonfig.RBuf of an instance record):
// the port table, the SMDR line, the recorder options and alarm thresholds, the extension
// modules, the memory card, the recorder's modem, the IP exchange link and the IP network module.
//
// The image is the recorder's own memory and big-endian. Every accessor takes the instance
// (0-8) first; an instance, module, block or offset out of range is refused: getters give 0 or
// an empty text, setters change nothing and return false. Each accessor copies its bytes under
// the table lock only. Texts are UTF-8 here and Windows-1250 in the image.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

inline constexpr std::size_t kK5BlockSize = 32;
inline constexpr std::uint8_t kK5BlockCount = 144;
inline constexpr std::uint32_t kK5Crystal = 11059200;

// Image offsets.
inline constexpr std::uint16_t kK5PortTable = 0;            // 256 entries of 8 bytes
inline constexpr std::uint16_t kK5SmdrFormats = 2048;       // 16 formats of 128 bytes
inline constexpr std::uint16_t kK5DoubleSpeed = 4104;       // bit 1
inline constexpr std::uint16_t kK5CharSizeHigh = 4105;      // bit 2
inline constexpr std::uint16_t kK5LineMode = 4106;          // parity bits 5-4, size bits 2-1
inline constexpr std::uint16_t kK5BaudDivisor = 4107;       // 12 bits, big-endian
inline constexpr std::uint16_t kK5Pulapka = 4112;           // 8 trap characters
inline constexpr std::uint16_t kK5Synch = 4120;             // 4 sync characters
inline constexpr std::uint16_t kK5Separator = 4124;
inline constexpr std::uint16_t kK5SmdrOptions = 4125;
inline constexpr std::uint16_t kK5SignalOptions = 4126;
inline constexpr std::uint16_t kK5RecOptions = 4127;
inline constexpr std::uint16_t kK5BufferAlarm = 4128;       // 32-bit big-endian
inline constexpr std::uint16_t kK5NoRecordAlarm = 4132;     // 32-bit big-endian
inline constexpr std::uint16_t kK5ExtModules = 4160;        // 16 entries of 4 bytes
inline constexpr std::uint16_t kK5CardState = 4224;
inline constexpr std::uint16_t kK5CardSize = 4240;          // 24-bit big-endian
inline constexpr std::uint16_t kK5ModemReset = 4256;
inline constexpr std::uint16_t kK5ModemInit = 4272;
inline constexpr std::uint16_t kK5ModemAnswer = 4288;
inline constexpr std::uint16_t kK5ModemDial = 4304;
inline constexpr std::uint16_t kK5ModemFlags = 4320;        // bit 7 call-back, bit 6 auto dial
inline constexpr std::uint16_t kK5ModemAutoDialHours = 4321;
inline constexpr std::uint16_t kK5ModemMaxMinutes = 4322;
inline constexpr std::uint16_t kK5ModemPassword = 4328;     // 8 bytes
inline constexpr std::uint16_t kK5ModemCallBackNumber = 4336;
inline constexpr std::uint16_t kK5IpPbxProtocol = 4480;
inline constexpr std::uint16_t kK5IpPbxAddress = 4484;
inline constexpr std::uint16_t kK5IpPbxPort = 4488;
inline constexpr std::uint16_t kK5IpPbxLogin = 4512;
inline constexpr std::uint16_t kK5IpPbxPassword = 4528;
inline constexpr std::uint16_t kK5IpProgram = 4544;
inline constexpr std::uint16_t kK5IpMac = 4546;
inline constexpr std::uint16_t kK5IpAddress = 4552;
inline constexpr std::uint16_t kK5IpMask = 4556;
inline constexpr std::uint16_t kK5IpGateway = 4560;
inline constexpr std::uint16_t kK5IpDns1 = 4564;
inline constexpr std::uint16_t kK5IpDns2 = 4568;
inline constexpr std::uint16_t kK5IpName = 4576;            // 15 characters and a zero byte
inline constexpr std::uint16_t kK5IpDhcp = 4592;
inline constexpr std::uint16_t kK5IpTcpPort = 4594;
inline constexpr std::uint16_t kK5IpUdpPort = 4596;
inline constexpr std::uint16_t kK5IpHttpPort = 4598;

// Whole 32-byte blocks, for the command layer's transfers; block 0-143.
[[nodiscard]] bool K5ReadImageBlock(std::uint8_t inst, std::uint8_t block, std::uint8_t* out32);
[[nodiscard]] bool K5WriteImageBlock(std::uint8_t inst, std::uint8_t block,
                                     const std::uint8_t* in32);

// ---- Port table (port 0-255: every byte value is a port) ----
std::string K5GetPortId(std::uint8_t inst, std::uint8_t port);
bool K5SetPortId(std::uint8_t inst, std::uint8_t port, const std::string& id);
std::uint8_t K5GetPortMode(std::uint8_t inst, std::uint8_t port);
bool K5SetPortMode(std::uint8_t inst, std::uint8_t port, std::uint8_t mode);
std::uint8_t K5GetPortOutgoing(std::uint8_t inst, std::uint8_t port);
bool K5SetPortOutgoing(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortIncoming(std::uint8_t inst, std::uint8_t port);
bool K5SetPortIncoming(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortNotConnected(std::uint8_t inst, std::uint8_t port);
bool K5SetPortNotConnected(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortUnanswered(std::uint8_t inst, std::uint8_t port);
bool K5SetPortUnanswered(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortKind(std::uint8_t inst, std::uint8_t port);
bool K5SetPortKind(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortOwner(std::uint8_t inst, std::uint8_t port);
bool K5SetPortOwner(std::uint8_t inst, std::uint8_t port, std::uint8_t owner);
std::uint8_t K5GetPortZeroTime(std::uint8_t inst, std::uint8_t port);
bool K5SetPortZeroTime(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortZeroPulses(std::uint8_t inst, std::uint8_t port);
bool K5SetPortZeroPulses(std::uint8_t inst, std::uint8_t port, std::uint8_t on);
std::uint8_t K5GetPortZeroCharge(std::uint8_t inst, std::uint8_t port);
bool K5SetPortZeroCharge(std::uint8_t inst, std::uint8_t port, std::uint8_t on);

// ---- SMDR line and options (block 128), alarm thresholds (block 129) ----
std::uint32_t K5GetSmdrSpeed(std::uint8_t inst);
bool K5SetSmdrSpeed(std::uint8_t inst, std::uint32_t baud);
std::uint8_t K5GetSmdrDataBits(std::uint8_t inst);
bool K5SetSmdrDataBits(std::uint8_t inst, std::uint8_t bits);
std::uint8_t K5GetSmdrParity(std::uint8_t inst);
bool K5SetSmdrParity(std::uint8_t inst, std::uint8_t parity);
std::uint8_t K5GetSmdrSynch(std::uint8_t inst, std::uint8_t n);  // n masked to 0-3
bool K5SetSmdrSynch(std::uint8_t inst, std::uint8_t n, std::uint8_t ch);
std::uint8_t K5GetSmdrPulapka(std::uint8_t inst, std::uint8_t n);  // n masked to 0-7
bool K5SetSmdrPulapka(std::uint8_t inst, std::uint8_t n, std::uint8_t ch);
std::uint8_t K5GetSmdrSeparator(std::uint8_t inst);
bool K5SetSmdrSeparator(std::uint8_t inst, std::uint8_t ch);
std::uint8_t K5GetSmdrDateOrder(std::uint8_t inst);
bool K5SetSmdrDateOrder(std::uint8_t inst, std::uint8_t v);  // 0 or 1; others ignored
std::uint8_t K5GetSmdrHeaderTest(std::uint8_t inst);
bool K5SetSmdrHeaderTest(std::uint8_t inst, std::uint8_t v);  // 0 or 1; others ignored
std::uint8_t K5GetPabxLinkCheck(std::uint8_t inst);
bool K5SetPabxLinkCheck(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetBufferBusySignal(std::uint8_t inst);
bool K5SetBufferBusySignal(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetNewHeaderSignal(std::uint8_t inst);
bool K5SetNewHeaderSignal(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecK5At32(std::uint8_t inst);
bool K5SetRecK5At32(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecAscii(std::uint8_t inst);
bool K5SetRecAscii(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecRecorderAlarms(std::uint8_t inst);
bool K5SetRecRecorderAlarms(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecPabxAlarms(std::uint8_t inst);
bool K5SetRecPabxAlarms(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecLogins(std::uint8_t inst);
bool K5SetRecLogins(std::uint8_t inst, std::uint8_t on);
std::uint8_t K5GetRecInternalCalls(std::uint8_t inst);
bool K5SetRecInternalCalls(std::uint8_t inst, std::uint8_t on);
std::uint32_t K5GetBufferAlarmLevel(std::uint8_t inst);
bool K5SetBufferAlarmLevel(std::uint8_t inst, std::uint32_t records);
std::uint32_t K5GetNoRecordAlarmTime(std::uint8_t inst);
bool K5SetNoRecordAlarmTime(std::uint8_t inst, std::uint32_t tenths);

// ---- Extension modules (module 0-15) ----
bool K5HasExtModules(std::uint8_t inst);
std::string K5GetExtModuleId(std::uint8_t inst, std::uint8_t m);
std::string K5GetExtModuleType(std::uint8_t inst, std::uint8_t m);
std::uint8_t K5GetExtModulePorts(std::uint8_t inst, std::uint8_t m);    // 255: empty entry
std::uint8_t K5GetExtModuleRunning(std::uint8_t inst, std::uint8_t m);  // 1, 255 stopped, 0 empty
bool K5SetExtModuleRunning(std::uint8_t inst, std::uint8_t m, std::uint8_t on);
std::uint8_t K5GetExtModuleMapFrom(std::uint8_t inst, std::uint8_t m);  // 255: empty entry
bool K5SetExtModuleMapFrom(std::uint8_t inst, std::uint8_t m, std::uint8_t port);
bool K5ClearExtModule(std::uint8_t inst, std::uint8_t m);

// ---- Memory card (block 132, maintained by the recorder) ----
inline constexpr std::uint8_t kCardInSlot = 0x80;
inline constexpr std::uint8_t kCardFormatted = 0x40;
inline constexpr std::uint8_t kCardWritable = 0x20;
// A state above this (in the slot, formatted and writable) is a card whose space can be queried.
inline constexpr std::uint8_t kCardReadyAbove = 223;
std::uint8_t K5GetCardState(std::uint8_t inst);
std::uint32_t K5GetCardCapacity(std::uint8_t inst);  // the 24-bit size field
// Capacity in MB of a card size field.
constexpr std::uint32_t K5CardCapacityMb(std::uint32_t size) { return (size >> 11) & 0x0FFF; }

// ---- The recorder's modem ----
std::string K5GetModemResetStr(std::uint8_t inst);
bool K5SetModemResetStr(std::uint8_t inst, const std::string& s);
std::string K5GetModemInitStr(std::uint8_t inst);
bool K5SetModemInitStr(std::uint8_t inst, const std::string& s);
std::string K5GetModemAnswerStr(std::uint8_t inst);
bool K5SetModemAnswerStr(std::uint8_t inst, const std::string& s);
std::string K5GetModemDialStr(std::uint8_t inst);
bool K5SetModemDialStr(std::uint8_t inst, const std::string& s);
std::string K5GetModemPassword(std::uint8_t inst);
bool K5SetModemPassword(std::uint8_t inst, const std::string& s);
std::string K5GetModemCallBackNumber(std::uint8_t inst);
bool K5SetModemCallBackNumber(std::uint8_t inst, const std::string& s);
std::uint8_t K5GetModemCallBack(std::uint8_t inst);
bool K5SetModemCallBack(std::uint8_t inst, std::uint8_t on);  // any non-zero sets
std::uint8_t K5GetModemAutoDial(std::uint8_t inst);
bool K5SetModemAutoDial(std::uint8_t inst, std::uint8_t on);  // any non-zero sets
std::uint8_t K5GetModemAutoDialHours(std::uint8_t inst);
bool K5SetModemAutoDialHours(std::uint8_t inst, std::uint32_t hours);  // low 8 bits
std::uint8_t K5GetModemMaxMinutes(std::uint8_t inst);
bool K5SetModemMaxMinutes(std::uint8_t inst, std::uint32_t minutes);  // low 8 bits

// ---- IP exchange link ----
std::uint8_t K5GetIpPbxProtocol(std::uint8_t inst);
bool K5SetIpPbxProtocol(std::uint8_t inst, std::uint8_t protocol);
std::string K5GetIpPbxAddress(std::uint8_t inst);
bool K5SetIpPbxAddress(std::uint8_t inst, const std::string& dotted);
std::uint16_t K5GetIpPbxPort(std::uint8_t inst);
bool K5SetIpPbxPort(std::uint8_t inst, std::uint16_t port);
std::string K5GetIpPbxLogin(std::uint8_t inst);
bool K5SetIpPbxLogin(std::uint8_t inst, const std::string& s);
std::string K5GetIpPbxPassword(std::uint8_t inst);
bool K5SetIpPbxPassword(std::uint8_t inst, const std::string& s);

// ---- IP network module ----
bool K5GetIpProgram(std::uint8_t inst);
bool K5SetIpProgram(std::uint8_t inst, std::uint8_t on);
std::string K5GetIpMac(std::uint8_t inst);
bool K5SetIpMac(std::uint8_t inst, const std::string& mac);
std::string K5GetIpAddress(std::uint8_t inst);
bool K5SetIpAddress(std::uint8_t inst, const std::string& dotted);
std::string K5GetIpMask(std::uint8_t inst);
bool K5SetIpMask(std::uint8_t inst, const std::string& dotted);
std::string K5GetIpGateway(std::uint8_t inst);
bool K5SetIpGateway(std::uint8_t inst, const std::string& dotted);
std::string K5GetIpDns1(std::uint8_t inst);
bool K5SetIpDns1(std::uint8_t inst, const std::string& dotted);
std::string K5GetIpDns2(std::uint8_t inst);
bool K5SetIpDns2(std::uint8_t inst, const std::string& dotted);
std::string K5GetIpName(std::uint8_t inst);
bool K5SetIpName(std::uint8_t inst, const std::string& name);
std::uint8_t K5GetIpDhcp(std::uint8_t inst);
bool K5SetIpDhcp(std::uint8_t inst, std::uint8_t on);  // any non-zero sets
std::uint16_t K5GetIpTcpPort(std::uint8_t inst);
bool K5SetIpTcpPort(std::uint8_t inst, std::uint16_t port);
std::uint16_t K5GetIpUdpPort(std::uint8_t inst);
bool K5SetIpUdpPort(std::uint8_t inst, std::uint16_t port);
std::uint16_t K5GetIpHttpPort(std::uint8_t inst);
bool K5SetIpHttpPort(std::uint8_t inst, std::uint16_t port);

// Parses dotted IPv4 text into the four bytes at an image offset. Nothing is stored unless the
// text has exactly three dots; each part keeps the low 8 bits of its leading number. False when
// nothing was stored (wrong dot count, instance out of range, offset not inside the image).
bool K5SetIpBytes(std::uint8_t inst, const std::string& dotted, std::uint16_t offset);

}  // namespace orv
