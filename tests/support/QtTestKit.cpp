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
  // The font file itself, not a family name that fontconfig might resolve elsewhere.
  const int id = QFontDatabase::addApplicationFont(
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (id < 0) {
    std::fprintf(stderr, "fonts-dejavu-core is missing: screenshots will differ\n");
  } else {
    QFont f(QFontDatabase::applicationFontFamilies(id).value(0));
    f.setPointSize(8);
    QApplication::setFont(f);
  }
}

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
