#pragma once

#include <QPixmap>

namespace nv::about_art {

/// The pictures of the About box, drawn at run time.
QPixmap Logo(int size);
QPixmap ClosePicture(int size);
QPixmap Background(const QSize &size);

} // namespace nv::about_art
