#pragma once
// Screenshots of forms for review: QWidget::grab of a form (shown or not) saved as
// <build>/screenshots/<Form>-<state>.png, e.g. build/normal/screenshots/TSysSet-system.png.
// The test environment (QtTestKit.h) sets the desktop's default font, so they look the same on
// every machine and show what a person sees, and prints the folder when the test program ends. A form's test saves one for each of its main
// states:
//   SaveScreenshot(&form, "TSysSet", "system");
#include <QString>
#include <QWidget>

namespace orv {

// The folder, made when missing.
QString ScreenshotFolder();
// Lays the widget out, grabs it and writes the PNG; the file's path, or empty when it could not
// be written. Form and state are file-name words (letters, digits, "_" and "-").
QString SaveScreenshot(QWidget* widget, const QString& form, const QString& state);
// How many this program wrote.
int ScreenshotsWritten();

}  // namespace orv
