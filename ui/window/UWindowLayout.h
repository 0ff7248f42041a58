#pragma once
// What the pages of the system window share in laying out their controls: labels and buttons at
// least as large as the form's original pixels and as large as their texts need in the font they
// get, and the table of the status values the refresh writes.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <array>

namespace orv {

// The status values of the system page and the console by their number n (Label<n>).
using TStatusLabels = std::array<QLabel*, 135>;

// A control's name in the original form from its base and number ("Label", 43: "Label43").
QString NumberedName(const char* base, int n);

// The widest of `texts` in `w`'s font, in pixels.
int WidestText(const QWidget* w, const QStringList& texts);

// A label with `text`, named `name` unless it is null, at least `minWidth` wide; it never shrinks
// below its text.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int minWidth = 0);

// A push button named `name`: at least `minWidth` x `minHeight` (the original form's size), and
// wider where its text (and icon) needs it.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int minWidth = 0,
                       int minHeight = 0);
// The same for a button made elsewhere; call again after its text or icon changed.
void FitButton(QPushButton* b, int minWidth = 0, int minHeight = 0);

// Holds `w` at least at the original form's `width` x `height` (0: no original size that way) and
// at least at what its contents need now: a minimum set on a widget replaces its own least size in
// a layout, so it has to cover both. Call it once the widget's contents are in.
void AtLeast(QWidget* w, int width, int height = 0);

// A drop-down list as wide as its items need: its least size follows its items.
void FitsItems(QComboBox* c, int minHeight = 0);

// Makes `label` at least wide enough for every one of `texts`, so the texts its refresh writes
// never move the columns beside it.
void HoldTexts(QLabel* label, const QStringList& texts);

}  // namespace orv
