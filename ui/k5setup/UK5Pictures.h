#pragma once
// The pictures of the K5 setup dialog's installation diagram, drawn rather than loaded, and the
// picture control that acts as a button. GUI thread only.
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <cstdint>
#include <vector>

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

// The drawing of the installation: pictures at their places, and the texts and controls that
// belong to the drawing pinned to a point of it. The drawing is a picture, so its parts keep the
// places the form gives them; a pinned part takes the room its text needs, growing from its
// point in the direction its alignment says, and the drawing grows with it.
class TK5Diagram final : public QWidget {
  Q_OBJECT
 public:
  explicit TK5Diagram(QWidget* parent);
  // A part of the drawing (made with the diagram as its parent) at its place.
  void Place(QWidget* part, const QRect& at);
  // A text or control on the drawing: the point it keeps, and which of its sides or corners lies
  // on that point (Qt::AlignRight | Qt::AlignTop: its top right corner; a right or bottom side
  // ends just before the point, as a rectangle's far edge does).
  void Pin(QWidget* part, QPoint anchor, Qt::Alignment side);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* e) override;

 private:
  // A part at its place (place valid) or pinned to a point.
  struct Part {
    QPointer<QWidget> widget;
    QRect place;
    QPoint anchor;
    Qt::Alignment side;
  };
  void Arrange();
  QRect RectOf(const Part& p) const;

  std::vector<Part> parts_;
  QSize extent_;  // from the origin to the far corner of every part
};

}  // namespace orv
