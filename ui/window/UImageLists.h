#pragma once
// The pictures of the system window, drawn rather than loaded: ImageList1 holds the icons of the
// settings trees (by index, as the trees' tables name them), ImageList2 the tray icon's frames
// (frame 0 at rest, frames 1-3 the animation while recording runs). GUI thread only.
#include <QIcon>

namespace orv {

inline constexpr int kImageList1Count = 62;
inline constexpr int kImageList2Count = 4;

// Index 0-61; any other index gives an empty icon.
QIcon ImageList1Icon(int index);
QIcon ImageList2Icon(int frame);

}  // namespace orv
