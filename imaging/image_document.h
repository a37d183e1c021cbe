#pragma once
// The image document: what an image control shows, without the widget. One
// bitmap, or a list of bitmaps with the index of the current one, at native
// depth; the level table (window and level); the paint settings intensity,
// contrast and gamma; the pixel operations; picture files, the clipboard and
// packed DIBs; and the display image those make, ready to paint. A viewport's
// control shows one; a hidden scratch image that only holds pixels (export,
// printing, side-car insets) is one on its own.
//
// Members carry the names the viewer calls on the image control (Bitmap,
// ApplyLevelLUT, Invert ...); properties are a getter of that name and a
// setter "Set" + name. Lower-case members are the project's own helpers.
//
// Methods that can fail return 1 on success and a negative code of
// image_error.h on failure; with EnableMethodErrors on they throw
// zv::ImageError instead. BitmapListCount throws whenever there is no list.
//
// Pixels: the document keeps the bitmaps as given (shared, copied only when
// one of its own operations changes pixels of a bitmap someone else also
// holds) and one display image, 8-bit grey or 32-bit colour, rebuilt only when
// a display setting or the pixels change.
#include "imaging/bitmap.h"
#include "imaging/display_render.h"
#include "imaging/packed_dib.h"
#include "imaging/window_lut.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace zv {

class ImageDocument {
public:
    ImageDocument();
    ~ImageDocument();
    ImageDocument(const ImageDocument&) = delete;
    ImageDocument& operator=(const ImageDocument&) = delete;

    // --- error mode
    bool EnableMethodErrors() const { return method_errors_; }
    void SetEnableMethodErrors(bool on) { method_errors_ = on; }
    // Kept for the viewer's calls: bitmaps are always taken over without a copy.
    bool RefBitmap() const { return ref_bitmap_; }
    void SetRefBitmap(bool on) { ref_bitmap_ = on; }

    // --- bitmap and bitmap list
    // The current bitmap; null when the document is empty.
    BitmapPtr Bitmap() const;
    // Replaces everything by this one bitmap (a list of one); null empties the
    // document. The document takes the bitmap over: the caller must not change
    // its pixels afterwards. The level table in force is dropped. A bitmap whose
    // buffer is shorter than its size is refused (kErrorInvalidParameter).
    int SetBitmap(BitmapPtr bitmap);
    // The list of bitmaps; empty when the document holds none.
    const zv::BitmapList& BitmapList() const { return list_; }
    // Replaces the list (current index 0); an empty list empties the document.
    int SetBitmapList(zv::BitmapList list);
    // Number of bitmaps; throws ImageError(kErrorNoBitmapList) when there are none.
    int BitmapListCount() const;
    int BitmapListIndex() const { return index_; }
    // Makes bitmap k of the list current; the level table in force stays.
    int SetBitmapListIndex(int k);
    // The other document's current bitmap (or whole list, at its index) with the
    // level table in force there, as a bitmap's levelling travels with a copy.
    int CopyBitmapFrom(const ImageDocument& source);
    int CopyBitmapListFrom(const ImageDocument& source);

    // --- picture files, clipboard, packed DIB
    // Loads pages of a picture file at their own depth (bits 0; 8 or 24 convert)
    // into the list. page counts from 0 (1 is also the first page); pages -1 for
    // all. A failed load of several pages leaves no bitmap list; a failed
    // single-page load (pages 1) leaves the document as it was.
    int Load(const QString& path, int bits = 0, int page = 0, int pages = -1);
    // Writes the current bitmap as it looks without paint settings: format 6 BMP,
    // 21 JPEG; bits 24 (or 8 for a grey bitmap); quality 2 (best) .. 255.
    // flags kSaveScratchFile: a scratch file the caller moves into place
    // itself (see save_picture_file).
    static constexpr int kSaveScratchFile = 1;
    int Save(const QString& path, int format, int bits, int quality, int flags = 0);
    // The current bitmap as Save writes it at bits 24, 8 or 0 (its own kind);
    // null without one.
    QImage Picture(int bits) const;
    // Puts the current bitmap on the clipboard, as Save would write it (needs a
    // QGuiApplication).
    int Copy(int flags = 0);
    // The current bitmap as a packed DIB (24-bit colour or 8-bit grey); empty without one.
    PackedDib GetDIB() const;
    // The bitmap becomes the picture of a packed DIB (the caller keeps the block).
    int SetDIB(const PackedDib& dib);

    // --- description of the current bitmap
    int ImageWidth() const;
    int ImageHeight() const;
    // 8 for 8-bit grey, 12 for 16-bit grey of up to 12 bits stored, 16 above, 24 colour; 0 empty.
    int ImageBitDepth() const;
    // 0 colour (or empty), 1 grey with low values dark, 2 grey with low values light (MONOCHROME1).
    int GrayScaleKind() const;
    // Lowest and highest significant bit of a sample: 0 and bits stored - 1.
    int GetMinMaxBits(int& low_bit, int& high_bit) const;
    // Lowest and highest level index in the bitmap (see window_lut.h: signed
    // samples shifted by half the range); colour: over all channels.
    int GetMinMaxVal(int& min_val, int& max_val) const;

    // --- level table (window and level of grey bitmaps)
    int LevelLowBit() const { return level_low_bit_; }
    void SetLevelLowBit(int bit);
    int LevelHighBit() const { return level_high_bit_; }
    void SetLevelHighBit(int bit);
    // Entry i of the table being built, as a colour value 0x00BBGGRR. Setting an
    // entry (re)allocates the table with 2^(high - low + 1) black entries when
    // its size differs.
    int32_t LevelLUT(int i) const;
    void SetLevelLUT(int i, int32_t color);
    // Fills the table: level indexes up to lo low_color, from hi up high_color,
    // a straight ramp in between. The bit and value bounds and the flags describe
    // the bitmap and are not needed here.
    int FillLevelRamp(int32_t low_color, int32_t high_color, int lo, int hi, int low_bit = 0, int high_bit = 0,
                      int min_val = 0, int max_val = 0, int flags = 0);
    // The display uses the table from now on (the pixels stay as they are).
    int ApplyLevelLUT();
    // Fills the table with a window's ramp, whose ends may fall between two
    // level indexes (window_lut.h; indexes at the table's low bit).
    int fill_window_ramp(const WindowRamp& ramp);

    // --- paint settings (how the display image is made; the pixels stay)
    int PaintIntensity() const { return adjust_.intensity; }
    void SetPaintIntensity(int v);
    int PaintBrightness() const { return PaintIntensity(); }
    void SetPaintBrightness(int v) { SetPaintIntensity(v); }
    int PaintContrast() const { return adjust_.contrast; }
    void SetPaintContrast(int v);
    int PaintGamma() const { return adjust_.gamma; }
    void SetPaintGamma(int v);
    const DisplayAdjust& display_adjust() const { return adjust_; }

    // --- pixel operations on the current bitmap
    int Invert();
    // direction 0..7 clockwise from north, depth 0..1000.
    int Emboss(int direction, int depth);
    int Flip();     // top to bottom
    int Reverse();  // left to right
    // Clockwise by angle hundredths of a degree, multiples of 9000 only.
    int Rotate(int angle, int flags = 0, int32_t fill_color = 0);
    int Size(int width, int height, int flags = 0);
    int Fill(int32_t color);
    // Copies a block of the source's current bitmap (converted to this bitmap's
    // format as it looks there when the formats differ) to (dx, dy).
    int CombineExt(int dx, int dy, int width, int height, const ImageDocument& source, int sx, int sy, int flags = 0);
    int CombineExt(int dx, int dy, int width, int height, const zv::Bitmap& source, int sx, int sy, int flags = 0);
    // Converts the current bitmap (ColorRes) or every bitmap (ColorResList) to
    // 24-bit colour or 8-bit grey as it looks.
    int ColorRes(int bits, int flags = 0);
    int ColorResList(int bits, int flags = 0);
    // Paint settings written into the current bitmap's pixels.
    int Intensity(int value);
    int Contrast(int value);
    int GammaCorrect(int value);

    // --- own helpers
    // The current bitmap made private to this document, to change its pixels in
    // place (for instance drawing on a 24-bit copy); null when empty. The
    // display is rebuilt when next asked for.
    zv::Bitmap* bitmap_for_writing();
    // The display image, rebuilt first when something changed: ready to paint.
    const QImage& display_image();
    // The display table of a grey current bitmap (see display_render.h),
    // rebuilt first when something changed; null for colour or no bitmap. A
    // view that scales the samples through it itself needs no display image.
    const GreyDisplayTable* display_table();
    // Counts the changes of what the display shows: a view tells from it
    // whether the display changed since it last painted.
    uint64_t display_generation() const { return display_generation_; }
    // The level table in force for the current bitmap (none: the default ramp),
    // and the current bitmap's level range (kept until its pixels change).
    LevelLookup level_lookup() const;
    LevelRange level_range() const;
    // Bytes this document holds: bitmaps, display image and tables.
    size_t held_bytes() const;
    // Called after every change of what the display shows (pixels, current
    // bitmap, level table in force, paint settings), whoever made it. One
    // listener: the image control that owns the document sets it to repaint;
    // a document on its own has none.
    void set_change_listener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    int result(int code) const;
    zv::Bitmap* current() const;
    zv::Bitmap* detach_current();
    void pixels_changed();
    void display_changed();
    void reset_for_new_pictures();
    void copy_level_from(const ImageDocument& source);

    bool method_errors_ = false;
    bool ref_bitmap_ = false;

    zv::BitmapList list_;
    int index_ = 0;

    int level_low_bit_ = 0;
    int level_high_bit_ = 15;
    LevelTable level_edit_;
    // The table in force and the kind of sample it was built for. A new
    // picture puts it out of force but keeps it while a picture is shown, so
    // that applying the next table needs no new memory (a table of 16-bit
    // samples is a quarter of a megabyte).
    std::shared_ptr<LevelTable> level_applied_;
    bool level_in_force_ = false;
    // The edit table is the one applied last, unchanged since: it is read
    // there, and level_edit_ only keeps memory for the next ramp.
    bool edit_is_applied_ = false;
    const LevelTable& edit_table() const;
    // Makes level_edit_ the edit table again (before the table in force
    // changes, or before single entries are edited).
    void take_back_edit_table();
    // The ramps the memory of level_edit_ and of the table in force hold, when
    // a ramp filled them and nothing was written over it since: the next ramp
    // then writes only the entries that change.
    using FilledRamp = std::variant<std::monostate, LevelRamp, WindowRamp>;
    FilledRamp edit_ramp_;
    FilledRamp applied_ramp_;
    // Fills the edit table with `ramp`, writing only what differs from the
    // ramp the table holds when it holds one of the same kind.
    template <class Ramp, class FillFn, class RefillFn>
    int fill_edit_table(const Ramp& ramp, FillFn fill, RefillFn refill);
    int level_applied_low_bit_ = 0;
    zv::Bitmap::Format level_applied_format_ = zv::Bitmap::Format::Gray16;
    int level_applied_bits_ = 0;
    bool level_applied_signed_ = false;

    // Level range of the current bitmap, kept until its pixels change.
    mutable const zv::Bitmap* range_for_ = nullptr;
    mutable bool range_valid_ = false;
    mutable LevelRange range_;

    DisplayAdjust adjust_;
    QImage display_;
    bool display_stale_ = true;
    GreyDisplayTable table_;
    bool table_stale_ = true;
    uint64_t display_generation_ = 0;

    std::function<void()> listener_;
};

// A bitmap whose buffer holds every pixel its size says; one shorter would be
// read past its end. Null bitmaps are not well formed.
bool bitmap_well_formed(const BitmapPtr& b);

}  // namespace zv
