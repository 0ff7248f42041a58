#pragma once
// The P7 extensions page of the system window (TabSheet5, "Rozszerzenia P7"): one row per P7
// line-control module 1-16 (active, identifier, ports, the channels it maps to, description) and
// the pictures that unregister a module. The refresh and the edits are the window's.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>

namespace orv {

class TP7Page : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 16;
  explicit TP7Page(QWidget* parent = nullptr);

  std::array<QCheckBox*, kRows> MAc{};
  std::array<QLabel*, kRows> MId{}, MPr{}, MZx{}, MTp{};
  std::array<QLineEdit*, kRows> MIx{};
  std::array<QLabel*, kRows + 1> Image{};  // Image17 heads the column of the sixteen rows'
};

}  // namespace orv
