#pragma once
// The program's main window: a small window that triggers the engine's start-up when it is first
// shown, hides itself a second later, and triggers the shut-down when it closes. The steps
// themselves are the engine's (server/UStartup); the window adds its own two: the system window
// and the Lumo configuration client.
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "server/UStartup.h"

namespace orv {

class TSysSet;

class TService1 : public QWidget, private EngineFrontEnd {
  Q_OBJECT
 public:
  TService1();
  ~TService1() override;

  // The start-up sequence; runs once, on the first show. A stop asked for meanwhile ends it
  // early and closes the window once it has returned.
  void FormShow();
  // The shut-down sequence; runs once, from close, SIGTERM or SIGINT, never from inside the
  // start-up or a message box (it is then put off until they have returned).
  void FormClose();
  // True when the start-up found another server on the data folder and ended at once; the
  // program then stops with kExitFolderInUse (platform/FolderLock.h).
  bool FolderInUse() const { return folderInUse_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private slots:
  void Timer1Timer();

 private:
  // EngineFrontEnd
  void LumoNetPolInit() override;
  void CreateSysSet() override;
  void FreeSysSet() override;
  void LumoNetPolDone() override;

  QLabel* Label1;
  QTimer* Timer1;
  bool started_ = false;
  bool closed_ = false;
  bool folderInUse_ = false;
};

// The process-wide reference to the system window that the start-up fills and the shut-down
// empties.
TSysSet* SysSet();

}  // namespace orv
