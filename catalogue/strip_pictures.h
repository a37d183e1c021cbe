#pragma once
// The strip's pictures of series thumbnails. The thumbnail writer hands each
// thumbnail it puts in place over as the strip shows it (scaled into the
// strip's square), so that the strip filled right after an import does not
// read back and scale the files the import has just written. A picture is
// used only while its file is still the one it was made from (same device,
// inode, size and modification time); otherwise the file is read as before.
//
// Thread-safe: the writer's jobs remember, the user-interface thread reads.
#include <QImage>
#include <QString>

namespace zv {

// Width and height of the square a strip picture is scaled into.
constexpr int kStripPictureSide = 48;
// Strip pictures held at most (about 9 KiB each); those made once the store
// is full are read from their files when shown.
constexpr int kMostStripPictures = 2048;

// A picture scaled into the strip's square, keeping its aspect ratio, as the
// strip shows it; null for a null picture.
QImage strip_picture(const QImage& picture);
// The strip picture of a file that holds `written` (as a picture file is
// written from it and read back).
QImage strip_picture_of_written(const QImage& written);

// The thumbnail file at path has just been put in place: its strip picture
// (from strip_picture_of_written) is kept for the strip.
void remember_strip_picture(const QString& path, const QImage& strip);

// The strip picture of the picture file at path: the one kept while the file
// is unchanged since, else the file read and scaled; null when it cannot be read.
QImage strip_picture_of_file(const QString& path);

// Drops every kept picture (a new import replaces the catalogue).
void forget_strip_pictures();

}  // namespace zv
