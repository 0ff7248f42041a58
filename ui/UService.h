#pragma once
// The program's main window: a small window that runs the start-up when it is first shown, hides
// itself a second later, and runs the shut-down when it closes.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace orv {

class TServer;
class TSysSet;

class TService1 : public QWidget {
  Q_OBJECT
 public:
  TService1();
  ~TService1() override;

  // The start-up sequence; runs once, on the first show.
  void FormShow();
  // The shut-down sequence; runs once, from close, SIGTERM or SIGINT.
  void FormClose();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private slots:
  void Timer1Timer();

 private:
  QLabel* Label1;
  QTimer* Timer1;
  bool started_ = false;
  bool closed_ = false;
};

// The process-wide references the start-up fills and the shut-down empties.
TSysSet* SysSet();
TServer* Server();

// Appends a line naming a start-up or shut-down step to the file that the environment variable
// ORVANTA_TRACE names, when it is set (for tests and diagnosis).
void TraceStep(const char* step);

}  // namespace orv
