// The system page's commands: module discovery, the card and PRI buttons, the console, and the
// apply routine every settings change of the window ends in.
#include "server/UK6Registration.h"
#include "ui/EngineOps.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemSet.h"

namespace orv {

void TSysSet::Button3Click() {
  std::int32_t code;
  {
    BusyCursor busy;
    code = EngineOps().DiscoverK6Units(0);
  }
  const std::string text = K6DiscoveryErrorText(code);
  if (!text.empty()) (void)ShowTimedBox(Qs(text), QString::fromUtf8("Błąd"), kMbIconError, 5000, kIdOk);
  BusyCursor busy;
  RefreshChannelTreeAll();
  RefreshSystemTree();
  BuildStatusView(FirstChannel(), ViewMode());
}

void TSysSet::ZastosujClick() {
  (void)EngineOps().SaveAllSettings();
  for (std::uint8_t unit = 1; unit <= 8; ++unit) (void)EngineOps().WriteK6UnitConfig(unit);
  Timer5->stop();
  Zastosuj->setEnabled(false);
}

void TSysSet::Button4Click() {}
void TSysSet::Button6Click() {}
void TSysSet::Button35Click(int) {}
void TSysSet::Button51Click(int) {}
void TSysSet::Button67Click() {}
void TSysSet::Button68Click() {}
void TSysSet::CheckBox2Click() {}
void TSysSet::Button82Click() {}
void TSysSet::Button83Click() {}
void TSysSet::Button34Click() {}

}  // namespace orv
