#include "ui/window/UImageLists.h"

#include <QPainter>
#include <QPixmap>
#include <vector>

namespace orv {
namespace {

// Each tree icon is a small tile: a colour for the kind of setting and a short mark.
struct Tile {
  QRgb colour;
  const char* mark;
};
constexpr Tile kTiles[kImageList1Count] = {
    {0xff3a6ea5, "S"}, {0xff2e8b57, "A"}, {0xffc0392b, "K6"}, {0xff8e44ad, "K5"},
    {0xff16a085, "Hw"}, {0xffd35400, "W8"}, {0xff7f8c8d, "!"},  {0xffe1a100, "D"},
    {0xff2c3e50, "R"},  {0xff607d8b, "t"},  {0xff27ae60, "+"},  {0xff2980b9, "E"},
    {0xffc0392b, "x"},  {0xff95a5a6, "T"},  {0xff8d6e63, "%"},  {0xff6d4c41, "Z"},
    {0xff455a64, "?"},  {0xff0277bd, "@"},  {0xff5d4037, "*"},  {0xff43a047, "~"},
    {0xff00897b, "s"},  {0xff6a1b9a, "P"},  {0xff1565c0, "#"},  {0xff37474f, "L"},
    {0xff7b1fa2, "C"},  {0xff512da8, "c"},  {0xff303f9f, ""},   {0xff1976d2, ""},
    {0xff0097a7, "B"},  {0xff689f38, "F"},  {0xff00796b, "N"},  {0xff0288d1, "I"},
    {0xff5e35b1, "K"},  {0xff3949ab, "M"},  {0xfff57c00, "e"},  {0xffb71c1c, "*"},
    {0xff4e342e, "Su"}, {0xff2e7d32, "To"}, {0xff558b2f, "U"},  {0xff1b5e20, "Fr"},
    {0xffd32f2f, "Al"}, {0xffe64a19, "i"},  {0xffc62828, "!"},  {0xff827717, "@"},
    {0xff00695c, "Lo"}, {0xff6d4c41, "Fi"}, {0xff4527a0, "n"},  {0xff283593, ""},
    {0xff01579b, "DB"}, {0xff33691e, "ssl"},{0xff3e2723, "z"},  {0xff263238, "Lx"},
    {0xff4a148c, "|"},  {0xff880e4f, "u"},  {0xff1a237e, "Id"}, {0xff004d40, "dr"},
    {0xff311b92, "co"}, {0xff0d47a1, "9"},  {0xff827717, "As"}, {0xff33691e, "up"},
    {0xff006064, "lv"}, {0xff4a148c, "vl"}};

QPixmap DrawTile(const Tile& t) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(t.colour));
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  if (t.mark[0] != '\0') {
    QFont f = p.font();
    f.setPixelSize(t.mark[1] == '\0' ? 10 : 7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(t.mark));
  }
  return pm;
}

}  // namespace

QIcon ImageList1Icon(int index) {
  static std::vector<QIcon> icons;
  if (index < 0 || index >= kImageList1Count) return {};
  if (icons.empty())
    for (const Tile& t : kTiles) icons.emplace_back(DrawTile(t));
  return icons[static_cast<std::size_t>(index)];
}

QIcon ImageList2Icon(int frame) {
  static std::vector<QIcon> frames;
  if (frame < 0 || frame >= kImageList2Count) return {};
  if (frames.empty()) {
    for (int f = 0; f < kImageList2Count; ++f) {
      QPixmap pm(32, 32);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(40, 40, 40), 2));
      p.setBrush(QColor(235, 235, 235));
      p.drawEllipse(2, 2, 28, 28);
      // The recording mark grows while recording runs; at rest it is grey.
      const int r = f == 0 ? 6 : 4 + 3 * f;
      p.setPen(Qt::NoPen);
      p.setBrush(f == 0 ? QColor(128, 128, 128) : QColor(210, 30, 30));
      p.drawEllipse(QPointF(16, 16), r, r);
      frames.emplace_back(pm);
    }
  }
  return frames[static_cast<std::size_t>(frame)];
}

}  // namespace orv
