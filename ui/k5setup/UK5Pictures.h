#pragma once
// The pictures of the K5 setup dialog's installation diagram, drawn rather than loaded, and the
// picture control that acts as a button. GUI thread only.
#include <QIcon>
#include <QLabel>
#include <cstdint>

namespace orv {

enum class TK5Pic : std::uint8_t {
  Exchange, PhoneLine, SmdrLine, Preview, Recorder, Rs232Port, UsbPort, Rj11Port, Card,
  CommTest, Status, ConfigRead, Socket, ExtPlug, ExtModule, Modem, RemoteModem, Terminal,
  PortSettings, IpModule, Service, FilePreview, DataFile, Computer, Monitor, Mouse, PcSerial,
  PcUsb, Cable, CableDown, Ethernet, PhoneWire,
};

// The two states of the pictures that show an exchange in progress (image list 17 and 18).
inline constexpr int kK5ImageIdle = 17;
inline constexpr int kK5ImageBusy = 18;

// A picture of the kind, sized to fit; state: kK5ImageIdle or kK5ImageBusy where the kind has
// both, or the modem animation's phase 0-3 (4 for the modem at rest).
QPixmap K5DrawPicture(TK5Pic kind, QSize size, int state);

// The tool bar's icons: 0 close the editor, 1 initialise, 2 copy, 3 detect, 4 check.
QIcon K5ToolIcon(int which);

class TK5Picture final : public QLabel {
  Q_OBJECT
 public:
  TK5Picture(TK5Pic kind, QWidget* parent);
  TK5Pic Kind() const { return kind_; }
  // Redraws in a state (see K5DrawPicture); the state is remembered.
  void SetState(int state);
  int State() const { return state_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TK5Pic kind_;
  int state_ = kK5ImageIdle;
};

}  // namespace orv
