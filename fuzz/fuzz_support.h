#pragma once
// What every fuzz target shares: quiet logs, the decoders registered once, a
// private scratch folder per process, the input written to a file there, and
// the checks that turn a broken promise into a finding.
#include "imaging/bitmap.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace zv {
class DicomDataSet;
}

namespace zv::fuzz {

// Once per process: drops Qt's and DCMTK's log lines (one per hostile input
// would cost more than reading it; ZV_FUZZ_VERBOSE=1 keeps them), registers
// the decoders and makes the scratch folder.
void init_once();

// The process's private scratch folder (mode 0700, removed at exit), without a
// trailing "/". Every process of a parallel run has its own.
const QString& scratch_folder();

// Writes the input to the file name inside folder (replacing it) and returns
// its path. The readers under test load paths, so each input becomes a file.
QString write_input(const QString& folder, const QString& name, const uint8_t* data, size_t size);

// A finding: prints what broke and aborts, so libFuzzer saves the input.
[[noreturn]] void fail(const char* what, const QString& detail = {});
inline void require(bool condition, const char* what, const QString& detail = {})
{
    if (!condition)
        fail(what, detail);
}

// True when path names folder itself or something below it, after "." and
// ".." are resolved and, for what exists, links are followed.
bool path_inside(const QString& path, const QString& folder);

// Pixels a target lets one frame or picture have. Larger ones only cost time
// (coverage tracing makes every per-pixel loop slow): the sizes the readers
// refuse are far beyond these, and the seeds far below.
constexpr uint64_t kMaxFramePixels = uint64_t(512) * 512;
constexpr uint64_t kMaxPicturePixels = uint64_t(256) * 256;

// Reads the description of the image at the cursor (frame 0) and says whether
// its frames are worth decoding: false when there is none, or when a frame has
// more than kMaxFramePixels. The description stays in ImageInformation().
bool frame_within_budget(DicomDataSet& ds);

// The decoded frame's buffer holds every pixel its size says.
void require_well_formed(const Bitmap& b, const char* what);

}  // namespace zv::fuzz
