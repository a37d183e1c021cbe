#pragma once
#include <QImage>
#include <QString>

// The picture shown for an image without a thumbnail: 75 x 75, 8 bits a pixel
// with a 256-entry palette, IMAGE and UNAVAILABLE in black over a large pale
// red diagonal cross on white.
QImage make_unavailable_picture();

// Full path of "unavailable.bmp" in the program's folder.
QString unavailable_picture_path();

// Writes the picture to that path unless a file of that name is there already
// (an existing file is never replaced). Throws std::runtime_error with the
// system's reason when the file cannot be written.
void write_unavailable_picture(const QImage& picture, const QString& path);
