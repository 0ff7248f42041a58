#pragma once
// "Ustawienia karty PRI": the E1 line-interface and framer options of one K6 module's PRI card,
// receive side and transmit side. On opening it waits (Timer1, 50 ticks of 100 ms) for the engine
// to have read the card's configuration and shows it; "Programuj" packs the options into the
// 14-byte block, hands it to the engine and reads the configuration back.
//
//   EngineOps().RequestPriCardConfig(module);
//   TPriSetup d(owner);
//   d.UstawPri(module);
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdint>

namespace orv {

inline constexpr std::size_t kPriBlockBytes = 14;
using TPriBlock = std::array<std::uint8_t, kPriBlockBytes>;

class TPriSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TPriSetup(QWidget* parent = nullptr);

  static constexpr int kAbort = 3;  // "Zamknij"
  static constexpr int kWaitTicks = 50;

  // One side's controls: [0] receive, [1] transmit.
  struct Side {
    QGroupBox* group;
    QComboBox* code;       // ComboBox1 / ComboBox4
    QComboBox* framing;    // ComboBox2 / ComboBox5
    QComboBox* threshold;  // ComboBox3 / ComboBox6, editable
    std::array<QCheckBox*, 14> boxes;  // in the order of the bit table
  };
  std::array<Side, 2> Sides;
  QPushButton* Button1;  // "Programuj"
  QPushButton* Button2;  // "Zamknij"
  QPushButton* Button3;  // "Ustawienia domyślne"
  QTimer* Timer1;

  std::uint8_t RInst = 0;
  int Wait = 0;

  // Shows the dialog modally for module 1-8 and returns its result.
  int UstawPri(std::uint8_t module);
  // The modal show of UstawPri; tests put their own in place.
  std::function<int(TPriSetup&)> ShowModal;

  // The block the controls give (fixed bits, list indexes, boxes).
  TPriBlock BuildBlock() const;
  // Sets the controls from a block of the same layout.
  void ShowBlock(const TPriBlock& block);

 public slots:
  void Timer1Timer();
  void Button1Click();
  void Button3Click();

 private:
  // The last item chosen in each threshold list: a typed text keeps it.
  std::array<int, 2> thresholdIndex_{0, 0};
};

}  // namespace orv
