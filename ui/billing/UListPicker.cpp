/*
 * Fills a list box from a fixed name table and turns the chosen row into result_, an index into
 * names_. The constructor fills the list once; Edycja then preselects a name and places the
 * window. A double-click and Enter both end in ListBox1DblClick, which takes the current row and
 * closes the window with accept().
 */
#include "ui/billing/UListPicker.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/common/PlText.h"

namespace orv {

TListPicker::TListPicker(QWidget* owner, const char* objectName, const QString& caption,
                         QSize client, std::vector<std::string> names)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      names_(std::move(names)) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(caption);
  setFixedSize(client);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(ListBox1);
  ListBox1->installEventFilter(this);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
  FormCreate();
}

void TListPicker::FormCreate() {
  for (const std::string& n : names_) ListBox1->addItem(Qs(n));
  result_ = 0;
}

void TListPicker::Edycja(const QString& Nazwa, int PozX, int PozY) {
  // Start from entry 0, so a text that matches no name doesn't keep the result of an earlier call.
  result_ = 0;
  const std::string wanted = Ss(Nazwa);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == wanted) {
      // The comparison is exact and the first hit wins. The index is kept in one byte, so the
      // table must not exceed 256 names.
      result_ = static_cast<std::uint8_t>(i);
      break;
    }
  ListBox1->setCurrentRow(result_);
  move(PozX, PozY);
}

void TListPicker::ListBox1DblClick() {
  const int row = ListBox1->currentRow();
  // The list always has a selected entry after Edycja; a stray double-click keeps the result.
  if (row >= 0 && row < static_cast<int>(names_.size())) result_ = static_cast<std::uint8_t>(row);
  accept();
}

void TListPicker::ListBox1KeyPress(QChar key) {
  if (key == QLatin1Char('\r')) ListBox1DblClick();
}

bool TListPicker::eventFilter(QObject* object, QEvent* event) {
  if (object == ListBox1 && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Return and the keypad's Enter are both handed on as '\r', and returning true keeps the key
    // from reaching the list or the dialog.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      ListBox1KeyPress(QLatin1Char('\r'));
      return true;
    }
  }
  return QDialog::eventFilter(object, event);
}

}  // namespace orv
