#pragma once
// The console page of the system window (TabSheet3, "Konsola", shown only after the console
// sequence): each module's link loop counter and error flags, the TAPI/CTI test bench and the
// "Kreator" switch. The values are registered by their number n (Label<n>) for the window's
// refresh; the handlers are the window's.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QWidget>

#include "ui/window/UWindowLayout.h"

namespace orv {

class TConsolePage : public QWidget {
  Q_OBJECT
 public:
  TConsolePage(TStatusLabels& values, QWidget* parent = nullptr);

  QGroupBox* GroupBox7;   // " TAPI ": Button75-79, Edit2-6
  QComboBox* ComboBox2;   // the state SetAbState sets
  QComboBox* ComboBox3;   // the kind GetCnState asks for
  QCheckBox* CheckBox8;   // "Kreator"
};

}  // namespace orv
