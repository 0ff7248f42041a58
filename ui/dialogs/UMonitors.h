#pragma once
// The five monitor windows: SIP messages, RTP packets and raw LAN frames of a K6 LAN unit, and the
// finished recordings and queued call records. Each drains its feed from Timer1 (100 ms) into a
// read-only text that only ever grows at its end. They are modeless: an opener (UMonitorOpen.h)
// subscribes the feed, shows the one window and stops the feed when it has closed. A window that
// loses the focus comes back to the front 10 s later (Timer2), once per loss; Esc closes it and
// Pause (RAW, Rec, Bil) toggles "Pokazuj", from the window's own key events.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <cstdint>
#include <string>

#include "ui/dialogs/UMonitorLines.h"

namespace orv {

class TMonitorForm : public QWidget {
  Q_OBJECT
 public:
  QTimer* Timer1;  // 100 ms, drains the feed
  QTimer* Timer2;  // 10 s, brings the window back to the front
  QMenuBar* MainMenu1;
  QMenu* Podgld1;  // "Podgląd"
  QAction* Wyczy1;  // "Wyczyść"
  QAction* Kopiuj1;

  // The text view (Memo1 or RichEdit1).
  QPlainTextEdit* View() const { return view_; }
  // Lines added so far (each header and data line, each SIP head).
  int LinesAdded() const { return linesAdded_; }
  // The K6 unit whose feed the window shows (SIP, RTP, RAW), named after the caption; 0: none.
  void SetUnit(std::uint8_t unit);
  std::uint8_t Unit() const { return unit_; }

 public slots:
  virtual void Timer1Timer() = 0;
  void Timer2Timer();
  void Kopiuj1Click();
  void Wyczy1Click();
  void FormDeactivate();

 signals:
  // Emitted when the window has closed (Esc or the close box).
  void closed();

 protected:
  TMonitorForm(QWidget* owner, const char* name, const char* caption, int width, int height,
               bool toolWindow);
  // Finishes the form once the subclass has made its controls: the key events of every child
  // reach the window.
  void Wire(QPlainTextEdit* view, QWidget* below);
  // Appends at the end of the text, never rebuilding it; a line begins on a line of its own.
  void AddLine(const QString& text, const QColor& colour);
  void AppendText(const QString& text, const QColor& colour);
  // Puts the caret at the end with nothing selected and scrolls it into view.
  void CaretToEnd();
  bool EndsWithBreak() const { return endsWithBreak_; }
  void CountLines(int n) { linesAdded_ += n; }
  // Esc: Timer1 stops and the window closes. Pause: "Pokazuj" (where there is one) toggles.
  virtual void PausePressed() {}
  void EscapePressed();

  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  QByteArray buffer_;  // one packet or record

 private:
  void FormClose();
  bool HandleKey(int key);

  QPlainTextEdit* view_ = nullptr;
  QString caption_;
  std::uint8_t unit_ = 0;
  bool deactivateArmed_ = true;  // the OnDeactivate handler, removed on close
  bool endsWithBreak_ = true;
  int linesAdded_ = 0;
};

// "VoIP Monitor SIP, Esc - zamknij"
class TMonitorSIP : public TMonitorForm {
  Q_OBJECT
 public:
  explicit TMonitorSIP(QWidget* owner = nullptr);
  QAction* Pokazuj1;  // "Wyświetlanie"
  QPlainTextEdit* Memo1;
 public slots:
  void Timer1Timer() override;
  void Pokazuj1Click();
};

// "VoIP Monitor RTP, Esc - zamknij"
class TMonitorRTP : public TMonitorForm {
  Q_OBJECT
 public:
  explicit TMonitorRTP(QWidget* owner = nullptr);
  QAction* Pokazuj1;
  QPlainTextEdit* Memo1;
 public slots:
  void Timer1Timer() override;
  void Pokazuj1Click();
};

// "VoIP Monitor LAN-u, Esc - zamknij, Pause - wstrzymaj"
class TMonitorRAW : public TMonitorForm {
  Q_OBJECT
 public:
  explicit TMonitorRAW(QWidget* owner = nullptr);
  QToolBar* ToolBar1;
  QCheckBox* CheckBox4;  // "Pokazuj"
  QLineEdit* MaskEdit1;  // MAC address
  QCheckBox* CheckBox1;  // "MAC"
  QLineEdit* Edit1;      // IP address
  QCheckBox* CheckBox2;  // "IP"
  QLineEdit* Edit2;      // port
  QCheckBox* CheckBox3;  // "Port"
  QComboBox* ComboBox1;  // "---", "UDP", "TCP", "SIP", "RTP"
  QPlainTextEdit* RichEdit1;
  TRawFilter Filter() const;
 public slots:
  void Timer1Timer() override;
 protected:
  void PausePressed() override;
};

// The Rec and Bil windows: one record per tick, a header line before the first and every
// eleventh. Timer1's "tag" property counts the records since the last header.
class TMonitorRecords : public TMonitorForm {
  Q_OBJECT
 public:
  QToolBar* ToolBar1;
  QCheckBox* CheckBox4;  // "Pokazuj": its mark is toggled, records are shown either way
  QPlainTextEdit* RichEdit1;
 public slots:
  void Timer1Timer() override;
 protected:
  TMonitorRecords(QWidget* owner, const char* name, const char* caption);
  // One record's row, or false when the ring is empty.
  virtual bool TakeRow(TMonitorRow& row) = 0;
  void PausePressed() override;
};

// "Monitor nagrań, Esc - zamknij, Pause - wstrzymaj"
class TMonitorRec : public TMonitorRecords {
  Q_OBJECT
 public:
  explicit TMonitorRec(QWidget* owner = nullptr);
 protected:
  bool TakeRow(TMonitorRow& row) override;
};

// "Monitor billingu, Esc - zamknij, Pause - wstrzymaj"
class TMonitorBil : public TMonitorRecords {
  Q_OBJECT
 public:
  explicit TMonitorBil(QWidget* owner = nullptr);
 protected:
  bool TakeRow(TMonitorRow& row) override;
};

}  // namespace orv
