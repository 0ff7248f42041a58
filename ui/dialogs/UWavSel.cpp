#include "ui/dialogs/UWavSel.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orv {

TWavSel::TWavSel(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("WavSel"));
  setWindowTitle(QStringLiteral("Wybierz nagranie"));
  setFixedSize(291, 189);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListBox1);
  ListBox1->viewport()->installEventFilter(this);
}

bool TWavSel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListBox1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    // The press of the double click has selected the item under it, if any.
    QMetaObject::invokeMethod(this, &TWavSel::ListBox1DblClick, Qt::QueuedConnection);
    return false;
  }
  return QDialog::eventFilter(watched, e);
}

void TWavSel::ListBox1DblClick() {
  const auto selected = ListBox1->selectedItems();
  WaveIndex = selected.isEmpty() ? -1 : ListBox1->row(selected.front());
  done(kOk);
}

void TWavSel::reject() { done(kCancel); }

}  // namespace orv
