/*
 * Finds texts that do not fit by computing the size they need from font metrics and comparing it
 * with the rect the style leaves for them. FormsFit opens each case, gives its window to CutTexts
 * and adds form, state and scale to what comes back. CutTexts runs one Walk: Visit goes down the
 * widget tree, Measure checks a widget's own text and Inside its place in the parent. Findings
 * gather in the walk's list. A window must be laid out before it is measured, since the checks
 * read its current geometry.
 */
#include "ui/testing/TextFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <cmath>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTextDocument>
#include <QToolButton>

#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

// Line edits for a short value (a number, an address, a name) must show it whole; longer ones
// (folders, masks, free text) scroll their text as a line edit does.
constexpr int kShortFieldChars = 64;

// A mnemonic "&" is not shown; "&&" shows one.
QString Shown(const QString& text) {
  // An '&' with a character after it is skipped and that character copied, so "&Plik" gives "Plik"
  // and "a&&b" gives "a&b". An '&' at the very end is kept.
  QString s;
  s.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    s += text[i];
  }
  return s;
}

// The widest line and the height of all lines.
QSize TextSize(const QFontMetrics& fm, const QString& text) {
  // An empty text still splits into one empty line, so the line count is at least 1. Two lines
  // need twice the font height plus one leading.
  const QStringList lines = text.split(QLatin1Char('\n'));
  int w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  return {w, static_cast<int>(lines.size()) * fm.height() + static_cast<int>(lines.size() - 1) * fm.leading()};
}

// Climbs from w to root and puts each name in front, so root's own name comes first. A widget
// without an objectName appears under its class name. root must not be null.
QString PathOf(const QWidget* w, const QWidget* root) {
  QStringList parts;
  for (const QWidget* p = w; p != nullptr && p != root->parentWidget(); p = p->parentWidget())
    parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
  return parts.join(QLatin1Char('/'));
}

// Walks the tree depth first for one root. Visibility and paths are taken relative to that root,
// and cuts grows in the order of the visits.
class Walk {
 public:
  explicit Walk(QWidget* root) : root_(root) {}

  void Visit(QWidget* w) {
    // root itself is let through even when it is hidden; a hidden widget below it ends the walk
    // for its whole subtree.
    if (!w->isVisibleTo(root_) && w != root_) return;
    Measure(w);
    // root and separate windows are not placed within a parent's rect, so their position says
    // nothing about a cut.
    if (w != root_ && !w->isWindow()) Inside(w);
    // The parts of a composite control are its own business; item views, text areas and scroll
    // areas scroll what they hold. A scroll area's page is still a form of its own.
    // An item view's headers are its only texts that must be whole.
    if (auto* t = qobject_cast<QTableView*>(w)) {
      // The headers are measured here because the return for scroll areas further down keeps the
      // walk out of a view's children.
      for (QHeaderView* h : {t->horizontalHeader(), t->verticalHeader()})
        if (h->isVisibleTo(root_)) Measure(h);
    } else if (auto* t = qobject_cast<QTreeView*>(w); t != nullptr && t->header()->isVisibleTo(root_)) {
      Measure(t->header());
    }
    // This must come before the next test: a QScrollArea is also a QAbstractScrollArea, and its
    // page would be skipped there.
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
      if (sa->widget() != nullptr) Visit(sa->widget());
      return;
    }
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCalendarWidget*>(w) || qobject_cast<QTabBar*>(w) ||
        qobject_cast<QLineEdit*>(w))
      return;
    // children() also holds layouts and other objects that are not widgets, which the cast drops.
    // A child window such as a dialog is not part of this form's area.
    for (QObject* o : w->children())
      if (auto* c = qobject_cast<QWidget*>(o); c != nullptr && !c->isWindow()) Visit(c);
  }

  std::vector<TextCut> cuts;

 private:
  void Cut(const QWidget* w, const QString& part, const QString& text, int need, int room) {
    cuts.push_back(TextCut{PathOf(w, root_), part, text, need, room});
  }

  // Text of need against room, both ways.
  void Fit(const QWidget* w, const QString& part, const QString& text, QSize need, QRect room) {
    // One entry at most: a text both too wide and too high is reported by its width. A need equal
    // to the room fits.
    if (need.width() > room.width()) Cut(w, part, text, need.width(), room.width());
    else if (need.height() > room.height()) Cut(w, part + QStringLiteral(" (height)"), text, need.height(), room.height());
  }

  void Inside(QWidget* w) {
    const QWidget* p = w->parentWidget();
    if (p == nullptr) return;
    // A tab widget's pages and a splitter's parts are placed by their owner; a viewport's
    // children scroll.
    if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) != nullptr) return;
    // geometry() is in the parent's coordinates, so it compares directly with the parent's rect.
    const QRect g = w->geometry();
    if (!p->rect().contains(g)) {
      // The largest overhang of the four sides. In a parent 100 wide (right edge 99), a child at x
      // 90 with width 20 ends at 109, which gives 10.
      const int over = std::max({-g.left(), -g.top(), g.right() - p->rect().right(), g.bottom() - p->rect().bottom()});
      // This entry uses the fields differently: text holds the parent's path, need the overhang in
      // pixels, and room is 0.
      Cut(w, QStringLiteral("outside parent"), PathOf(p, root_), over, 0);
    }
  }

  // The first class that matches decides how the text is measured. A widget of another class adds
  // nothing here, but Visit may still go on to its children.
  void Measure(QWidget* w) {
    QStyle* st = w->style();
    if (auto* l = qobject_cast<QLabel*>(w)) return Label(l);
    if (auto* b = qobject_cast<QCheckBox*>(w)) return Button(b, QStyle::SE_CheckBoxContents);
    if (auto* b = qobject_cast<QRadioButton*>(w)) return Button(b, QStyle::SE_RadioButtonContents);
    if (auto* b = qobject_cast<QPushButton*>(w)) return Button(b, QStyle::SE_PushButtonContents);
    if (auto* b = qobject_cast<QToolButton*>(w)) {
      // With an icon alone, no text or an arrow in its place, there is no text to cut.
      if (b->toolButtonStyle() == Qt::ToolButtonIconOnly || b->text().isEmpty() || b->arrowType() != Qt::NoArrow) return;
      QStyleOptionToolButton opt;
      opt.initFrom(b);
      const QRect room = st->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, b)
                             .adjusted(3, 3, -3, -3);
      return Fit(b, QStringLiteral("text"), b->text(), TextSize(b->fontMetrics(), Shown(b->text())), room);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title().isEmpty()) return;
      // The style works out the label's rect from the title, the check box flag and the flat flag,
      // so these must be set before subControlRect is asked.
      QStyleOptionGroupBox opt;
      opt.initFrom(g);
      opt.text = g->title();
      opt.lineWidth = 1;
      opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame |
                        (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
      opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
      const QRect label = st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
      // The label rect has the size the title wants, so a title that is too long shows as a rect
      // that crosses the group box's edge.
      if (label.left() < 0 || label.right() > g->rect().right())
        Cut(g, QStringLiteral("title"), g->title(), label.width(), g->width());
      return;
    }
    if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        // A hidden tab has an empty rect and would otherwise count as cut.
        if (!t->isTabVisible(i)) continue;
        const QRect r = t->tabRect(i);
        // The text and the style's room on both sides of it, as the bar sizes a tab.
        int need = TextSize(t->fontMetrics(), Shown(t->tabText(i))).width() +
                   st->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        if (!t->tabIcon(i).isNull()) need += t->iconSize().width() + 4;
        // The first test finds a tab squeezed below its need, the second a wide enough tab that
        // lies partly or wholly beyond the bar. A tab ending at 259 in a bar 200 wide is reported
        // as needing 259 and having 200.
        if (r.width() < need)
          Cut(t, QStringLiteral("tab %1").arg(i), t->tabText(i), need, r.width());
        else if (!t->rect().contains(r))
          Cut(t, QStringLiteral("tab %1 out of the bar").arg(i), t->tabText(i), r.right(), t->width());
      }
      return;
    }
    if (auto* h = qobject_cast<QHeaderView*>(w)) return Header(h);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return Memo(m);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->currentText().isEmpty()) return;
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      opt.frame = c->hasFrame();
      // The edit field's rect leaves out the arrow and the frame, so a text may fit the box and
      // still be cut.
      const QRect room = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
      // The style's own inset of the text (the line edit's margin when editable).
      const int inset = c->isEditable() ? 4 : 2;
      return Fit(c, QStringLiteral("current item"), c->currentText(),
                 TextSize(c->fontMetrics(), c->currentText()) + QSize(inset, 0), room);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // A line edit with no limit set has Qt's default maxLength of 32767 and is passed over here.
      // displayText() is what is drawn, for example the mask characters of a password.
      if (e->maxLength() > kShortFieldChars || e->displayText().isEmpty()) return;
      if (qobject_cast<QAbstractSpinBox*>(e->parentWidget()) != nullptr) return;
      QStyleOptionFrame opt;
      opt.initFrom(e);
      opt.lineWidth = e->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
      QRect room = st->subElementRect(QStyle::SE_LineEditContents, &opt, e);
      const QMargins m = e->textMargins();
      room = room.marginsRemoved(m).adjusted(2, 0, -2, 0);  // the edit's own margin on each side
      const QString text = e->displayText();
      return Fit(e, QStringLiteral("text"), text, QSize(e->fontMetrics().horizontalAdvance(text) + 1, e->fontMetrics().height()), room);
    }
  }

  void Label(QLabel* l) {
    // Blanks show nothing that could be cut.
    if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // Follows QLabel's own rule for a negative indent: half the width of an 'x' when the label has
    // a frame, else 0. A different rule would measure a room the label does not draw in.
    const int indent = l->indent() < 0 ? (l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0)
                                       : l->indent();
    if (indent > 0) {
      if (l->alignment() & Qt::AlignLeft) room.setLeft(room.left() + indent);
      else if (l->alignment() & Qt::AlignRight) room.setRight(room.right() - indent);
    }
    // AutoText is decided by the same Qt test the label uses, so tags are not measured as if they
    // were visible text.
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich || l->wordWrap()) {
      // Wrapping the form asked for: every line it makes must be seen, and no word may be wider.
      QTextDocument doc;
      // Without this the document would measure in the application's font instead of the label's.
      doc.setDefaultFont(l->font());
      // QTextDocument has a margin of its own by default, which would be added to the need.
      doc.setDocumentMargin(0);
      if (rich) doc.setHtml(l->text());
      else doc.setPlainText(l->text());
      // With wrapping, the ideal width exceeds the room only when something cannot be broken, and
      // extra lines show in the height: three lines of 15 need 45 and are cut in a room 30 high.
      // -1 turns wrapping off.
      doc.setTextWidth(l->wordWrap() ? room.width() : -1);
      const QSize need(static_cast<int>(std::ceil(doc.idealWidth())), static_cast<int>(std::ceil(doc.size().height())));
      return Fit(l, QStringLiteral("text"), l->text(), need, room);
    }
    // QLabel treats '&' as a mnemonic only when it has a buddy; otherwise the character is drawn
    // and takes up width.
    const QString text = l->buddy() != nullptr ? Shown(l->text()) : l->text();
    Fit(l, QStringLiteral("text"), l->text(), TextSize(l->fontMetrics(), text), room);
  }

  void Button(QAbstractButton* b, QStyle::SubElement contents) {
    if (b->text().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // A style may keep extra room around a default or auto-default button, which makes the
    // contents rect smaller, so the flags must be set before it is asked.
    if (auto* p = qobject_cast<QPushButton*>(b)) {
      if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
      if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    }
    QRect room = b->style()->subElementRect(contents, &opt, b);
    QSize need = TextSize(b->fontMetrics(), Shown(b->text()));
    // A push button's icon shares the contents rect with the text: a 16 pixel icon adds 20 to the
    // need, its width and a gap of 4.
    if (!b->icon().isNull() && contents == QStyle::SE_PushButtonContents) need.rwidth() += b->iconSize().width() + 4;
    if (contents == QStyle::SE_PushButtonContents) room = room.adjusted(2, 0, -2, 0);  // the style's text inset
    Fit(b, QStringLiteral("text"), b->text(), need, room);
  }

  // A read-only text that cannot scroll sideways or down is a label: every line must be seen.
  void Memo(QPlainTextEdit* m) {
    if (!m->isReadOnly() || m->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
        m->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || m->lineWrapMode() != QPlainTextEdit::NoWrap)
      return;
    const QFontMetrics fm(m->font());
    // Both margins are taken off the right and bottom edges, because Fit compares sizes and not
    // positions.
    const QRect room = m->viewport()->rect().adjusted(0, 0, -2 * static_cast<int>(m->document()->documentMargin()),
                                                      -2 * static_cast<int>(m->document()->documentMargin()));
    const QString text = m->toPlainText();
    Fit(m, QStringLiteral("text"), text, TextSize(fm, text), room);
  }

  void Header(QHeaderView* h) {
    if (h->isHidden() || h->model() == nullptr) return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int count = h->count();
    for (int i = 0; i < count; ++i) {
      if (h->isSectionHidden(i)) continue;
      const QString text = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      // The model may give a section its own font, such as a bold one, which needs more width than
      // the header's font.
      QFont f = h->font();
      const QVariant vf = h->model()->headerData(i, h->orientation(), Qt::FontRole);
      if (vf.canConvert<QFont>()) f = vf.value<QFont>();
      const QFontMetrics fm(f);
      const QSize need = TextSize(fm, text) + QSize(2 * margin, 0);
      const int size = h->sectionSize(i);
      // In a vertical header the section size is the row's height, so the width to compare with is
      // that of the header itself.
      const int room = h->orientation() == Qt::Horizontal ? size : h->width();
      if (need.width() > room) Cut(h, QStringLiteral("section %1").arg(i), text, need.width(), room);
    }
  }

  // Not owned; it must outlive the walk.
  QWidget* root_;
};

}  // namespace

QString TextCut::Describe() const {
  return QStringLiteral("%1 %2 \"%3\": needs %4, has %5").arg(control, part, text).arg(need).arg(room);
}

std::vector<TextCut> CutTexts(QWidget* root) {
  // A null root is never dereferenced and gives an empty list.
  Walk walk(root);
  if (root != nullptr) walk.Visit(root);
  // cuts is a member of a local, which return would copy without the move.
  return std::move(walk.cuts);
}

OpenForm Shown(std::unique_ptr<QWidget> window, std::shared_ptr<void> keep) {
  // Showing comes first so that the widgets count as visible; activating the layout and running
  // the pending events then gives them their final sizes. window must not be null.
  window->show();
  if (QLayout* l = window->layout()) l->activate();
  QApplication::processEvents();
  return OpenForm{std::move(window), std::move(keep)};
}

QString FormFit::Describe() const {
  return QStringLiteral("%1 (%2) at %3 %: %4").arg(form, state).arg(qRound(fontScale * 100)).arg(cut.Describe());
}

std::vector<FormFit> FormsFit(std::span<const FormCase> cases) {
  std::vector<FormFit> found;
  // The scale is the outer loop, so the font is in place before a case opens its form and the form
  // is built with it.
  for (const double scale : {1.0, 1.25}) {
    const ScopedDesktopFont font(scale);
    for (const FormCase& c : cases) {
      OpenForm f = c.open();
      // A form that does not open becomes a finding of its own, so it cannot pass as one with no
      // cuts. The remaining cases still run.
      if (!f.window) {
        found.push_back(FormFit{QString::fromUtf8(c.form), QString::fromUtf8(c.state), scale,
                                TextCut{QString(), QStringLiteral("not opened"), QString(), 0, 0}});
        continue;
      }
      QApplication::processEvents();
      for (TextCut& cut : CutTexts(f.window.get()))
        found.push_back(FormFit{QString::fromUtf8(c.form), QString::fromUtf8(c.state), scale, std::move(cut)});
      (void)SaveScreenshot(f.window.get(), QString::fromUtf8(c.form),
                           QString::fromUtf8(c.state) + QStringLiteral("-%1").arg(qRound(scale * 100)));
      f.window->close();
      // The window must go before keep, which holds what it may still use. Left to the destructor
      // of OpenForm, the members would go in reverse order, keep first.
      f.window.reset();
      f.keep.reset();
    }
  }
  return found;
}

}  // namespace orv
