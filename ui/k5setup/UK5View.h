#pragma once
// TK5View: the text viewer of the K5 setup dialog (the source file's preview): one read-only text
// box filling the window, in italic Courier New on the tool-tip background, without wrapping.
#include <QDialog>

class QPlainTextEdit;

namespace orv {

class TK5View final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5View(QWidget* owner);
  // Loads the file (Windows-1250 text) into the box; false, and the box empty, when it cannot
  // be read.
  bool LoadFromFile(const QString& path);

  QPlainTextEdit* RichEdit1 = nullptr;
};

}  // namespace orv
