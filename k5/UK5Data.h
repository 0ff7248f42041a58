#pragma once
// The data stream of a K5 instance: the raw text the exchange prints on its call-data line,
// switched on and off and read by the SMDR terminal and the client commands. It comes from the
// recorder itself (commands 116 and 117), from the recorder's ASCII registration while the
// collector owns the recorder, from a source file, or from a Lumo service. The client side of
// the line protocol that Lumo services and network recorders speak is here as well:
//   "DATACNT"   -> one line, the count of bytes waiting
//   "DATAGET" n -> exactly n raw bytes
//   "DATACNF"   -> one line, returned unchanged
//   "DATASET" a;b;c;d -> one line, returned unchanged
// every request and answer line ended by CR LF.
//
// Every operation runs under K5AccessLock; none raises an error or shows a message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ShortString.h"

namespace orv {

inline constexpr std::size_t kK5ReadDataMin = 2048;  // the room K5ReadData needs on a device link
inline constexpr std::size_t kK5FileReadChunk = 8;
inline constexpr std::uint32_t kK5NetDataWaitMs = 1000;
inline constexpr std::uint8_t kK5AsciiBlock = 128;

// The request lines without their CR LF.
std::string K5DataCountLine();
std::string K5DataGetLine(std::int64_t n);
std::string K5DataConfigLine();
std::string K5DataSetLine(std::uint8_t A, std::uint32_t B, std::uint8_t C, std::uint8_t D);
// Sends one request line with its CR LF on the instance's connection; a send that moved no byte
// drops the connection, so that the answer wait finds none and gives an empty line.
void K5DataSendLine(std::uint8_t Inst, const std::string& line);

std::uint8_t K5GetDataMode(std::uint8_t Inst);
[[nodiscard]] bool K5SetDataMode(std::uint8_t Inst, bool On);
// Places what is waiting into Buf[0..High] and returns the count. For the serial, modem and USB
// kinds Buf must hold at least 2,048 bytes: High below 2,047 reads nothing there.
std::size_t K5ReadData(std::uint8_t Inst, std::uint8_t* Buf, std::size_t High);
// Asks the Lumo service at Host:Port for what it holds, Room bytes at most, into Buf; the count
// taken.
std::size_t K5ReadLumo(std::uint8_t Inst, const std::string& Host, const std::string& Port,
                       std::uint8_t* Buf, std::size_t Room);

// The answer line of a text-protocol server at Host:Port, cut at 255 characters; empty when
// there is no connection or no answer.
ShortString<255> K5DataCount(std::uint8_t Inst, const ShortString<255>& Host,
                             const ShortString<255>& Port);
ShortString<255> K5DataConfig(std::uint8_t Inst, const ShortString<255>& Host,
                              const ShortString<255>& Port);
ShortString<255> K5DataSet(std::uint8_t Inst, const ShortString<255>& Host,
                           const ShortString<255>& Port, std::uint8_t A, std::uint32_t B,
                           std::uint8_t C, std::uint8_t D);

}  // namespace orv
