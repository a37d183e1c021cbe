// The DICOM data set on hostile files: load, a walk over every element in
// file order reading its values, a walk along the tree (child, next, parent),
// the searches, and the frames of every Pixel Data element met, shown through
// an image document as a viewport would.
#include "dicom/dicom_dataset.h"
#include "fuzz/fuzz_support.h"
#include "imaging/image_document.h"

#include <algorithm>
#include <cstdint>

using zv::DicomDataSet;
using zv::DicomException;
using zv::DicomStatus;

namespace {

constexpr int kMaxSteps = 20000;         // elements visited by one walk
constexpr int kMaxValues = 16;           // texts, dates and times read from one element
constexpr int kMaxDecodedFrames = 6;     // frames decoded from one input, icons included
constexpr int kMaxFramesPerImage = 3;    // the first, the second and the last

struct Budget {
    int frames = kMaxDecodedFrames;
};

// A decoded frame must match the description the data set gave for it, and
// the viewer must be able to show it.
void check_and_show(const zv::BitmapPtr& b, const zv::DicomImageInfo& info)
{
    zv::fuzz::require(b != nullptr, "GetBitmapValue succeeded without a bitmap");
    zv::fuzz::require_well_formed(*b, "decoded frame");
    zv::fuzz::require(b->width == info.columns && b->height == info.rows, "decoded frame size differs from the image description",
                      QStringLiteral("%1 x %2 decoded, %3 x %4 described")
                          .arg(b->width)
                          .arg(b->height)
                          .arg(info.columns)
                          .arg(info.rows));
    zv::ImageDocument doc;
    zv::fuzz::require(doc.SetBitmap(b) == 1, "the image document refuses a decoded frame");
    (void)doc.display_image();
}

// The cursor is on a Pixel Data element.
void decode_frames(DicomDataSet& ds, Budget& budget)
{
    if (!zv::fuzz::frame_within_budget(ds))
        return;
    const zv::DicomImageInfo info = ds.ImageInformation();
    const int frames = ds.FrameCount();
    int wanted[kMaxFramesPerImage] = {0, 1, frames - 1};
    for (int i = 0; i < kMaxFramesPerImage && budget.frames > 0; ++i) {
        const int f = wanted[i];
        if (f < 0 || f >= frames || (i > 0 && f <= wanted[i - 1]))
            continue;
        --budget.frames;
        if (ds.GetBitmapValue(f) == DicomStatus::Success)
            check_and_show(ds.Bitmap(), info);
        ds.SetBitmap(nullptr);
    }
    // Past the last frame is refused, never read.
    if (frames > 0)
        zv::fuzz::require(ds.GetBitmapValue(frames) != DicomStatus::Success, "a frame past the last decoded");
    ds.SetBitmap(nullptr);
    if (frames >= 2 && budget.frames > 0) {
        --budget.frames;
        zv::BitmapList list;
        if (ds.GetBitmapListValue(list, frames - 1, 1) == DicomStatus::Success) {
            zv::fuzz::require(list.size() == 1, "GetBitmapListValue gave another number of frames than asked");
            check_and_show(list.front(), info);
        }
    }
}

// Everything the current element offers.
void read_element(DicomDataSet& ds, Budget& budget)
{
    const uint32_t tag = ds.ElementTag();
    const QString vr = ds.ElementVR();
    (void)ds.ElementLength();
    (void)ds.ElementLevel();
    (void)ds.IsSequence();
    (void)ds.IsItem();
    const int count = ds.ValueCount();
    if (ds.GetConvertValue() == DicomStatus::Success) {
        for (int i = 0; i < std::min(count, kMaxValues); ++i) {
            try {
                (void)ds.GetStringValues(i);
            } catch (const DicomException&) {
                break;  // fewer texts than values: the documented way to learn that
            }
        }
    }
    (void)ds.ValueText();
    const int n = std::clamp(count, 1, kMaxValues);
    if (vr == u"DA" || vr == u"DT") {
        if (ds.GetDateValue(0, n) == DicomStatus::Success)
            for (int i = 0; i < n; ++i)
                (void)ds.DateValues(i);
    }
    if (vr == u"TM" || vr == u"DT") {
        if (ds.GetTimeValue(0, n) == DicomStatus::Success)
            for (int i = 0; i < n; ++i)
                (void)ds.TimeValues(i).fraction.size();
    }
    if (tag == zv::kTagPixelData)
        decode_frames(ds, budget);
}

void walk_file_order(DicomDataSet& ds, Budget& budget)
{
    if (ds.MoveFirstElement() != DicomStatus::Success)
        return;
    for (int step = 0; step < kMaxSteps; ++step) {
        read_element(ds, budget);
        if (ds.MoveNextElement(false) != DicomStatus::Success)
            break;
    }
}

void walk_tree(DicomDataSet& ds)
{
    if (ds.MoveRootElement() != DicomStatus::Success)
        return;
    for (int step = 0; step < kMaxSteps; ++step) {
        (void)ds.ElementTag();
        (void)ds.ValueText();
        if ((ds.IsSequence() || ds.IsItem()) && ds.MoveChildElement() == DicomStatus::Success)
            continue;
        while (ds.MoveNextElement(true) != DicomStatus::Success) {
            if (ds.MoveParentElement() != DicomStatus::Success)
                return;
        }
    }
}

void search(DicomDataSet& ds, Budget& budget)
{
    static constexpr uint32_t kTags[] = {
        zv::dicom_tag(0x0010, 0x0010), zv::dicom_tag(0x0020, 0x000E), zv::dicom_tag(0x0028, 0x0030),
        zv::dicom_tag(0x0004, 0x1220), zv::dicom_tag(0x0088, 0x0200), zv::kTagPixelData,
    };
    for (uint32_t tag : kTags) {
        if (ds.MoveRootElement() != DicomStatus::Success)
            return;
        if (ds.FindFirstElement(tag) == DicomStatus::Success && tag == zv::dicom_tag(0x0088, 0x0200) &&
            ds.MoveChildElement() == DicomStatus::Success &&
            ds.FindFirstElementInItem(zv::kTagPixelData) == DicomStatus::Success)
            read_element(ds, budget);  // the icon, found as the readers find it
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::fuzz::init_once();
    const QString path = zv::fuzz::write_input(zv::fuzz::scratch_folder(), QStringLiteral("input.dcm"), data, size);
    DicomDataSet ds;
    if (ds.LoadDS(path) != DicomStatus::Success)
        return 0;
    Budget budget;
    walk_file_order(ds, budget);
    walk_tree(ds);
    search(ds, budget);
    return 0;
}
