// The K5 setup dialog and the dialogs it opens at a desktop's font and at one a quarter larger:
// every label, button, check box, group title, tab and column caption shows its whole text, and
// no control reaches past its parent. A screenshot of each state at both sizes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <sstream>

#include "tests/support/K5SetupTestKit.h"
#include "tests/support/LumoKit.h"
#include "ui/ULumoNetPol.h"
#include "ui/k5setup/UK5Copy.h"
#include "ui/k5setup/UK5Lumo.h"
#include "ui/k5setup/UK5Netw.h"
#include "ui/k5setup/UK5SmdrForm.h"
#include "ui/k5setup/UK5Syst.h"
#include "ui/k5setup/UK5View.h"

namespace orv::test {
namespace {

std::string NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName().toStdString();
  return std::string(w->metaObject()->className());
}

bool InScrollArea(const QWidget* w, const QWidget* form) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != form; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr) return true;
  return false;
}

// What does not fit in a form as it is laid out now, one line per finding.
std::vector<std::string> Unfit(QWidget* form) {
  std::vector<std::string> out;
  auto report = [&](const QWidget* w, const QString& text, int need, int room) {
    std::ostringstream s;
    s << NameOf(w) << " \"" << text.toStdString() << "\" needs " << need << " has " << room;
    out.push_back(s.str());
  };
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisibleTo(form) || InScrollArea(w, form)) continue;
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty() || l->wordWrap()) continue;
      const QRect room = l->contentsRect();
      const QSize need = fm.size(0, l->text());
      if (need.width() > room.width()) report(w, l->text(), need.width(), room.width());
      if (need.height() > room.height()) report(w, l->text(), need.height(), room.height());
    } else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
      const auto* b = static_cast<QAbstractButton*>(w);
      if (b->sizeHint().width() > b->width()) report(w, b->text(), b->sizeHint().width(), b->width());
      if (fm.height() > b->height()) report(w, b->text(), fm.height(), b->height());
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      QString text = b->text();
      text.remove(QLatin1Char('&'));
      const int need = fm.horizontalAdvance(text) + b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                       2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
      if (need > b->width()) report(w, text, need, b->width());
      if (fm.height() > b->height()) report(w, text, fm.height(), b->height());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (!g->title().isEmpty() && fm.horizontalAdvance(g->title()) > g->width())
        report(w, g->title(), fm.horizontalAdvance(g->title()), g->width());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        const QRect r = t->tabRect(i);
        if (r.right() >= t->width() || fm.horizontalAdvance(t->tabText(i)) > r.width())
          report(w, t->tabText(i), fm.horizontalAdvance(t->tabText(i)), std::min(r.width(), t->width() - r.left()));
      }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // A list sized by its entries shows the longest of them.
      if (c->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow && c->sizeHint().width() > c->width())
        report(w, c->currentText(), c->sizeHint().width(), c->width());
    } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
      const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int i = 0; h->model() != nullptr && i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString text = h->model()->headerData(i, h->orientation()).toString();
        const int need = QFontMetrics(h->font()).horizontalAdvance(text) + margin;
        if (need > h->sectionSize(i)) report(w, text, need, h->sectionSize(i));
      }
    }
    const QWidget* parent = w->parentWidget();
    if (parent != nullptr && !parent->rect().contains(w->geometry())) {
      std::ostringstream s;
      s << NameOf(w) << " leaves " << NameOf(parent);
      out.push_back(s.str());
    }
  }
  return out;
}

// The application font of a desktop (DejaVu Sans at 10 pt) or one a quarter larger, for the
// forms made while it lives.
class DesktopFont {
 public:
  explicit DesktopFont(qreal points) : kept_(QApplication::font()) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    QApplication::setFont(f);
  }
  ~DesktopFont() { QApplication::setFont(kept_); }
  DesktopFont(const DesktopFont&) = delete;
  DesktopFont& operator=(const DesktopFont&) = delete;

 private:
  QFont kept_;
};

const struct {
  qreal points;
  const char* tag;
} kFonts[] = {{10, "10pt"}, {12.5, "12pt5"}};

class K5SetupTextsFit : public K5SetupTest {
 protected:
  // Lays the form out as it is now, checks it and saves its screenshot.
  void Check(QWidget* form, const char* name, const std::string& state) {
    // A text set from outside posts layout requests from the innermost layout outwards and the
    // window's new minimum resizes it: a few rounds until nothing is pending.
    for (int round = 0; round < 4; ++round) {
      SpinEvents();
      if (form->layout() != nullptr) form->layout()->activate();
    }
    for (const std::string& u : Unfit(form)) ADD_FAILURE() << name << " " << state << ": " << u;
    SaveScreenshot(form, QString::fromLatin1(name), QString::fromStdString(state));
  }
};

TEST_F(K5SetupTextsFit, TheSetupDialogInEveryConnectionKind) {
  for (const auto& font : kFonts) {
    DesktopFont desktop(font.points);
    TK5Inst& d = Open();
    // The longest texts the panel and the drawing show.
    const char* const kValues[] = {"4'194'304", "4'194'304", "4'194'304", "100%",   "2024-12-31",
                                   "23:59'59",  "12345678",  "K5AT 3.21", "256"};
    for (int i = 0; i < 9; ++i) d.Par[i]->setText(QString::fromUtf8(kValues[i]));
    d.Last[0]->setText(QStringLiteral("99:59:59"));
    d.Last[1]->setText(QStringLiteral("2024-12-31"));
    d.Last[2]->setText(QStringLiteral("23:59:59"));
    d.VRej->setText(QStringLiteral("K5AT 3.21"));
    d.VKarta->setText(QStringLiteral("SD 2GB"));
    d.LIpTyp->setText(QStringLiteral("Z5ER"));
    d.LSmdr[1]->setText(QStringLiteral("115200 bodów\n8 bitów\nNone"));
    const char* const kKinds[] = {"kabel", "modem", "plik", "siec", "karta"};
    for (int item = 0; item < 5; ++item) {
      d.Polaczenie->setCurrentIndex(item);
      Check(&d, "TK5Inst", std::string(font.tag) + "-" + kKinds[item]);
    }
    dlg.reset();
  }
}

TEST_F(K5SetupTextsFit, TheSmallDialogsOfTheSetup) {
  for (const auto& font : kFonts) {
    DesktopFont desktop(font.points);
    const std::string tag = font.tag;
    {
      TK5Copy c(nullptr);
      c.SetParam(QStringLiteral("Kopiuj nastawy portu 001"), 1, 256);
      c.show();
      Check(&c, "TK5Copy", tag);
    }
    {
      TK5Syst s(nullptr);
      s.Prof = kInst;
      s.show();
      Check(&s, "TK5Syst", tag + "-buttons");
      s.Memo1->show();
      s.Memo1->raise();
      Check(&s, "TK5Syst", tag + "-modem");
    }
    {
      TK5Netw f(nullptr);
      f.Prof = kInst;
      f.Timer1->stop();
      f.show();
      f.Timer1->stop();
      f.Button1->show();  // the service level's "Domyślna" too
      Check(&f, "TK5Netw", tag);
    }
    {
      TK5View v(nullptr);
      v.show();
      Check(&v, "TK5View", tag);
    }
  }
}

TEST_F(K5SetupTextsFit, TheTerminalAndTheLumoDialog) {
  LumoNetPolInit();
  boxes = std::make_unique<ScriptedMessageBox>();
  for (const auto& font : kFonts) {
    DesktopFont desktop(font.points);
    const std::string tag = font.tag;
    {
      TK5Smdr w(nullptr);
      w.OpenTerminal(kInst);
      w.Timer1->stop();
      Check(&w, "TK5Smdr", tag + "-terminal");
    }
    {
      // The dialog filled from a running Lumo service, as the operator sees it.
      RunningLumo lumo;
      ASSERT_TRUE(lumo.Start());
      LumoSetTarget("127.0.0.1", lumo.Port());
      TLumoConf d(nullptr);
      d.Timer2->stop();
      d.show();
      ASSERT_TRUE(WaitUntil([&] {
        SpinEvents(1);
        return !d.Busy();
      }, 60000));
      EXPECT_TRUE(boxes->Shown().empty());
      for (int page = 0; page < d.PageControl1->count(); ++page) {
        d.PageControl1->setCurrentIndex(page);
        Check(&d, "TLumoConf", tag + "-page" + std::to_string(page + 1));
      }
    }
  }
  boxes.reset();
  LumoNetPolDone();
}

}  // namespace
}  // namespace orv::test
