#pragma once
// The client command session: one blocking thread per TCP connection speaks the line protocol of
// the desktop clients. It reads command lines (CR LF ended, looked at 511 bytes at a time so a
// block sent right after a line stays in the socket), matches them against the command index in
// its fixed order, admits or refuses them by the login and rights of the session, and runs them.
//
// The command index (UClientCommands.cpp) lists every command word with its match, the right it
// needs, the shape of its request (what a refused command drains) and its handler.
//
// Results: the Receive and Send routines return whether all bytes went; a failed send sets
// SendFailed, after which nothing more is sent and the session ends after the command.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UKontoD.h"
#include "core/USafeConfig.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"

namespace orv {

inline constexpr std::uint32_t kSessionIdleMs = 15000;   // a client sends a line at least this often
inline constexpr std::uint32_t kIdleSessionThreads = 512;  // ended sessions' threads kept for reuse
inline constexpr std::uint32_t kSessionWaitMs = 5000;    // each wait for more bytes of a line or block
inline constexpr std::size_t kLineLookAhead = 511;       // bytes looked at per step of a line
inline constexpr std::size_t kMaxLineBytes = 65536;      // a longer line ends the session
inline constexpr std::size_t kFilePieceBytes = 65536;    // downloads go out in these pieces
inline constexpr std::size_t kUploadPieceBytes = 1048576;  // uploads into day files come in these
inline constexpr std::uint32_t kSessionSendTimeoutMs = 15000;
inline constexpr std::uint32_t kMaxGuessDelayMs = 2000;  // failed logins of a peer wait at most this
inline constexpr std::uint32_t kGuessWindowMs = 60000;   // failed logins are capped per this window

// Defaults of the client server's settings (kClientServerFile). Each session is a thread: the caps
// bound them, the one per address keeps a single client from taking every slot. A line that has
// not ended this long after its first byte ends the session, however slowly its bytes trickle in.
inline constexpr std::uint32_t kDefaultMaxSessions = 512;
inline constexpr std::uint32_t kDefaultMaxSessionsPerAddress = 16;
inline constexpr std::uint32_t kDefaultLineCompleteMs = 60000;
inline constexpr std::uint32_t kDefaultLoginFailuresPerMinute = 20;
// The largest values the settings take.
inline constexpr std::uint32_t kMaxSessionsLimit = 4096;
inline constexpr std::uint32_t kMaxLineCompleteSeconds = 3600;
inline constexpr std::uint32_t kMaxLoginFailuresPerMinute = 100000;

// The events of a session.
inline constexpr std::uint8_t kEventRemoteConnect = 16;
inline constexpr std::uint8_t kEventConfigChange = 17;
inline constexpr std::uint8_t kEventRemoteEnd = 18;
inline constexpr std::uint8_t kEventRegisterRead = 32;

// The client server's own settings file (mode 0600, in the data folder), key=value lines:
//   ServiceKeys=0123456789ABCDEF,FEDCBA9876543210   key ids that log in with the installer account
//   LocalRegisterPassword=...                       the password of the local register
//   MaxSessions=512                                 sessions open at once (1-4096)
//   MaxSessionsPerAddress=16                        of them from one client address
//   LineCompleteSeconds=60                          a line must end this long after its first byte
//   LoginFailuresPerMinute=20                       failed logins of one client address a minute
// The secrets are empty by default: no service login, and the local register is not handed over.
// The limits are read when the client server starts; a value that is missing or out of range
// keeps its default. Its name, kClientServerFile, is in core/USafeConfig.h with the other names
// that are written 0600.

// What a command's request carries after its line, so that a refused command can drain it.
enum class RequestShape : std::uint8_t {
  Line,         // nothing more
  NextLine,     // one more line
  CountBlock,   // a count line, then that many bytes
  CountRecords, // a count line, then that many 512-byte records
  FieldBytes,   // bytes that a "|" field of the line counts follow the line (ShapeArg: field 1..,
                // ShapeMax: the most that are read; a larger count carries none)
  FixedBytes,   // ShapeArg bytes follow the line
};

class TClientSession;
using TCommandHandler = void (*)(TClientSession& session);
// A right: a flag of the account record; nullptr: login alone.
using TAccountRight = std::uint8_t TKontoD::*;

struct TClientCommand {
  const char* Word;
  bool Exact;             // matched by equality, else as a prefix (case matters in both)
  bool BeforeLogin;       // runs without login (the five words of the admission rule)
  TAccountRight Right;
  RequestShape Shape;
  std::uint32_t ShapeArg;
  std::uint32_t ShapeMax;
  TCommandHandler Handler;  // nullptr: not built yet; admitted, it answers nothing
};

// The index in dispatch order, and the first entry that matches a line (nullptr: none).
const TClientCommand* ClientCommandTable(std::size_t& count);
const TClientCommand* MatchClientCommand(std::string_view line);

struct TClientSessionOptions {
  // Whether the listener that accepted the session is still active (checked after each pass).
  std::function<bool()> ListenerActive;
  // First delay after a failed login; it doubles with each failure of the peer's address in the
  // current minute, or of the account tried, up to kMaxGuessDelayMs.
  std::uint32_t GuessDelayMs = 250;
  // Silence after which a session ends.
  std::uint32_t IdleMs = kSessionIdleMs;
  // Threads of ended sessions kept waiting for the next connection; one beyond these ends.
  std::uint32_t IdleThreads = kIdleSessionThreads;
  // Caps on open sessions; a connection beyond them is closed at once.
  std::uint32_t MaxSessions = kDefaultMaxSessions;
  std::uint32_t MaxSessionsPerAddress = kDefaultMaxSessionsPerAddress;
  // The time a line (command, count, password or confirmation line) has from its first byte.
  std::uint32_t LineCompleteMs = kDefaultLineCompleteMs;
  // Failed logins ("USER", "MODE", "KONTO" and the register hand-over's password) that one client
  // address may make in a minute; beyond them logins from it are refused unchecked until the
  // minute is over.
  std::uint32_t LoginFailuresPerMinute = kDefaultLoginFailuresPerMinute;
};

// The limits of kClientServerFile over the defaults (ListenerActive left empty).
TClientSessionOptions ReadClientSessionSettings();

class TClientSession {
 public:
  TClientSession(TcpSocket&& socket, const TClientSessionOptions& options);
  ~TClientSession();
  TClientSession(const TClientSession&) = delete;
  TClientSession& operator=(const TClientSession&) = delete;

  // Runs the whole session (TCPServer1Accept): events 16 and 18, the passes, the close.
  void Run();

  // ---- what the commands use
  const std::string& Line() const { return line_; }
  // The line with its first n characters removed (empty when shorter).
  std::string Rest(std::size_t n) const { return line_.size() > n ? line_.substr(n) : std::string(); }
  bool LoggedIn() const { return account_.has_value(); }
  const TKontoD* Account() const { return account_ ? &*account_ : nullptr; }
  bool HasRight(TAccountRight right) const;
  std::uint32_t PeerAddress() const { return peerAddress_; }
  std::uint16_t PeerPort() const { return peerPort_; }

  // The next line (converted from ANSI); false, with an empty line, when the client sent CR LF
  // alone, did not complete the line within the waits, sent more than kMaxLineBytes or closed.
  bool ReadClientLine(std::string& out);
  // A count line read with StrToInt64Val; false when the line is empty (the session then ends).
  bool ReadCountLine(std::int64_t& count);
  // Receives up to count bytes; returns how many arrived (fewer: a 5 s wait ran out or the
  // stream ended).
  std::size_t ReceiveFromClient(void* buffer, std::size_t count);
  // Receives and drops count bytes in pieces; false when they did not all arrive.
  bool DrainFromClient(std::int64_t count);

  bool SendLine(std::string_view text);
  bool SendRaw(const void* data, std::size_t len);
  // A size line and the bytes.
  bool SendBlock(const void* data, std::size_t len);
  // The compressed block: one zlib stream of the data, its size line first.
  bool SendCompressedBlock(const void* data, std::size_t len);
  // A buffer of size bytes for a block the session builds (contents unspecified), kept with the
  // session: a command sending a block of megabytes does not fault in fresh zeroed memory, and
  // free it again, every time it is asked.
  std::vector<std::uint8_t>& BlockBuffer(std::size_t size);
  // The first count bytes of the file in 64 KiB pieces; true for 0 without opening it.
  bool SendFileToClient(const std::string& fileName, std::int64_t count);
  bool SendHandleToClient(int fd, std::int64_t count);
  bool SendFailed() const { return sendFailed_; }

  // Ends the session after the current command.
  void EndSession() { end_ = true; }
  // From another thread: wakes the session out of any wait, so it ends.
  void Wake();

  // ---- login (the handlers of "USER", "MODE", "KONTO" and the register hand-over)
  void LogIn(const TKontoD& account, bool installer, const std::string& keyId);
  void LogOut();
  // False while the peer's address has used up its failed logins of the current minute: the
  // login is then answered as a failure without looking at any account.
  bool LoginAllowed() const;
  // Counts a failed login for the peer's address and, when named, the account tried, and waits
  // the growing delay; the first failure beyond the address's cap in a minute is journalled.
  void LoginFailed(const std::string& account = {});
  // A success resets the failures of its own account only.
  void LoginSucceeded(const std::string& account);
  const std::string& PeerText() const { return peerText_; }

 private:
  void Pass();
  bool Admit(const TClientCommand& command);
  void Drain(const TClientCommand& command);
  void RefreshLogin();

  Mutex socketLock_{lock_ranks::kSessionSocket};  // the close against a Wake from the shut-down
  TcpSocket socket_;
  TClientSessionOptions options_;
  std::string peerText_;
  std::uint32_t peerAddress_ = 0;
  std::uint16_t peerPort_ = 0;
  std::string line_;
  bool sendFailed_ = false;
  bool end_ = false;
  std::optional<TKontoD> account_;
  bool installer_ = false;
  std::string keyId_;  // of the login, for the look-up before each command
  std::vector<std::uint8_t> block_;   // BlockBuffer
  std::vector<std::uint8_t> packed_;  // SendCompressedBlock's output
};

// ---- pure parts of the protocol (what the fuzz target reads) -----------------------------------

// One step of reading a line: the line so far and the bytes looked at in the socket (at most
// kLineLookAhead) give how many bytes to take from the socket, how many of them belong to the
// line, and whether the line has ended. A CR LF split between two looks ends the line too: the
// CR that ended the line so far is then dropped (DropCr).
struct TLineStep {
  std::size_t Take = 0;
  std::size_t Keep = 0;
  bool Ends = false;
  bool DropCr = false;
};
TLineStep ClientLineStep(std::string_view sofar, std::string_view window);

// The 16 bytes of a key record from the 32 hexadecimal digits of a line's rest; a pair that is
// not hexadecimal makes every byte 255. False when the rest is not 32 characters long.
bool ParseClientKeyRecord(std::string_view rest, std::uint8_t (&record)[16]);

// ---- secrets of the client server ------------------------------------------------------------

// The service key ids (16 hexadecimal digits each, upper case) and the local register password.
struct TClientSecrets {
  std::string ServiceKeys;  // comma-separated
  std::string LocalRegisterPassword;
};
// Read from the data folder's kClientServerFile; empty values when it is missing.
TClientSecrets ReadClientSecrets();
// Writes the two secrets into the file (mode 0600), keeping its other lines; for the installer
// and tests.
[[nodiscard]] bool WriteClientSecrets(const TClientSecrets& secrets);
bool IsServiceKey(const std::string& keyId);

// Equal texts in time that depends only on their lengths.
bool ConstantTimeEqual(std::string_view a, std::string_view b);
// Whether a comma-separated list of 16-character key ids (blanks around them and letter case
// ignored) holds keyId (upper case). Every entry is compared, so the time does not tell which one
// matched.
bool KeyListHolds(const std::string& list, const std::string& keyId);

// The link quality word of K6 module 1-8 for the status copy: packet-error per cent and mean
// answer time of its link, when the module is configured as a unit ('R') and has a link now.
bool K6ModuleLinkQuality(std::uint8_t module, std::uint32_t& quality);

// ---- the session server ----------------------------------------------------------------------

// Registers the session handler with the listener: each connection gets a thread of its own, an
// idle one of an ended session when there is one, else a new one.
void StartClientSessions(const TClientSessionOptions& options);
// Unregisters it, wakes every open session and joins every thread, idle ones included.
void StopClientSessions();
// Sessions that are running now.
int ClientSessionCount();
// Session threads that exist now (running a session or idle), and the idle ones among them.
int ClientSessionThreadCount();
int IdleClientSessionThreadCount();

}  // namespace orv
