#include "ui/k5setup/UK5View.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "core/Ansi.h"
#include "ui/common/PlText.h"

namespace orv {

TK5View::TK5View(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TK5View"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(612, 373);
  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setItalic(true);
  f.setPixelSize(11);
  RichEdit1->setFont(f);
  QPalette pal = RichEdit1->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
  pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
  RichEdit1->setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(RichEdit1);
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

bool TK5View::LoadFromFile(const QString& path) {
  RichEdit1->clear();
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  RichEdit1->setPlainText(Qs(FromAnsi(text.str())));
  return true;
}

}  // namespace orv
