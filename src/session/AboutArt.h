#pragma once

#include <QPixmap>

namespace nv::about_art {

/// The pictures of the About box, drawn at run time.
QPixmap logo(int size);
QPixmap closePicture(int size);
QPixmap background(const QSize &size);

} // namespace nv::about_art
