#pragma once
// The transports of a K5 instance: the serial cable, the PC modem (AT commands over the same
// serial port), the maker's USB driver "\\.\Quelda_1" and the network module's TCP connection,
// with the IP-module search over HTTP and the small accessors of the link state.
//
// Every operation takes the instance (0-8) first, works on that instance's options and run-time
// record, and runs under K5AccessLock (taken here as well; the lock is re-entrant). None raises
// an error or shows a message: failures are false, a short count, the modem answer 255, and the
// step in the instance's ComLastErr. An instance outside 0-8 is refused the same way.
//
// The devices are the byte links of UK5Ports; every wait goes through LinkWait, which tests
// replace so that a time-out is a step of a manual clock rather than a sleep. Which device an
// instance's frames travel over is its link's business (UK5LinkKinds).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ShortString.h"
#include "k5/UK5Ports.h"

namespace orv {

inline constexpr std::uint32_t kK5LinkSpeed = 57600;
inline constexpr std::uint32_t kK5TerminalSpeed = 1200;
inline constexpr std::size_t kK5ModemLogMax = 8192;
inline constexpr std::size_t kK5ModemStringMax = 32;
inline constexpr std::size_t kK5ModemDialMax = 64;
inline constexpr std::uint32_t kK5ModemResetTimeoutMs = 2500;
inline constexpr std::uint32_t kK5ModemInitTimeoutMs = 1000;
inline constexpr std::uint32_t kK5ModemDialTimeoutMs = 120000;
inline constexpr std::uint32_t kK5IpSearchLineTimeoutMs = 2500;

// Modem answers, searched in this order; 255 when none was recognised.
inline constexpr std::uint8_t kK5ModemOk = 0;
inline constexpr std::uint8_t kK5ModemErr = 1;
inline constexpr std::uint8_t kK5ModemConnect = 2;
inline constexpr std::uint8_t kK5ModemBusy = 3;
inline constexpr std::uint8_t kK5ModemNoCarrier = 4;
inline constexpr std::uint8_t kK5ModemNoAnswer = 5;
inline constexpr std::uint8_t kK5ModemNone = 255;
inline constexpr std::array<std::string_view, 6> K5ModemAnswer = {
    "OK\r\n", "ERR\r\n", "CONNECT", "BUSY\r\n", "NO CARRIER\r\n", "NO ANSWER\r\n"};

// Modem command kinds.
inline constexpr std::uint8_t kK5ModemProbe = 0;
inline constexpr std::uint8_t kK5ModemDialKind = 1;
inline constexpr std::uint8_t kK5ModemAnswerMode = 2;

// Serial parity values as the callers give them.
inline constexpr std::uint8_t kK5ParityNone = 0;
inline constexpr std::uint8_t kK5ParityOdd = 1;
inline constexpr std::uint8_t kK5ParityEven = 2;
inline constexpr std::uint8_t kK5ParityMark = 3;
inline constexpr std::uint8_t kK5ParitySpace = 4;

// What the IP-module search found.
struct Z5ErModuleInfo {
  ShortString<255> Text{};
  ShortString<16> Address{};
  ShortString<16> Port{};
};

// ---- Serial port

[[nodiscard]] bool K5OpenCom(std::uint8_t inst, std::uint8_t port, std::uint32_t speed, bool dtr,
                             bool rts, bool ctsFlow, std::uint8_t dataBits, std::uint8_t parity);
void K5CloseCom(std::uint8_t inst);
bool K5ComOpen(std::uint8_t inst);
std::size_t K5WriteComBuf(std::uint8_t inst, const std::uint8_t* buf, std::size_t count);
std::size_t K5ReadComWait(std::uint8_t inst, std::uint8_t* buf, std::uint32_t waitMs,
                          std::size_t max);
std::size_t K5ReadComFrame(std::uint8_t inst, std::uint8_t* buf, std::uint32_t timeoutMs,
                           std::size_t expected, std::size_t max);
[[nodiscard]] bool K5OpenComTerminal(std::uint8_t inst, std::uint8_t port);
// The instance's port ComNr with the cable's settings (57,600 baud, 8N1, DTR, RTS and CTS flow
// off) or the PC modem's (the same with DTR, RTS and CTS flow control on).
[[nodiscard]] bool K5OpenCableCom(std::uint8_t inst);
[[nodiscard]] bool K5OpenModemCom(std::uint8_t inst);
// What is queued, up to 2,048 bytes (buf must hold them), without waiting.
std::size_t K5ReadCom(std::uint8_t inst, std::uint8_t* buf);
std::size_t K5WriteComByte(std::uint8_t inst, std::uint8_t value);
void K5GetModemLines(std::uint8_t inst, bool& dcd, bool& dsr, bool& cts, bool& ring);
bool K5ModemCarrier(std::uint8_t inst);

// ---- PC modem

// Gathers modem output into buf (room for maxCount bytes) until minCount or maxCount bytes,
// an answer, the time-out or an abort; index: the first answer found, 255 none.
std::size_t K5ModemRead(std::uint8_t inst, std::uint8_t* buf, std::uint32_t timeoutMs,
                        std::size_t minCount, std::size_t maxCount,
                        const std::string_view* answers, std::size_t answerCount,
                        std::uint8_t& index);
// Sends one command line and waits for an answer of K5ModemAnswer; response (when given)
// receives what came back, cut at responseCap characters.
std::uint8_t K5ModemExchange(std::uint8_t inst, const std::string& command,
                             std::string* response, std::size_t responseCap,
                             std::uint32_t timeoutMs, bool reopen);
std::uint8_t K5ModemCommand(std::uint8_t inst, std::uint8_t kind);
[[nodiscard]] bool K5ModemDial(std::uint8_t inst);

// ---- USB driver

[[nodiscard]] bool K5OpenUsb(std::uint8_t inst);
void K5CloseUsb(std::uint8_t inst);
bool K5UsbOpen(std::uint8_t inst);
[[nodiscard]] bool K5UsbReset(std::uint8_t inst);
std::size_t K5UsbWrite(std::uint8_t inst, const std::uint8_t* buf, std::size_t count,
                       bool textLine);
// Gathers up to cap bytes of answers; stops at expected bytes or after timeoutMs (at least one
// read request is always sent).
std::size_t K5UsbReadFrame(std::uint8_t inst, std::uint8_t* buf, std::size_t cap,
                           std::uint32_t timeoutMs, std::size_t expected);
// The sleep before the first read request: about the time that expected bytes take at 57,600
// baud, plus 5 ms; none above 38 bytes.
std::uint32_t K5UsbFirstWaitMs(std::size_t expected);

// ---- TCP client

[[nodiscard]] bool K5TcpConnectTo(std::uint8_t inst, const std::string& host,
                                  const std::string& port);
bool K5TcpConnected(std::uint8_t inst);
void K5TcpDisconnect(std::uint8_t inst);
// Sends all bytes; the count sent, -1 when not connected or the send failed (disconnected).
long K5TcpSend(std::uint8_t inst, const void* data, std::size_t len);
std::size_t K5TcpReadBuf(std::uint8_t inst, std::uint32_t timeoutMs, std::uint8_t* buf,
                         std::size_t count);
std::string K5TcpReadLn(std::uint8_t inst, std::uint32_t timeoutMs,
                        const std::string& terminator);

// The network module's host and port as the instance options give them: the address with every
// blank removed, cut at 64 characters; the port in decimal.
std::string K5NetHost(std::uint8_t inst);
std::string K5NetPort(std::uint8_t inst);

// ---- The link as a whole

// Where the IP-module search looks: the module's factory network name, and the port of its
// settings page. Settings, so a test can point them at loopback.
void SetK5IpModuleSearchTarget(const std::string& host, const std::string& port);
inline constexpr char kK5IpModuleFactoryName[] = "Z5ER";
inline constexpr char kK5IpModuleHttpPort[] = "80";

// The IP-module search: the module's settings page over HTTP; fills info (required).
[[nodiscard]] bool K5IpModuleSearch(std::uint8_t inst, Z5ErModuleInfo* info);
void K5CloseLinks(std::uint8_t inst);
std::int32_t K5GetLinkStatus(std::uint8_t inst);
std::string K5GetModemLog(std::uint8_t inst);
void K5AppendBufRS232(std::uint8_t inst, char ch);
// One atomic store: safe from any thread without K5AccessLock, so an abort reaches a dial that
// holds the lock; the modem and terminal waits see it within one 500 ms slice.
void K5SetModemBrk(std::uint8_t inst, bool value);
char K5PrintableChar(char ch);

}  // namespace orv
