#pragma once
// What every form laid out by Qt uses to keep the sizes its design gives without cutting a text on
// a larger font: a design's pixels are where a size starts, and a font that needs more gets more.
//
//   auto* grid = new QGridLayout(this);
//   SetFieldWidth(Edit1, 49, QStringLiteral("60,0000"));   // at least 49 px, and room for the value
//   FixFormSize(this, QSize(656, 548));                    // the design's size, or what the font needs
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLayout>
#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace orv {

// The width a line edit, combo box or spin box needs to show text whole at its font, frame and
// margins included.
int FieldWidthFor(const QWidget* field, const QString& text);

// Fixes a field's width at the design's pixels, or wider where its widest value needs more.
void SetFieldWidth(QWidget* field, int designWidth, const QString& widest = {});

// A button at least as wide as the design's pixels and its caption: narrower than the style's
// usual least button where a row of them shares the design's width.
void SetButtonWidth(QAbstractButton* button, int designWidth);

// A button of the design's size, or larger where its caption needs more at the button's font.
void SetButtonSize(QAbstractButton* button, QSize design);

// A list at least as wide as the design's pixels and its longest item.
void SetListWidth(QWidget* comboBox, int designWidth);

// A dialog of fixed size: the design's client size, or larger where its layout needs more at the
// form's font. Call once the layout holds every control.
void FixFormSize(QWidget* form, QSize design);

// A row of buttons at a form's right edge (the dialog's "OK" and "Anuluj").
QHBoxLayout* RightButtons(std::initializer_list<QAbstractButton*> buttons);

// A resizable window that starts at the design's size, or larger where its layout needs more.
void StartFormSize(QWidget* form, QSize design);

// The margins and spacing of a form's layout: the design's gaps (8 px from the edge, 6 between
// controls).
void UseFormSpacing(QLayout* layout, int margin = 8, int spacing = 6);

}  // namespace orv
