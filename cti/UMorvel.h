#pragma once
// The relay-box client. Channel scripts switch the outputs of Morvel boxes (networked I/O boxes
// on TCP) with "morvel(": MorvelSend only queues the command, and the sender thread TEngMorvel,
// created by the first command, connects to the command's box, sends one 16-byte frame and waits
// for the box's "OK". A command is tried five times in a row before the next one; nothing reports
// the outcome to the script. The thread keeps the connection to the last box between commands.
//
// The queue is a ring of 256 commands. The producer (the engine thread) copies its command in
// under the queue lock; the sender copies the oldest out under the lock and moves past it under
// the lock when it is done, so a command is complete before the sender sees it. A full ring
// refuses the new command (journalled) rather than wrapping over the waiting ones.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ShortString.h"
#include "platform/Socket.h"
#include "platform/TThread.h"

namespace orv {

#pragma pack(push, 1)
struct TMorvelCommand {
  std::uint8_t TriesLeft;         // 5 when queued
  ShortString<64> Host;
  std::uint16_t Port;
  std::uint32_t PasswordCheck;    // WordCrc32 of the password's first 16 bytes, zero-padded
  ShortString<8> Outputs;         // output characters
  std::uint8_t Value;
};
#pragma pack(pop)
static_assert(sizeof(TMorvelCommand) == 82);
static_assert(offsetof(TMorvelCommand, Host) == 1);
static_assert(offsetof(TMorvelCommand, Port) == 66);
static_assert(offsetof(TMorvelCommand, PasswordCheck) == 68);
static_assert(offsetof(TMorvelCommand, Outputs) == 72);
static_assert(offsetof(TMorvelCommand, Value) == 81);

inline constexpr std::size_t kMorvelQueueSize = 256;
inline constexpr std::uint8_t kMorvelTries = 5;
inline constexpr std::size_t kMorvelFrameSize = 16;

// CRC-32, polynomial 0x04C11DB7, initial 0xFFFFFFFF, no final complement, most significant bit
// first over 32-bit words read little-endian; the length is rounded down to whole words, and no
// whole word gives 0xFFFFFFFF.
std::uint32_t WordCrc32(const void* data, std::size_t length);

// The command as it is queued: password, host and outputs are UTF-8 here and go as Windows-1250,
// cut to 16, 64 and 8 bytes.
TMorvelCommand MakeMorvelCommand(std::string_view host, std::uint16_t port,
                                 std::string_view password, std::string_view outputs,
                                 std::uint8_t value);
// D5 10 0D, the check value most significant byte first, the value, the outputs zero-filled to 8.
std::array<std::uint8_t, kMorvelFrameSize> MorvelFrame(const TMorvelCommand& command);

// Time-outs of the sender; the tests shorten them.
struct TMorvelTimeouts {
  std::uint32_t ConnectMs = 3000;
  std::uint32_t ReplyMs = 1000;
  std::uint32_t IdleMs = 50;  // the sender's pause while the queue is empty
};

// The start-up makes the queue ready; until then and after MorvelDone, MorvelSend refuses.
void MorvelInit(const TMorvelTimeouts& timeouts = {});
// Stops the sender thread, joins it (every wait of it is bounded), then closes the queue.
void MorvelDone();

enum class MorvelSendResult : std::uint8_t { Queued, QueueFull, NotReady };
// Queues the command and returns at once; the sender thread is started by the first command.
MorvelSendResult MorvelSend(std::string_view host, std::uint16_t port, std::string_view password,
                            std::string_view outputs, std::uint8_t value);
// Commands waiting or in progress.
std::size_t MorvelQueued();

// The sender thread.
class TEngMorvel : public TThread {
 public:
  explicit TEngMorvel(const TMorvelTimeouts& timeouts) : timeouts_(timeouts) {}
  ~TEngMorvel() override;

  // 0 ok, -1 not connected, -2 fewer bytes arrived than asked (last ReceiveExact).
  std::int32_t TcpError = 0;

  // Reads count bytes, waiting up to timeoutMs for each piece; returns the bytes read.
  std::size_t ReceiveExact(std::uint32_t timeoutMs, void* buffer, std::size_t count);

 protected:
  void Execute() override;

 private:
  // One try of the command; true when the box answered "OK".
  bool Try(const TMorvelCommand& c);
  void Disconnect();

  TMorvelTimeouts timeouts_;
  TcpSocket socket_;
  std::string host_;
  std::uint16_t port_ = 0;
};

}  // namespace orv
