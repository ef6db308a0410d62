// List boxes show whole items only: a list is made as much shorter than its
// template height as the part of an item that would not fit, the way list
// boxes have always fitted themselves to their items, and so that it ends
// inside its dialog.
#pragma once

class QListWidget;

namespace korven::ui {

// Needs at least one item to measure; a list without items keeps its height.
void shrinkToWholeItems(QListWidget& list);

} // namespace korven::ui
