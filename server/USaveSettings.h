#pragma once
// Saving every settings file at once, with a configuration backup archive beside them, and two
// small engine operations that live beside it.
#include <cstdint>

namespace orv {

// Writes, in this order, Nagrywanie.K5P, Profil.K5P, NetUsers.K5P, Rozlicz.K5P, Rejestr.K5P,
// NumerGrp.K5P, UserGrp.K5P, RulesGrp.K5P and SipTab.K5P into the data folder (each block copied
// under its own lock and written after it is released; the K5 instance table is copied under the
// K5 device lock, so no device routine is half-way through a record), then the "Rera_" archive
// (under CallRegisterLock) and the marker Change.set. A file that cannot be written, or whose
// store copy cannot (the next load would then roll the file back), is journalled in Parvo32.OVL
// with its name and does not stop the others or the archive. True when all nine held.
[[nodiscard]] bool SaveAllSettings();

// Clears the K6 link statistics: the byte, command and reset counts of the link and each K6
// module's link quality, error flags, link states and counters. The recording, call and
// registration totals stay.
void ResetSlotSettings();

// Does nothing; its callers answer as if it had worked.
void KickWatchdog();

}  // namespace orv
