#pragma once
// The system window on zeroed settings blocks, with its engine operations recorded and its boxes
// scripted, shown and active (so focus changes reach its editors), its refresh timer stopped so a
// test runs the ticks it wants. Also: answering the modal dialog a handler opens, and acting on
// a monitor window while its opener waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/UTypy.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/USystemSet.h"

namespace orv {

class SysSetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildPortNames();
    form = std::make_unique<TSysSet>(nullptr);
  }
  void TearDown() override { form.reset(); }

  void Show() {
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Timer1->stop();
    ops.Clear();
  }

  // Runs `act` on the first modal dialog that opens from now on (inside its own loop).
  static void OnModal(std::function<void(QDialog*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (d == nullptr || !d->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      act(d);
    });
    poll->start();
  }

  // Runs `act` on the first top-level window other than the form that shows from now on.
  void OnWindow(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    TSysSet* self = form.get();
    QObject::connect(poll, &QTimer::timeout, [poll, self, act = std::move(act)] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == self || w == self->TrayStandIn || !w->isVisible() || w->inherits("QMenu") || w->windowType() == Qt::ToolTip) continue;
        if (qobject_cast<QDialog*>(w) != nullptr) continue;  // modal dialogs are OnModal's
        poll->stop();
        poll->deleteLater();
        act(w);
        return;
      }
    });
    poll->start();
  }

  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  std::unique_ptr<TSysSet> form;
};

}  // namespace orv
