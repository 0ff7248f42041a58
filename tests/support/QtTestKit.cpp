#include "tests/support/QtTestKit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ui/common/OffscreenWarnings.h"
#include "ui/testing/Screenshots.h"

namespace orv {

void QtTestEnvironment::SetUp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  app_ = std::make_unique<QApplication>(argc_, argv_);
  QApplication::setFont(DesktopFont());
}

QFont DesktopFont(double scale) {
  // The font file itself, not a family name that fontconfig might resolve elsewhere.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (id < 0) std::fprintf(stderr, "fonts-dejavu-core is missing: screenshots will differ\n");
    return id < 0 ? QStringLiteral("DejaVu Sans") : QFontDatabase::applicationFontFamilies(id).value(0);
  }();
  QFont f(family);
  f.setPointSizeF(kDesktopFontPoints * scale);
  return f;
}

ScopedDesktopFont::ScopedDesktopFont(double scale) : saved_(QApplication::font()) {
  QApplication::setFont(DesktopFont(scale));
}

ScopedDesktopFont::~ScopedDesktopFont() { QApplication::setFont(saved_); }

void QtTestEnvironment::TearDown() {
  app_.reset();
  if (ScreenshotsWritten() > 0)
    std::printf("Screenshots (%d): %s\n", ScreenshotsWritten(),
                ScreenshotFolder().toLocal8Bit().constData());
}

void SpinEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) QTest::qWait(5);
  return done();
}

}  // namespace orv
