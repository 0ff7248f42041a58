#pragma once
// The three trace windows: the decoded D-channel messages of one channel (TIsdn), the bytes
// exchanged with the system phone of one analogue channel (TSyst) and the CTI plug-in's debug
// text (TTapi). Each polls its source from Timer1 and appends what it gets to a read-only memo
// that only grows at its end; "Start" and "Stop" switch the polling, "Wyczyść" empties the memo,
// "Zapisz" writes it to a file, "Koniec" closes the window. Modeless, opened by UMonitorOpen.h.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace orv {

class TTraceForm : public QWidget {
  Q_OBJECT
 public:
  QPlainTextEdit* Memo1;
  QPushButton* Button1;  // "Start"
  QPushButton* Button2;  // "Stop"
  QPushButton* Button4;  // "Wyczyść"
  QPushButton* Button5;  // "Zapisz"
  QPushButton* Button3;  // "Koniec"
  QTimer* Timer1;        // polls the source
  QTimer* Timer2;        // brings the window back to the front

  // The save dialog (SaveDialog1): the file chosen, empty when cancelled. Tests replace it.
  std::function<QString(QWidget* parent)> SaveDialog1;

 public slots:
  virtual void Timer1Timer() = 0;
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void FormDeactivate();
  void Timer2Timer();

 signals:
  void closed();

 protected:
  TTraceForm(QWidget* owner, Qt::WindowFlags flags, const char* name, const char* caption, const char* captionBase,
             int width, int height, int pollMs, int reshowMs);
  // Appends text exactly as it came (its own line breaks), caret to the end.
  void AppendText(const QString& text);
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void FormClose();
  QString captionBase_;
  bool deactivateArmed_ = true;
};

// "Podgląd kanału D"
class TIsdn : public TTraceForm {
  Q_OBJECT
 public:
  explicit TIsdn(QWidget* owner = nullptr);
  static constexpr std::size_t kReadBytes = 8192;
 public slots:
  void Timer1Timer() override;
};

// "Podgląd aparatu systemowego"
class TSyst : public TTraceForm {
  Q_OBJECT
 public:
  explicit TSyst(QWidget* owner = nullptr);
  static constexpr std::size_t kReadBytes = 4096;
 public slots:
  void Timer1Timer() override;
};

// "Podgląd komunikatów CTI/TAPI"
class TTapi : public TTraceForm {
  Q_OBJECT
 public:
  explicit TTapi(QWidget* owner = nullptr);
 public slots:
  void Timer1Timer() override;
 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace orv
