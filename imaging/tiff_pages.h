#pragma once
// The pages of a TIFF file, found by walking its chain of directories once.
// Qt's TIFF reader finds page k by walking the chain from its start every
// time, so reading every page of a long file costs the square of its pages;
// with the directories' offsets at hand each page is read on its own, as the
// only page of a file whose header names its directory first.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zv {

struct TiffPages {
    QByteArray header;                 // the file's own header (8 bytes, 16 for BigTIFF)
    std::vector<uint64_t> directories;  // file offset of each page's directory, in order
};

// Whether these first bytes open a TIFF file (classic or BigTIFF).
bool is_tiff_header(const QByteArray& first_bytes);

// The file's pages in the order of its chain, at most max_pages: the walk
// ends at the chain's end, at a directory that lies outside the file or
// beyond its end, and at a directory met before (a chain that loops).
TiffPages walk_tiff_pages(const QString& path, int max_pages);

// The header of a file whose first page is page k: the file's own, naming
// page k's directory as the first.
QByteArray tiff_header_for_page(const TiffPages& pages, int k);

}  // namespace zv
