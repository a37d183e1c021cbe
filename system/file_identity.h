#pragma once
// What tells one state of a file on disc from another: its canonical path,
// the device and inode it lives in, its size and its modification time. Two
// reads of a file that agree on all of them are taken to see the same bytes;
// a file rewritten, replaced or touched since differs in one of them.
#include <QString>
#include <cstdint>
#include <optional>

namespace zv {

struct FileIdentity {
    QString canonical_path;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtime_ns = 0;  // nanoseconds since the epoch

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path now; none when it does not exist or cannot
// be read.
std::optional<FileIdentity> file_identity(const QString& path);

}  // namespace zv
