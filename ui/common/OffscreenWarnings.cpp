#include "ui/common/OffscreenWarnings.h"

#include <QString>
#include <QtGlobal>

namespace orv {
namespace {

QtMessageHandler g_next = nullptr;

// Warnings the offscreen platform gives in normal operation, by the start of their text.
constexpr const char* kExpected[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "This plugin does not support",
};

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg) {
    for (const char* e : kExpected)
      if (text.startsWith(QLatin1String(e))) return;
  }
  if (g_next) g_next(type, context, text);
}

}  // namespace

void QuietOffscreenWarnings() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen")) return;
  // Qt hands back its default handler when none was installed before.
  g_next = qInstallMessageHandler(Filter);
}

}  // namespace orv
