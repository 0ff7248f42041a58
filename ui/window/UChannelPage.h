#pragma once
// The channel page of the system window (TabSheet1, "Ustawienia Kanałów"): the status panel with
// the view buttons under it, and what lies over the panel's rows when asked for: the channel
// settings tree with its copy button, or the channel program editor with its bar. The handlers
// are the window's.
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include "ui/window/UProgramPanel.h"
#include "ui/window/UStatusPanel.h"

namespace orv {

class TChannelPage : public QWidget {
  Q_OBJECT
 public:
  explicit TChannelPage(QWidget* parent = nullptr);

  TStatusPanel* StatusPanel;
  // Over the panel's headings: the program editor's bar; at their right the copy button of the
  // settings tree and the channel whose program was copied.
  TProgramPanel* Panel1;
  QPushButton* Kopiuj;
  QLabel* Label83;
  // Over the panel's rows.
  QPlainTextEdit* Memo1;
  QTreeView* TreeView1;
  // " Widok : "
  QGroupBox* GroupView;
  QPushButton* BitBtn6;
  QPushButton* BitBtn7;
  QPushButton* BitBtn8;
  QPushButton* BitBtn9;
  QPushButton* BitBtn10;
};

}  // namespace orv
