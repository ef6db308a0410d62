// The small pictures of the file list (bitmaps 1500 to 1504, 13 pixels high).
#pragma once

#include "FileListEntry.h"

#include <QImage>

namespace korven::ui {

inline constexpr int kRemovableDriveBitmap = 1500; // a floppy drive with a red lamp, 16 x 13
inline constexpr int kFixedDriveBitmap = 1501;     // a hard disk with a green lamp, 16 x 13
inline constexpr int kOpenFolderBitmap = 1502;     // an open yellow folder, 15 x 13
inline constexpr int kClosedFolderBitmap = 1503;   // a closed yellow folder, 15 x 13
inline constexpr int kMusicFileBitmap = 1504;      // a page with a musical note, 13 x 13

// The bitmap id for an entry kind: remote roots share the fixed drive's.
int bitmapIdForKind(EntryKind kind);

// The compiled-in bitmap; a null image for an unknown id.
const QImage& fileListBitmap(int id);

} // namespace korven::ui
