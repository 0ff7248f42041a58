// The Lumo configuration dialog as the K5 setup dialog opens it. Stand-in until it is built.
#include "ui/k5setup/UK5Hooks.h"

namespace orv {

void K5ShowLumoConfig(TK5Inst& dlg, const QString& host, std::uint16_t port) {
  (void)dlg, (void)host, (void)port;
}

}  // namespace orv
