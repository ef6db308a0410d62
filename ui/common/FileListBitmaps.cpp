/*
 * Turns an entry kind into a picture number and loads that picture from the Qt resources on first
 * use, one cache per thread.
 */
#include "FileListBitmaps.h"

#include <map>

namespace korven::ui {

int bitmapIdForKind(EntryKind kind) {
    switch (kind) {
    case EntryKind::RemovableRoot:
        return kRemovableDriveBitmap;
    case EntryKind::FixedRoot:
    case EntryKind::RemoteRoot:
        return kFixedDriveBitmap;
    case EntryKind::PathComponent:
        return kOpenFolderBitmap;
    case EntryKind::Subdirectory:
        return kClosedFolderBitmap;
    case EntryKind::File:
        return kMusicFileBitmap;
    }
    return 0;
}

const QImage& fileListBitmap(int id) {
    thread_local std::map<int, QImage> cache;
    const auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    QImage image(QStringLiteral(":/bitmaps/%1.xpm").arg(id));
    // Map nodes stay put, so references already handed out survive later insertions. A picture
    // that fails to load is cached as a null image.
    return cache.emplace(id, image.convertToFormat(QImage::Format_ARGB32_Premultiplied)).first->second;
}

} // namespace korven::ui
