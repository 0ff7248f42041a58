#pragma once
// The system page of the system window (TabSheet2, "Ustawienia systemu"): the group " System
// rejestracji " with the status lines of the engines, the link figures, the per-module lists and
// the group " Bufory systemu "; beside it the module and card buttons, the engine buttons and the
// system settings tree. The status values are registered by their number n (Label<n>) for the
// window's refresh; the handlers are the window's.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <array>

#include "ui/window/UWindowLayout.h"

namespace orv {

class TSystemPage : public QWidget {
  Q_OBJECT
 public:
  TSystemPage(TStatusLabels& values, QWidget* parent = nullptr);

  QGroupBox* GroupSystem;  // " System rejestracji "
  QGroupBox* GroupBox6;    // " Bufory systemu "
  // The engine lines: type, service state, engine state.
  QLabel* TypK6;
  QLabel* StatK6;
  QLabel* K6Status;
  QLabel* TypK5;
  QLabel* StatK5;
  QLabel* K5Status;
  QLabel* TypP7;
  QLabel* StatP7;
  QLabel* P7Status;
  QLabel* TypW8;
  QLabel* StatW8;
  QLabel* W8Status;
  QLabel* TypT4;
  QLabel* StatT4;
  QLabel* T4Status;
  QLabel* TypSQL;
  QLabel* StatSQL;
  QLabel* SQLStatus;

  QComboBox* Modul;
  QPushButton* Button10;  // Reset of the module
  QPushButton* Button11;  // Restart
  QCheckBox* CheckBox2;   // PRI
  std::array<QPushButton*, 4> CardReset{};   // Button18-21
  std::array<QPushButton*, 4> CardReinit{};  // Button35-38
  std::array<QPushButton*, 4> CardTest{};    // Button51-54
  QPushButton* Button83;
  QPushButton* Button67;
  QPushButton* Button68;
  QPushButton* Button82;
  QPushButton* Button13;
  QPushButton* Button34;
  QPushButton* Button1;  // Start
  QPushButton* Button2;  // Stop
  QPushButton* Button3;  // Reset
  QPushButton* Button5;  // W8 Reset
  QPushButton* Button4;  // cl
  QPushButton* Button6;  // wd
  QTreeView* TreeView2;

 private:
  QWidget* BuildStatusGroup(TStatusLabels& values);
  QWidget* BuildButtons();
};

}  // namespace orv
