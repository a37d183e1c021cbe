#pragma once
// The rules of saving a viewport's picture to a file: the save dialog's
// filters, the extension a name without one gets, which writer a name
// chooses, the picture prepared as the viewport shows it, and the AVI export
// of a list of frames with its progress and cancel.
#include "imaging/display_render.h"

#include "imaging/bitmap.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

namespace zv {

class ImageDocument;

// The save dialog's filters, entries "description|pattern" (index 1 BMP, 2 JPEG, 3 AVI).
inline const QString kSinglePictureFilter =
    QStringLiteral("Uncompressed Bitmap Image|*.bmp|Compressed JPEG Image|*.jpg");
inline const QString kCineLoopFilter =
    QStringLiteral("Uncompressed Bitmap Image|*.bmp|Compressed JPEG Image|*.jpg|AVI Cine Loop|*.avi");
inline constexpr int kBmpFilterIndex = 1;
inline constexpr int kJpegFilterIndex = 2;
inline constexpr int kAviFilterIndex = 3;

// The dialog's title and the folder it starts in.
inline const QString kSaveDialogTitle = QStringLiteral("Save Image to File");
inline const QString kExportStartFolder = QStringLiteral("c:\\");

// Writer codes and settings of the picture files: a 24-bit BMP, a JFIF JPEG
// at the finest lossy quality.
inline constexpr int kBmpFormat = 6;
inline constexpr int kJpegFormat = 21;
inline constexpr int kExportBits = 24;
inline constexpr int kExportQuality = 2;

// Texts of the exports.
inline const QString kNoImageToSave = QStringLiteral("There is no image to save");
inline const QString kNoImageToCapture = QStringLiteral("There is no image to capture");
inline const QString kNotACineLoop =
    QStringLiteral("This is one image not a cine loop, please select [Bitmap or JPEG] to save it");
inline const QString kUnknownFileType =
    QStringLiteral("Please select [JPEG] or [Bitmap] image or [AVI] Cine loop Types only");
inline const QString kSavingAviFile = QStringLiteral("Saving AVI File ...");
QString avi_finished_text(const QString& file_name);
// Why a BMP or JPEG file was not written, worded as the AVI writer's own
// failure: the image error, the file, and what the system said.
QString picture_write_failure_text(int image_error, const QString& file_name, const QString& reason);
// "Converting Frame [" + i + the frame-count label ("/25") + "]".
QString converting_frame_text(int i, const QString& frame_count_label);

// The folder the dialog opens in: the system's root folder "c:\" stands for
// the user's home; any other folder is taken as it is.
QString export_start_folder(const QString& folder);

// The filter for a viewport of this many frames.
QString export_filter(int frames);

// A chosen name without any "." (the whole path searched) gets the extension
// of the filter chosen: 1 ".bmp", 2 ".jpg", 3 ".avi"; other indexes add nothing.
QString name_with_filter_extension(const QString& name, int filter_index);

// What a name asks for, by the text from its last "." on, letter case as
// written: ".jpg", ".bmp", ".avi", anything else.
enum class ExportFormat { jpeg, bmp, avi, other };
ExportFormat export_format_of(const QString& name);

// The current frame made to look as the viewport shows it: a grey picture
// goes through its window first (its pixels become 24-bit colour as they
// look), then intensity, contrast and gamma are written into the pixels in
// that order. Only the current frame changes. Returns kSuccess or the
// document's error (thrown instead with EnableMethodErrors on).
int prepare_export_frame(ImageDocument& picture, const DisplayAdjust& look);

// A viewport that plays a cine holds one frame at a time; its AVI export
// copies the play control's frames first. The copy may hold this much: a
// cine whose frames need more is refused with a message rather than run out
// of memory on.
inline constexpr size_t kCineExportByteLimit = size_t(1) << 30;  // 1 GiB
// "Reading Frame [" + k + "/" + n + "]": the status line while frames are copied.
QString reading_frame_text(int k, int frames);
// Why a cine of this many frames, needing this many bytes, is not exported.
QString cine_too_large_text(int frames, unsigned long long bytes, size_t limit = kCineExportByteLimit);

// Bytes of a bitmap's pixels.
size_t bitmap_bytes(const Bitmap& b);

struct CineGrabSteps {
    // Called before frame k (from 0); false cancels.
    std::function<bool(int k)> before_frame;
    // Frame k at its own size and depth, null when it does not decode;
    // nothing cancels.
    std::function<std::optional<BitmapPtr>(int k)> grab;
};
enum class CineGrabResult { grabbed, cancelled, too_large };
struct CineFrames {
    CineGrabResult result = CineGrabResult::cancelled;
    // Frame k, null where it did not decode and at the frame left out; empty
    // unless grabbed.
    BitmapList frames;
    // What the copy needs: the bytes held, or for too_large what all the
    // frames would take at the size seen so far.
    unsigned long long bytes = 0;
};
// Copies frames 0 .. n-1 one after another, except frame `left_out` (the
// current frame, which the export has prepared already; -1 for none).
// frame_bytes is the size of a frame known beforehand: when n of them
// exceed limit nothing is copied; the copy also stops once the frames held
// would, with the rest at the size of the last one, exceed it.
CineFrames grab_cine_frames(int n, size_t frame_bytes, size_t limit, const CineGrabSteps& steps, int left_out = -1);

// The AVI export of every frame of `frames`, which the export owns for its
// whole run: nothing the user does meanwhile can change what is written.
struct AviExportSteps {
    // Called before frame i (from 0); false cancels the export.
    std::function<bool(int i)> before_frame;
    // Called once every frame is in, before the file is written.
    std::function<void()> before_write;
};
enum class AviExportResult { written, cancelled };

// Frames of frames.BitmapList() at frame_time_ms each, on a canvas the size
// of the current frame. The file appears under file_name only once it is
// whole: a cancel or a failure leaves no file and an existing one as it was.
// Throws AviWriterError ("No bitmaps on the Bitmaps list", "Unable to write
// output file" with the reason) when the file cannot be made; a frame that
// cannot be converted is left out and the export goes on.
AviExportResult export_avi(ImageDocument& frames, const QString& file_name, double frame_time_ms,
                           const AviExportSteps& steps);

// The same for n frames given one by one on a width x height canvas:
// frame(i) is frame i as it is written, 24-bit colour; a frame it cannot give
// (it throws or gives null) is left out and the export goes on.
AviExportResult export_avi_frames(int n, int width, int height, const std::function<BitmapPtr(int i)>& frame,
                                  const QString& file_name, double frame_time_ms, const AviExportSteps& steps);

}  // namespace zv
