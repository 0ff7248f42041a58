#include "ui/testing/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <atomic>

namespace orv {
namespace {
std::atomic<int> g_written{0};

bool FileWord(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
      return false;
  return true;
}
}  // namespace

QString ScreenshotFolder() {
  const QString dir = QStringLiteral(ORV_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  return dir;
}

QString SaveScreenshot(QWidget* widget, const QString& form, const QString& state) {
  if (widget == nullptr || !FileWord(form) || !FileWord(state)) return {};
  widget->ensurePolished();
  if (QLayout* l = widget->layout()) l->activate();
  QApplication::processEvents();
  const QPixmap pm = widget->grab();
  if (pm.isNull()) return {};
  const QString path = ScreenshotFolder() + QLatin1Char('/') + form + QLatin1Char('-') + state +
                       QStringLiteral(".png");
  if (!pm.save(path, "PNG")) return {};
  ++g_written;
  return path;
}

int ScreenshotsWritten() { return g_written.load(); }

}  // namespace orv
