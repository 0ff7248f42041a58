#pragma once
// "Wybierz nagranie": picks a prompt to play into a channel. A double click on the list closes it
// with OK and the chosen item's index (-1 when none is chosen); the close box cancels.
//
//   TWavSel d(owner);
//   d.ListBox1->addItems(names);
//   if (d.exec() == TWavSel::kOk && d.WaveIndex >= 0) play(names[d.WaveIndex] + ".wav");
#include <QDialog>
#include <QListWidget>

namespace orv {

class TWavSel : public QDialog {
  Q_OBJECT
 public:
  explicit TWavSel(QWidget* parent = nullptr);

  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  QListWidget* ListBox1;
  int WaveIndex = -1;

 public slots:
  void ListBox1DblClick();
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace orv
