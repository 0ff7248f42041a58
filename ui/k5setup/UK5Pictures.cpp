/*
 * Paints pictures from QPainter shapes and shows them in two widgets. K5DrawPicture makes a
 * transparent pixmap and hands its painter to Draw, where the case for the kind builds the picture
 * from small helpers. TK5Picture keeps a kind and a state, asks for a new pixmap when its state is
 * set or its size changes, and turns a left click into a signal. TK5Diagram keeps a list of
 * widgets with a fixed or an anchored place, works out their rectangles again when a part is added
 * or asks for room, and reports the far corner as its own size.
 */
#include "ui/k5setup/UK5Pictures.h"

#include <QLinearGradient>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace orv {

namespace {

constexpr QRgb kCase = 0xff5b6770;
constexpr QRgb kCaseLight = 0xffa9b4bc;
constexpr QRgb kPanel = 0xff2d3e50;
constexpr QRgb kCable = 0xff37474f;
constexpr QRgb kLed = 0xff2ecc71;
constexpr QRgb kBusy = 0xffe67e22;
constexpr QRgb kScreen = 0xff1f6fb2;
constexpr QRgb kPaper = 0xfff7f3e3;

// The gradient runs straight down the left edge, so the colour changes only from top to bottom.
// The dark pen and the gradient brush stay set on the painter afterwards; a caller that draws more
// shapes has to choose its own pen and brush first.
void Box(QPainter& p, const QRectF& r, QRgb top, QRgb bottom, qreal radius = 3) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor::fromRgba(top));
  g.setColorAt(1, QColor::fromRgba(bottom));
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
}

// The size is in pixels, not points, so the text keeps its proportion to the shapes around it
// whatever the screen's resolution. The font and pen stay set on the painter.
void Text(QPainter& p, const QRectF& r, const QString& t, QRgb colour, int px, bool bold = true) {
  QFont f = p.font();
  f.setPixelSize(px);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(QColor::fromRgba(colour));
  p.drawText(r, Qt::AlignCenter, t);
}

// The round cap adds half the width beyond each end point.
void Wire(QPainter& p, const QPointF& a, const QPointF& b, QRgb colour, qreal width) {
  p.setPen(QPen(QColor::fromRgba(colour), width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
}

// A small socket of a device: a dark frame with pins.
void Socket(QPainter& p, const QRectF& r, const QString& label, int pins) {
  Box(p, r, 0xffd0d5da, 0xff8e979e, 2);
  // The pin opening takes the upper half less a margin of 3, and the label gets the lower half. In
  // a socket 20 high the opening spans 3 to 10 and the text 10 to 20.
  const QRectF hole = r.adjusted(3, 3, -3, -r.height() / 2);
  p.setBrush(QColor(30, 30, 30));
  p.setPen(Qt::NoPen);
  p.drawRect(hole);
  p.setBrush(QColor(230, 190, 60));
  for (int i = 0; i < pins; ++i) {
    // Each pin stands in the middle of its equal share of the opening: with 4 pins in a width of
    // 20 the centres lie 2.5, 7.5, 12.5 and 17.5 from the left.
    const qreal x = hole.left() + (i + 0.5) * hole.width() / pins;
    p.drawRect(QRectF(x - 0.7, hole.top() + 1, 1.4, hole.height() - 2));
  }
  Text(p, r.adjusted(0, r.height() / 2, 0, 0), label, 0xff202020, 7);
}

void Modem(QPainter& p, const QRectF& r, int phase) {
  Box(p, r.adjusted(1, r.height() / 3, -1, -1), kCaseLight, kCase, 4);
  const qreal y = r.top() + r.height() / 3 + 4;
  for (int i = 0; i < 4; ++i) {
    // Two lamps, two places apart, light together: phases 0 and 2 light lamps 0 and 2, phases 1
    // and 3 light lamps 1 and 3. The test for less than 4 keeps the resting values dark; without
    // it phase 4 would light lamp 2 through the remainder.
    const bool lit = phase < 4 && (i == phase || i == (phase + 2) % 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(lit ? kBusy : kLed));
    // Four lamps have three gaps between them, hence the division by 3: the first lies 7 from the
    // left edge and the last 7 from the right.
    p.drawEllipse(QPointF(r.left() + 7 + i * (r.width() - 14) / 3, y), 2, 2);
  }
  Wire(p, QPointF(r.center().x(), r.top() + r.height() / 3), QPointF(r.center().x() + 6, r.top() + 2),
       kCable, 1.5);
}

// Draws one kind into r and relies on no pen or brush from before, since the helpers leave theirs
// behind. Only PhoneWire, Preview, CommTest, Modem and RemoteModem look at the state. The switch
// has no default, so a compiler that checks enum switches can point out a new kind without a case;
// such a kind would leave the pixmap transparent.
void Draw(QPainter& p, TK5Pic kind, const QRectF& r, int state) {
  const bool busy = state == kK5ImageBusy;
  switch (kind) {
    case TK5Pic::Exchange: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xfff1e3c6, 0xffc9a86b, 5);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
          p.setBrush(QColor(80, 70, 50));
          p.setPen(Qt::NoPen);
          // Each key takes a quarter of the inner width less a gap of 4. At a width of 100 the
          // keys are 16 wide and start at 10, 30, 50 and 70.
          p.drawRoundedRect(QRectF(r.left() + 10 + col * (r.width() - 20) / 4,
                                   r.top() + 10 + row * 11, (r.width() - 20) / 4 - 4, 7),
                            1, 1);
        }
      Text(p, r.adjusted(0, r.height() / 2, 0, -4), QStringLiteral("PABX"), 0xff4a3a1a, 12);
      break;
    }
    case TK5Pic::PhoneLine:
    case TK5Pic::PhoneWire: {
      const qreal y = r.center().y();
      QPainterPath path(QPointF(r.left(), y));
      // Each step of 6 adds one sagging curve. A quadratic curve reaches half the depth of its
      // control point, so a PhoneWire in phase 0 sags 1.5 and in phase 3 sags 3; from state 4 on
      // it looks like a PhoneLine. The last curve may run past the right edge, where the pixmap
      // cuts it off.
      for (qreal x = r.left(); x < r.right(); x += 6)
        path.quadTo(QPointF(x + 3, y + (kind == TK5Pic::PhoneWire && state < 4 ? 3 + state : 3)),
                    QPointF(x + 6, y));
      p.setPen(QPen(QColor::fromRgba(kind == TK5Pic::PhoneWire && state < 4 ? kBusy : kCable), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      break;
    }
    case TK5Pic::CableDown: {
      // From a port above the left end, down and along to the right.
      QPainterPath path(QPointF(r.left() + 8, r.top()));
      path.lineTo(r.left() + 8, r.center().y());
      path.lineTo(r.right() - 1, r.center().y());
      p.setPen(QPen(QColor::fromRgba(kCable), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // drawPath fills an open path too when a brush is set, which would turn the bend into a
      // solid triangle.
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      break;
    }
    case TK5Pic::SmdrLine:
    case TK5Pic::Cable:
      Wire(p, QPointF(r.left() + 1, r.center().y()), QPointF(r.right() - 1, r.center().y()),
           kCable, 3);
      break;
    case TK5Pic::Preview: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      p.setPen(QPen(QColor::fromRgba(busy ? kBusy : kPanel), 2));
      // Box left its gradient brush on the painter; without this the ring would be filled.
      p.setBrush(Qt::NoBrush);
      const QPointF c = r.center();
      p.drawEllipse(c, r.width() / 4, r.height() / 5);
      p.setBrush(QColor::fromRgba(busy ? kBusy : kPanel));
      p.drawEllipse(c, 2.5, 2.5);
      break;
    }
    case TK5Pic::Recorder: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xff4f6d8a, kPanel, 6);
      Text(p, r.adjusted(6, 4, -6, -r.height() / 2), QStringLiteral("K5@"), 0xffffffff, 16);
      for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        // Lamps 0, 3 and 6 are green, the others grey.
        p.setBrush(QColor::fromRgba(i % 3 == 0 ? kLed : 0xff95a5a6));
        p.drawEllipse(QPointF(r.left() + 12 + i * (r.width() - 24) / 7, r.top() + r.height() / 2 + 2),
                      2, 2);
      }
      break;
    }
    case TK5Pic::Rs232Port: Socket(p, r, QStringLiteral("RS232"), 5); break;
    case TK5Pic::UsbPort:
    case TK5Pic::PcUsb: Socket(p, r, QStringLiteral("USB"), 4); break;
    case TK5Pic::Rj11Port: Socket(p, r, QStringLiteral("RJ11"), 4); break;
    case TK5Pic::PcSerial: Socket(p, r, QStringLiteral("COM"), 5); break;
    case TK5Pic::Socket: Socket(p, r, QStringLiteral("EXT"), 6); break;
    case TK5Pic::ExtPlug: {
      Box(p, r.adjusted(2, 2, -2, -2), 0xffd0d5da, 0xff8e979e, 2);
      Wire(p, QPointF(r.left() + 4, r.center().y()), QPointF(r.right() - 4, r.center().y()),
           kCable, 2);
      break;
    }
    case TK5Pic::ExtModule: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xff8fbf8f, 0xff4c7c4c, 3);
      Text(p, r, QStringLiteral("K5-"), 0xffffffff, 8);
      break;
    }
    case TK5Pic::Card: {
      QPainterPath path;
      const QRectF c = r.adjusted(3, 1, -3, -1);
      // The outline starts 6 below the top left corner and goes diagonally to 6 right of it, which
      // gives the card its cut corner.
      path.moveTo(c.left(), c.top() + 6);
      path.lineTo(c.left() + 6, c.top());
      path.lineTo(c.right(), c.top());
      path.lineTo(c.right(), c.bottom());
      path.lineTo(c.left(), c.bottom());
      path.closeSubpath();
      p.setPen(QPen(QColor(40, 40, 40), 1));
      p.setBrush(QColor(70, 90, 160));
      p.drawPath(path);
      p.setBrush(QColor(230, 190, 60));
      p.setPen(Qt::NoPen);
      // The contacts begin 8 from the left so that they clear the cut corner, which is 6 wide.
      for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(c.left() + 8 + i * (c.width() - 10) / 4, c.top() + 2, 2, 5));
      break;
    }
    case TK5Pic::CommTest: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      p.setPen(QPen(QColor::fromRgba(busy ? kBusy : 0xff27ae60), 2.5, Qt::SolidLine, Qt::RoundCap,
                    Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      const QRectF c = r.adjusted(7, 7, -7, -7);
      if (busy) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // ring runs from 30 to 330 degrees and leaves a gap of 60 degrees on the right.
        p.drawArc(c, 30 * 16, 300 * 16);
      } else {
        QPolygonF tick;
        tick << QPointF(c.left(), c.center().y()) << QPointF(c.left() + c.width() / 3, c.bottom())
             << QPointF(c.right(), c.top());
        p.drawPolyline(tick);
      }
      break;
    }
    case TK5Pic::Status: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      p.setPen(QPen(QColor::fromRgba(kPanel), 2));
      for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(r.left() + 7, r.top() + 9 + i * 6), QPointF(r.right() - 7, r.top() + 9 + i * 6));
      break;
    }
    case TK5Pic::ConfigRead: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      p.setPen(QPen(QColor::fromRgba(kScreen), 2.5, Qt::SolidLine, Qt::RoundCap));
      const qreal x = r.center().x();
      p.drawLine(QPointF(x, r.top() + 6), QPointF(x, r.bottom() - 8));
      p.drawLine(QPointF(x - 5, r.bottom() - 13), QPointF(x, r.bottom() - 8));
      p.drawLine(QPointF(x + 5, r.bottom() - 13), QPointF(x, r.bottom() - 8));
      p.drawLine(QPointF(r.left() + 7, r.bottom() - 5), QPointF(r.right() - 7, r.bottom() - 5));
      break;
    }
    case TK5Pic::Modem: Modem(p, r, state); break;
    case TK5Pic::RemoteModem: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      // A handset: lifted to call, laid down (crossed) to hang up.
      p.setPen(QPen(QColor::fromRgba(state == 1 ? 0xffc0392b : 0xff27ae60), 3, Qt::SolidLine,
                    Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // From 200 to 340 degrees the arc passes through 270, the lowest point of the circle, so it
      // curves like a bowl.
      p.drawArc(r.adjusted(6, 6, -6, -6), 200 * 16, 140 * 16);
      break;
    }
    case TK5Pic::Terminal: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xff303030, 0xff101010, 3);
      Text(p, r.adjusted(2, 2, -2, -2), QStringLiteral(">_"), kLed, 11);
      break;
    }
    case TK5Pic::PortSettings: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xffffffff, 0xffd8dee4, 4);
      p.setPen(QPen(QColor::fromRgba(kPanel), 1.5));
      for (int i = 0; i < 4; ++i) {
        const qreal y = r.top() + 7 + i * (r.height() - 12) / 3;
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6, y));
        p.setBrush(QColor::fromRgba(kScreen));
        // The remainder switches between 0 and 7, so the knobs of neighbouring rows are set off
        // against each other.
        p.drawEllipse(QPointF(r.left() + 9 + (i * 7) % 14, y), 2.5, 2.5);
      }
      break;
    }
    case TK5Pic::IpModule: {
      Box(p, r.adjusted(1, 1, -1, -1), 0xff6fa8dc, 0xff2f6e9f, 4);
      Text(p, r, QStringLiteral("IP"), 0xffffffff, 11);
      break;
    }
    case TK5Pic::Service: {
      p.setPen(QPen(QColor(120, 120, 120), 1.5));
      p.setBrush(QColor(200, 200, 200));
      p.drawEllipse(r.adjusted(3, 3, -3, -3));
      p.setBrush(QColor(120, 120, 120));
      p.drawEllipse(r.center(), 2, 2);
      break;
    }
    case TK5Pic::FilePreview:
    case TK5Pic::DataFile: {
      QPainterPath path;
      // A fifth of the width is left free on either side, so the page stays upright in a square: a
      // width of 40 gives a page from 8 to 32.
      const QRectF c = r.adjusted(r.width() / 5, 2, -r.width() / 5, -2);
      path.moveTo(c.topLeft());
      path.lineTo(c.right() - 7, c.top());
      path.lineTo(c.right(), c.top() + 7);
      path.lineTo(c.bottomRight());
      path.lineTo(c.bottomLeft());
      path.closeSubpath();
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor::fromRgba(kPaper));
      p.drawPath(path);
      p.setPen(QPen(QColor(150, 150, 150), 1));
      // The lines of writing start 10 down to stay below the corner fold of 7, and their number
      // follows from the height.
      for (qreal y = c.top() + 10; y < c.bottom() - 3; y += 4)
        p.drawLine(QPointF(c.left() + 3, y), QPointF(c.right() - 3, y));
      if (kind == TK5Pic::FilePreview) {
        p.setPen(QPen(QColor::fromRgba(kPanel), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(c.right() - 4, c.bottom() - 6), 4, 4);
      }
      break;
    }
    case TK5Pic::Computer: {
      Box(p, r.adjusted(2, 1, -2, -1), 0xffdde3e8, 0xff9aa5ad, 3);
      p.setPen(QPen(QColor(60, 60, 60), 1));
      for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(r.left() + 6, r.top() + 8 + i * 5), QPointF(r.right() - 6, r.top() + 8 + i * 5));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(kLed));
      p.drawEllipse(QPointF(r.center().x(), r.bottom() - 8), 2, 2);
      break;
    }
    case TK5Pic::Monitor: {
      // The bottom quarter is kept for the stand. At a height of 40 the screen ends at 30, the
      // neck covers 30 to 35 and the foot 34 to 39; the overlap of 1 joins neck and foot without a
      // gap.
      const QRectF screen = r.adjusted(2, 2, -2, -r.height() / 4);
      Box(p, screen, 0xff40464b, 0xff25292c, 4);
      QLinearGradient g(screen.topLeft(), screen.bottomRight());
      g.setColorAt(0, QColor::fromRgba(0xff5dade2));
      g.setColorAt(1, QColor::fromRgba(kScreen));
      p.setBrush(g);
      p.setPen(Qt::NoPen);
      p.drawRect(screen.adjusted(4, 4, -4, -4));
      p.setBrush(QColor(60, 60, 60));
      p.drawRect(QRectF(r.center().x() - 6, screen.bottom(), 12, r.height() / 8));
      p.drawRoundedRect(QRectF(r.center().x() - 18, r.bottom() - r.height() / 8 - 1, 36, r.height() / 8), 2, 2);
      break;
    }
    case TK5Pic::Mouse: {
      p.setPen(QPen(QColor(50, 50, 50), 1));
      p.setBrush(QColor(235, 235, 235));
      p.drawRoundedRect(r.adjusted(3, 6, -3, -1), 7, 9);
      p.drawLine(QPointF(r.center().x(), r.top() + 6), QPointF(r.center().x(), r.top() + 12));
      Wire(p, QPointF(r.center().x(), r.top() + 6), QPointF(r.center().x(), r.top()), kCable, 1);
      break;
    }
    case TK5Pic::Ethernet: {
      // Only the middle half of the height is used.
      Box(p, r.adjusted(1, r.height() / 4, -1, -r.height() / 4), 0xff7fb3d5, 0xff2e86c1, 3);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(20, 40, 60));
      for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(r.left() + 5 + i * (r.width() - 10) / 3, r.center().y() - 2, (r.width() - 10) / 3 - 3, 4));
      break;
    }
  }
}

}  // namespace

// An empty size becomes one pixel, because a painter cannot work on a null pixmap; a widget may
// well have no area when it asks.
QPixmap K5DrawPicture(TK5Pic kind, QSize size, int state) {
  QPixmap pm(size.isEmpty() ? QSize(1, 1) : size);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn; whatever the
  // shapes leave uncovered stays see-through.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  Draw(p, kind, QRectF(QPointF(0, 0), QSizeF(pm.size())), state);
  return pm;
}

// The coordinates are written for a pixmap of 20 by 20, so a change of that size means changing
// each shape. A number other than 0 to 3 gives the check icon.
QIcon K5ToolIcon(int which) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen ink(QColor::fromRgba(kPanel), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (which) {
    case 0:  // close the editor, keeping the settings: a tick on a page
      Box(p, QRectF(2, 2, 16, 16), 0xffffffff, 0xffd8dee4, 2);
      p.setPen(QPen(QColor(39, 174, 96), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(9, 14), QPointF(15, 5)}));
      break;
    case 1:  // initialise: a circular arrow
      p.setPen(ink);
      // The arc runs from 60 to 340 degrees. It starts near the point 13.5, 3.9, where the next
      // two lines form the arrow head.
      p.drawArc(QRectF(3, 3, 14, 14), 60 * 16, 280 * 16);
      p.drawLine(QPointF(13, 2), QPointF(14, 6));
      p.drawLine(QPointF(14, 6), QPointF(10, 7));
      break;
    case 2:  // copy: two pages
      Box(p, QRectF(2, 2, 11, 13), 0xffffffff, 0xffd8dee4, 1);
      // The second page is drawn last and is opaque, so it covers part of the first and seems to
      // lie on top.
      Box(p, QRectF(7, 6, 11, 13), 0xffffffff, 0xffd8dee4, 1);
      break;
    case 3:  // detect: a magnifier
      p.setPen(ink);
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.drawLine(QPointF(12, 12), QPointF(17, 17));
      break;
    default:  // check: a list with a tick
      p.setPen(ink);
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(3, 5 + i * 5), QPointF(10, 5 + i * 5));
      p.setPen(QPen(QColor(39, 174, 96), 2));
      p.drawPolyline(QPolygonF({QPointF(11, 11), QPointF(13, 14), QPointF(18, 6)}));
      break;
  }
  // Painting ends here, before the icon takes the pixmap, so that it gets a finished picture and
  // not one with a painter still at work on it.
  p.end();
  return QIcon(pm);
}

// No picture is made yet: the first resize event or SetState call draws it.
TK5Picture::TK5Picture(TK5Pic kind, QWidget* parent) : QLabel(parent), kind_(kind) {
  setAlignment(Qt::AlignCenter);
}

void TK5Picture::SetState(int state) {
  state_ = state;
  setPixmap(K5DrawPicture(kind_, size(), state_));
}

// Only a left button released inside the label counts, so the user can still call off a click by
// dragging away. The signal goes out last, so no code of this method runs after the connected
// slots.
void TK5Picture::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// The picture is drawn anew at the new size instead of being stretched, which keeps lines and text
// sharp.
void TK5Picture::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  setPixmap(K5DrawPicture(kind_, size(), state_));
}

// ---- The drawing --------------------------------------------------------------------------------

TK5Diagram::TK5Diagram(QWidget* parent) : QWidget(parent) {}

// A valid rectangle is what marks a part as placed. An empty one would make RectOf treat the part
// as pinned with its top left corner at the origin.
void TK5Diagram::Place(QWidget* part, const QRect& at) {
  parts_.push_back({part, at, {}, {}});
  Arrange();
}

// The null rectangle tells RectOf to use the anchor. The part's size is not stored; it is asked
// for again at each arrangement.
void TK5Diagram::Pin(QWidget* part, QPoint anchor, Qt::Alignment side) {
  parts_.push_back({part, QRect(), anchor, side});
  Arrange();
}

QRect TK5Diagram::RectOf(const Part& p) const {
  if (p.place.isValid()) return p.place;
  const QWidget* w = p.widget;
  // The maximum is applied last, so it wins over both the hint and the minimum.
  const QSize size = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
  QRect r(QPoint(0, 0), size);
  // moveRight sets the last column inside the rectangle, hence the minus 1. For an anchor at 100
  // and a width of 40, a right-aligned part covers 60 to 99, a centred one starts at 80 and a
  // left-aligned one at 100.
  if (p.side & Qt::AlignRight) r.moveRight(p.anchor.x() - 1);
  else if (p.side & Qt::AlignHCenter) r.moveLeft(p.anchor.x() - size.width() / 2);
  else r.moveLeft(p.anchor.x());
  if (p.side & Qt::AlignBottom) r.moveBottom(p.anchor.y() - 1);
  else if (p.side & Qt::AlignVCenter) r.moveTop(p.anchor.y() - size.height() / 2);
  else r.moveTop(p.anchor.y());
  // A part that would run past the left or top edge is moved in; the drawing grows to the right
  // and down.
  r.moveTo(std::max(r.left(), 0), std::max(r.top(), 0));
  return r;
}

// Gives each part its rectangle and collects the space they cover. A widget deleted elsewhere
// turns its QPointer null; its entry stays in the list but no longer counts.
void TK5Diagram::Arrange() {
  QRect all;
  for (const Part& p : parts_) {
    if (p.widget == nullptr) continue;
    const QRect r = RectOf(p);
    // The drawing is a picture: its parts sit where the form draws them, not in a layout.
    if (p.widget->geometry() != r) p.widget->setGeometry(r);
    all |= r;
  }
  // right() and bottom() name the last pixel inside, so 1 is added: a part from 50 to 79 gives an
  // extent of 80. With no live part they are -1 and the extent is 0 by 0.
  const QSize extent(all.right() + 1, all.bottom() + 1);
  // The surrounding layout is told only of a real change, so an arrangement that alters nothing
  // does not set off another round of layout.
  if (extent != extent_) {
    extent_ = extent;
    updateGeometry();
  }
}

QSize TK5Diagram::sizeHint() const { return extent_; }
// The same extent serves as the minimum, so a layout that respects it does not cut off parts.
QSize TK5Diagram::minimumSizeHint() const { return extent_; }

// Qt posts a layout request to a parent without a layout only while that parent is visible.
// Arranging on Show as well catches texts that changed while the diagram was hidden.
bool TK5Diagram::event(QEvent* e) {
  // A pinned part whose text changed asks its parent for room again.
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) Arrange();
  return QWidget::event(e);
}

}  // namespace orv
