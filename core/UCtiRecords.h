#pragma once
// The CTI plug-in's two call-record entry points, as the CTI plug-in loader binds them: both take
// a 512-byte TRozRecEx to fill and return 0 when they filled it. Empty (nullptr) while no plug-in
// is loaded or the plug-in lacks the entry point. Every call into the plug-in holds
// CtiPluginLock(); the loader changes the bindings under it too, so a caller that holds the lock
// reads bindings that stay valid until it lets go.
#include <cstdint>

#include "core/USettingsStore.h"

namespace orv {

extern "C" {
typedef std::int32_t (*TCTIGetNewRoz)(void* RozRec);
typedef std::int32_t (*TCTIGetNewSmdr)(void* RozRec);
}

// The caller holds CtiPluginLock().
void SetCtiRecordEntries(TCTIGetNewRoz getNewRoz, TCTIGetNewSmdr getNewSmdr)
    REQUIRES(CtiPluginLock());
TCTIGetNewRoz CtiGetNewRozEntry() REQUIRES(CtiPluginLock());
TCTIGetNewSmdr CtiGetNewSmdrEntry() REQUIRES(CtiPluginLock());

}  // namespace orv
