#pragma once
// The table of the 512 access accounts (TKontoD) of the groups block: operators who log in at the
// server's window and users of the desktop clients. A slot whose key is all zero is free; an added
// account takes the first free slot and a deleted one closes its gap, so the used slots lie
// together from slot 0 up. Every change schedules the write of UserGrp.K5P 3 minutes later (the
// first timer writes it), so a burst of changes is saved once, 3 minutes after the last.
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/UKontoD.h"

namespace orv {

inline constexpr TDateTime kAccountSaveDelay = 3.0 / (24 * 60);  // 3 minutes

// Slots whose key is not all zero, 0-512.
int CountAccounts();
// A copy of slot n (0-511); an all-zero record for any other n.
void GetAccount(TKontoD& dest, int n);
// Into the first free slot; nothing (and no save) when every slot is taken. Duplicate keys are
// the callers' to refuse.
void AddAccount(const TKontoD& account);
// Into slot n (0-511); any other n is ignored.
void SetAccount(const TKontoD& account, int n);
// Removes slot n (0-511) in one hold of the groups lock: the later slots move down, slot 511 is
// cleared. Schedules the save for any n.
void DeleteAccount(int n);

// The client session's look-up before each command: the first account, among as many slots as
// CountAccounts gives, whose key id is keyId and that is enabled and may work remotely. The keys
// are copied out in one short hold of the groups lock and compared outside it, so sessions do not
// queue on the lock; the account found is copied only while its slot still holds that key.
bool FindRemoteLoginAccount(const std::string& keyId, TKontoD& out);

}  // namespace orv
