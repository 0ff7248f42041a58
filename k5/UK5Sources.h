#pragma once
// Where a K5 instance's call records come from, chosen by its LinkKind: a recorder (serial, USB,
// modem, network), whose finished 32-byte records are fetched, confirmed and logged one by one;
// or call-data text (kind 3) from one file, a folder of files or a Lumo service, decoded by the
// built-in SMDR decoder or by the instance's decoder plug-in. Also the recorder's line states, the
// recorder's version texts and the decoder's line table (Rejestr.tmp).
//
// Only the collector thread calls these (the engine operations call ReadK5Versions); the device
// operations take K5AccessLock themselves. TRejInst's source and decoder fields are the
// collector's alone.
//
// Source files come from client-writable settings: a folder source lists and deletes only
// regular files and never follows a symbolic link; a decoder plug-in is a plain file name in the
// data folder (anything else is refused and journalled, and the instance has no decoder).
#include <cstdint>
#include <string>

#include "core/URozRecEx.h"

namespace orv {

// Results of ReadNextRecord.
inline constexpr int kK5FetchRecord = 0;       // a call record is in the record
inline constexpr int kK5FetchNone = -1;        // nothing to fetch
inline constexpr int kK5FetchUnusable = -2;    // a record was taken but gives no call record
inline constexpr int kK5FetchNoAnswer = -3;    // the recorder did not answer

// Bytes read from a source file per pass, and asked of a Lumo service at most.
inline constexpr std::size_t kK5FileChunk = 40;
inline constexpr std::size_t kK5LumoChunk = 256;
inline constexpr int kK5TextPasses = 10;


// Collector start and stop of an instance: source names and the decoder plug-in.
void OpenK5Instance(std::uint8_t inst);
void CloseK5Instance(std::uint8_t inst);
// Per collector cycle: prepare the source (reopen a file at its kept position, ask a Lumo service
// how much it holds, read a recorder's buffer state), and put it away again.
int OpenRecordSource(std::uint8_t inst);
void CloseRecordSource(std::uint8_t inst);
// The next call record of the instance (kK5Fetch*). A recorder's record comes with the ticket
// under which it is written down until the pending queue takes it (UK5Intake.h); 0 for others.
int ReadNextRecord(std::uint8_t inst, TRozRecEx& record, std::uint64_t* ticket = nullptr);

// The recorder's line states: 256 states by port, 0 where no started extension module maps a
// port. mapped (optional) marks the ports a module of this recorder maps. 0, or -1 on failure.
int ReadLineStates(std::uint8_t inst, std::uint8_t (&states)[256], bool (*mapped)[256] = nullptr);

// One extension module as the configuration image gives it.
struct TK5ExtModuleMap {
  std::uint8_t Running = 0;  // 1 started
  std::uint8_t Ports = 0;    // 1-8 used
  std::uint8_t MapFrom = 0;  // first port
};
// The pure decoder of ReadLineStates: status blocks 1-2 (64 bytes) and 17 (32 bytes) and the
// sixteen modules to states and the mapped ports. Positions beyond 255 are left out.
void K5DecodeLineStates(const std::uint8_t* status64, const std::uint8_t* status17,
                        const TK5ExtModuleMap (&modules)[16], std::uint8_t (&states)[256],
                        bool (&mapped)[256]);

// The recorder's two version texts (both emptied first); 0 or -1.
int ReadK5Versions(std::uint8_t inst, std::string& version, std::string& serial);

// "Buf_" + yyyy + "_" + mm + "_" + instance letter + ".K5PP", from the current date.
std::string BufferFileName(std::uint8_t inst);

// Rejestr.tmp in the data folder through the safe-config store; K5LineTableLock is the caller's.
bool LoadK5LineTable();
bool SaveK5LineTable();

}  // namespace orv
