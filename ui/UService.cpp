#include "ui/UService.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <cstdio>
#include <cstdlib>

#include "billing/UBlobStream.h"
#include "core/ULogSys.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "cti/UMorvel.h"
#include "cti/USmsPlugin.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "ui/ULumoNetPol.h"
#include "ui/USystemSet.h"

namespace orv {
namespace {
TSysSet* g_sysSet = nullptr;
TServer* g_server = nullptr;
}  // namespace

TSysSet* SysSet() { return g_sysSet; }
TServer* Server() { return g_server; }

void TraceStep(const char* step) {
  const char* path = std::getenv("ORVANTA_TRACE");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", step);
    std::fclose(f);
  }
}

TService1::TService1() : QWidget(nullptr, Qt::Tool) {
  setWindowTitle(QStringLiteral("Service Win98&WinME"));
  setFixedSize(270, 107);
  Label1 = new QLabel(QStringLiteral("Serwer Quelda"), this);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(24);
  Label1->setFont(font);
  Label1->setStyleSheet(QStringLiteral("color: blue;"));
  Label1->adjustSize();
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TService1::Timer1Timer);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - rect().center());
  }
}

TService1::~TService1() { FormClose(); }

void TService1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!started_) FormShow();
}

void TService1::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
  QCoreApplication::quit();
}

void TService1::FormShow() {
  started_ = true;
  Timer1->start();
  TraceStep("InitGlobalState");
  InitGlobalState();
  TraceStep("CreateSyncSections");
  CreateSyncSections();
  TraceStep("BuildPortNames");
  BuildPortNames();
  TraceStep("CreateRecordingBlobStream");
  CreateRecordingBlobStream();
  TraceStep("LumoNetPolInit");
  LumoNetPolInit();
  TraceStep("MorvelInit");
  MorvelInit();
  TraceStep("LoadTextSettings");
  LoadTextSettings();
  TraceStep("StartSystemLog");
  StartSystemLog();
  TraceStep("CreateSysSet");
  g_sysSet = new TSysSet(this);
  TraceStep("CreateServer");
  g_server = new TServer();
  TraceStep("ReportSystemEvent 1");
  ReportSystemEvent(1, 0, 0, std::string());
}

void TService1::FormClose() {
  if (!started_ || closed_) return;
  closed_ = true;
  Timer1->stop();
  // Each reference is emptied before its object is freed, so nothing reaches a half-freed one.
  TraceStep("FreeServer");
  delete std::exchange(g_server, nullptr);
  TraceStep("FreeSysSet");
  delete std::exchange(g_sysSet, nullptr);
  TraceStep("UnloadSmsPlugin");
  UnloadSmsPlugin();
  TraceStep("FreeRecordingBlobStream");
  FreeRecordingBlobStream();
  TraceStep("LumoNetPolDone");
  LumoNetPolDone();
  TraceStep("MorvelDone");
  MorvelDone();
  TraceStep("FreeSyncSections");
  FreeSyncSections();
  TraceStep("ReportSystemEvent 2");
  ReportSystemEvent(2, 0, 0, std::string());
  TraceStep("StopSystemLog");
  StopSystemLog();
}

void TService1::Timer1Timer() {
  Timer1->stop();
  if (isVisible()) hide();
}

}  // namespace orv
