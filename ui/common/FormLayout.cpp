/*
 * Sizes controls and forms from the design's pixel sizes, letting them grow where the current font
 * or style needs more. The field and button helpers measure text and add what the style draws
 * around it; the form helpers take the larger of the layout's minimum and the design size. Fonts,
 * captions and icons should be set before these calls, since the results are not updated later.
 */
#include "ui/common/FormLayout.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace orv {

int FieldWidthFor(const QWidget* field, const QString& text) {
  const QFontMetrics fm = field->fontMetrics();
  // One more pixel than the text: the caret stands after the last character.
  const int textW = fm.horizontalAdvance(text) + 1;
  QStyle* st = field->style();
  if (auto* c = qobject_cast<const QComboBox*>(field)) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    // What the style adds around the edit field (frame and arrow), measured on the control itself.
    const QRect edit = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // Frame and arrow are the control's width less its edit field: 120 - 96 = 24. A text of 60
    // then needs 61 + 24 + 4 = 89 when editable, 87 when not.
    const int chrome = c->width() - edit.width();
    return textW + chrome + (c->isEditable() ? 4 : 2);
  }
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(field)) {
    QStyleOptionSpinBox opt;
    opt.initFrom(s);
    opt.frame = s->hasFrame();
    opt.buttonSymbols = s->buttonSymbols();
    const QRect edit = st->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
    return textW + (s->width() - edit.width()) + 4;
  }
  auto* e = qobject_cast<const QLineEdit*>(field);
  QStyleOptionFrame opt;
  opt.initFrom(field);
  opt.lineWidth = (e == nullptr || e->hasFrame()) ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
  const QRect contents = st->subElementRect(QStyle::SE_LineEditContents, &opt, field);
  const QMargins m = e != nullptr ? e->textMargins() : QMargins();
  // The line edit keeps 2 px of its own on each side of the text.
  return textW + (field->width() - contents.width()) + m.left() + m.right() + 4;
}

void SetFieldWidth(QWidget* field, int designWidth, const QString& widest) {
  // With no widest text the design width stands alone and nothing is measured.
  field->setFixedWidth(std::max(designWidth, widest.isEmpty() ? 0 : FieldWidthFor(field, widest)));
}

void SetButtonWidth(QAbstractButton* button, int designWidth) {
  QString shown = button->text();
  // Drops each ampersand not followed by another, as it only marks the shortcut: "&OK" is measured
  // as "OK", and "A && B" as "A & B".
  shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  int need = button->fontMetrics().horizontalAdvance(shown) + 16;
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  // Only a minimum, so a layout may still widen the button; SetButtonSize goes on to fix it.
  button->setMinimumWidth(std::max(designWidth, need));
  button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
}

void SetButtonSize(QAbstractButton* button, QSize design) {
  SetButtonWidth(button, design.width());
  // The caption's line and what the style keeps around a button's contents.
  QStyleOptionButton opt;
  opt.initFrom(button);
  // A trial size that only serves the subtraction below: contents 92 high would mean the style
  // keeps 8.
  opt.rect = QRect(0, 0, 100, 100);
  const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
  const int need = button->fontMetrics().height() + (opt.rect.height() - contents.height());
  // The minimum width was just set by SetButtonWidth, so it already covers the caption.
  button->setFixedSize(button->minimumWidth(), std::max(design.height(), need));
}

void SetListWidth(QWidget* comboBox, int designWidth) {
  comboBox->setMinimumWidth(std::max(designWidth, comboBox->sizeHint().width()));
}

void FixFormSize(QWidget* form, QSize design) {
  // Brings the layout up to date first; otherwise the size hint could miss recent changes to the
  // children.
  if (QLayout* l = form->layout()) l->activate();
  // Width and height are compared separately: a hint of 300 x 90 and a design of 280 x 120 give
  // 300 x 120.
  form->setFixedSize(form->minimumSizeHint().expandedTo(design));
}

QHBoxLayout* RightButtons(std::initializer_list<QAbstractButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the buttons to the right in
  // the order given.
  row->addStretch(1);
  for (QAbstractButton* b : buttons) row->addWidget(b);
  return row;
}

void StartFormSize(QWidget* form, QSize design) {
  if (QLayout* l = form->layout()) l->activate();
  // Same size as in FixFormSize, but only as a start: the user can still resize the form.
  form->resize(form->minimumSizeHint().expandedTo(design));
}

void UseFormSpacing(QLayout* layout, int margin, int spacing) {
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
}

}  // namespace orv
