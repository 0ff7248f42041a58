#pragma once
// Room kept on the data folder's drive for the registers and the journals. While the drive has
// room a file of kDiskReserveBytes (kDiskReserveFile in the data folder) holds it; a register or
// journal write that fails for want of space releases it and tries once more, so a call is always
// registered, without its audio when the audio found no room. The day-file store leaves that much
// room free on the data folder's drive, so audio never eats it. The reserve is made again once the
// drive has twice its size free.
//
// Until ArmDiskReserve has run (the server's start-up) nothing is reserved and the store keeps no
// margin. Any thread; the file is made and removed under a lock of its own.
#include <cstdint>
#include <string>

namespace orv {

inline constexpr char kDiskReserveFile[] = "Rezerwa.dat";
inline constexpr std::uint64_t kDiskReserveBytes = 8ull << 20;

// Makes the reserve when it is missing and the drive has room for twice its size; true when it
// is held afterwards.
bool ArmDiskReserve();
// Frees the reserve; true when there was one (the caller's write may now find room).
bool ReleaseDiskReserve();
bool DiskReserveHeld();
// Whether an error number means the drive is full.
bool NoSpaceError(int err);
// The room the day-file store leaves free on the drive of this folder: the reserve's size when
// the folder lies on the data folder's drive and reserving is on, else 0.
std::uint64_t DiskReserveMargin(const std::string& folder);
// Forgets that reserving was on (tests).
void ResetDiskReserve();

}  // namespace orv
