#include "ui/window/UWindowLayout.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace orv {
namespace {
constexpr int kTextAir = 6;
}  // namespace

QString NumberedName(const char* base, int n) { return QString::fromLatin1(base) + QString::number(n); }

int WidestText(const QWidget* w, const QStringList& texts) {
  const QFontMetrics metrics = w->fontMetrics();
  int widest = 0;
  for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
  return widest;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int minWidth) {
  auto* l = new QLabel(text, parent);
  if (name != nullptr) l->setObjectName(QString::fromLatin1(name));
  if (minWidth > 0) AtLeast(l, minWidth);
  return l;
}

void AtLeast(QWidget* w, int width, int height) {
  const QSize need = w->minimumSizeHint();
  if (width > 0) w->setMinimumWidth(std::max(width, need.width()));
  if (height > 0) w->setMinimumHeight(std::max(height, need.height()));
}

void FitsItems(QComboBox* c, int minHeight) {
  c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  if (minHeight > 0) c->setMinimumHeight(minHeight);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int minWidth, int minHeight) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  FitButton(b, minWidth, minHeight);
  return b;
}

void FitButton(QPushButton* b, int minWidth, int minHeight) {
  // The room the style gives a button's text, and a little air; a style's own least width for
  // every button (80 in Fusion) is a preference the layout may give up when room is short.
  QString shown = b->text();
  // "&&" shows one ampersand, a single "&" marks the shortcut and shows nothing.
  shown.replace(QStringLiteral("&&"), QString(QChar(1))).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
  const QStyle* style = b->style();
  int need = b->fontMetrics().horizontalAdvance(shown) + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + kTextAir;
  if (!b->icon().isNull()) need += b->iconSize().width() + kTextAir;
  b->setMinimumSize(std::max(minWidth, need), std::max(minHeight, b->minimumHeight()));
  b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HoldTexts(QLabel* label, const QStringList& texts) {
  const int margins = label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin();
  label->setMinimumWidth(std::max(label->minimumWidth(), WidestText(label, texts) + margins));
}

}  // namespace orv
