/*
 * Holds a list of shared bitmaps with a current index, the level table that maps grey samples to
 * display colours, and the paint settings, and turns these into a display image on demand. Every
 * public call checks its input, then reports through result(), which throws instead of returning a
 * negative code when method errors are on. A call that changes pixels first takes a private copy
 * of the current bitmap when another owner also holds it (detach_current). It then calls
 * pixels_changed or display_changed, which mark the cached level range, display table and display
 * image stale, bump the generation and call the listener. display_table and display_image rebuild
 * lazily when next asked for. Level tables are built in level_edit_ and moved or copied into the
 * shared table in force by ApplyLevelLUT.
 */
#include "imaging/image_document.h"

#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "imaging/pixel_ops.h"
#include "imaging/tcolor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <unordered_set>

namespace zv {

// A null pointer or null bitmap is not well formed. The size_t casts keep the product from
// overflowing int: a 3 x 2 bitmap at 2 bytes per pixel needs at least 12 bytes of data.
bool bitmap_well_formed(const BitmapPtr& b)
{
    return b && !b->is_null() &&
           b->data.size() >= size_t(b->width) * size_t(b->height) * size_t(b->bytes_per_pixel());
}

ImageDocument::ImageDocument() = default;

ImageDocument::~ImageDocument() = default;

// ---------------------------------------------------------------- helpers

int ImageDocument::result(int code) const
{
    // Success and other non-negative codes pass through unchanged, so every method can end with
    // `return result(code)` whatever the error mode.
    if (code < 0 && method_errors_)
        throw ImageError(code);
    return code;
}

zv::Bitmap* ImageDocument::current() const
{
    // index_ is kept inside the list by reset_for_new_pictures, SetBitmapListIndex and
    // CopyBitmapListFrom, so it is only checked for emptiness here.
    return list_.empty() ? nullptr : list_[size_t(index_)].get();
}

zv::Bitmap* ImageDocument::detach_current()
{
    if (list_.empty())
        return nullptr;
    auto& p = list_[size_t(index_)];
    // The copy replaces only this document's list entry. Other holders, such as a document that
    // shared it through CopyBitmapFrom or a caller of Bitmap(), keep the old pixels.
    if (p.use_count() > 1)  // someone else still holds these pixels: change a private copy
        p = std::make_shared<zv::Bitmap>(*p);
    // Callers change the pixels right after, so the cached min/max can no longer be trusted.
    range_valid_ = false;
    return p.get();
}

LevelRange ImageDocument::level_range() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return {};
    // The cache is keyed by the bitmap pointer as well, so switching the current bitmap recomputes
    // it without an explicit invalidation.
    if (!range_valid_ || range_for_ != b) {
        range_ = level_min_max(*b);
        range_for_ = b;
        range_valid_ = true;
    }
    return range_;
}

LevelLookup ImageDocument::level_lookup() const
{
    const zv::Bitmap* b = current();
    // The table was built for one kind of sample; other bitmaps of a list (or a
    // bitmap converted since) show their own default ramp.
    if (!b || !level_in_force_ || !level_applied_ || b->format != level_applied_format_ || level_bits(*b) != level_applied_bits_ ||
        (b->format == zv::Bitmap::Format::Gray16 && b->is_signed != level_applied_signed_))
        return {};
    // The raw pointer stays valid while level_applied_ owns the table; applying or copying a level
    // table can replace it.
    return {level_applied_.get(), level_applied_low_bit_};
}

void ImageDocument::pixels_changed()
{
    // The level range depends on the samples, so it is dropped here but not in display_changed,
    // which serves settings that leave the pixels alone.
    range_valid_ = false;
    display_changed();
}

void ImageDocument::display_changed()
{
    display_stale_ = true;
    table_stale_ = true;
    // Views compare this counter with the value they last painted at.
    ++display_generation_;
    // The listener runs synchronously inside whatever call made the change.
    if (listener_)
        listener_();
}

void ImageDocument::reset_for_new_pictures()
{
    // The level table is put out of force but its memory is kept while pictures remain, so the
    // next ApplyLevelLUT can reuse it.
    index_ = 0;
    level_in_force_ = false;
    if (list_.empty()) {  // nothing to show: give the memory back
        display_ = QImage();
        table_ = GreyDisplayTable();
        table_stale_ = true;
        // This must come before level_applied_ is reset: while edit_is_applied_ is set,
        // edit_table() dereferences level_applied_.
        take_back_edit_table();
        level_applied_.reset();
        applied_ramp_ = {};
    }
    pixels_changed();
}

void ImageDocument::copy_level_from(const ImageDocument& source)
{
    // The edit table may still be read from the old applied table, so its contents are moved back
    // into level_edit_ before level_applied_ points elsewhere.
    take_back_edit_table();
    // Both documents now share one LevelTable, so its use_count is above 1. ApplyLevelLUT in
    // either one then allocates a new table instead of swapping into this one.
    level_applied_ = source.level_applied_;
    applied_ramp_ = source.applied_ramp_;  // a shared table is never written over
    level_in_force_ = source.level_in_force_;
    level_applied_low_bit_ = source.level_applied_low_bit_;
    level_applied_format_ = source.level_applied_format_;
    level_applied_bits_ = source.level_applied_bits_;
    level_applied_signed_ = source.level_applied_signed_;
}

// ---------------------------------------------------------------- bitmap and list

BitmapPtr ImageDocument::Bitmap() const
{
    return list_.empty() ? nullptr : list_[size_t(index_)];
}

int ImageDocument::SetBitmap(BitmapPtr bitmap)
{
    // A null pointer or null bitmap is allowed and empties the document; only a non-null,
    // malformed bitmap is refused, and the document is then left unchanged.
    if (bitmap && !bitmap->is_null() && !bitmap_well_formed(bitmap))
        return result(kErrorInvalidParameter);
    list_.clear();
    if (bitmap && !bitmap->is_null())
        list_.push_back(std::move(bitmap));
    reset_for_new_pictures();
    return result(kSuccess);
}

int ImageDocument::SetBitmapList(zv::BitmapList list)
{
    // A null entry is refused too, since bitmap_well_formed is false for null. An empty list
    // passes and empties the document.
    if (!std::all_of(list.begin(), list.end(), bitmap_well_formed))
        return result(kErrorInvalidParameter);
    list_ = std::move(list);
    reset_for_new_pictures();
    return result(kSuccess);
}

int ImageDocument::BitmapListCount() const
{
    // This throws even with method errors off, as it returns a count rather than a code.
    if (list_.empty())
        throw ImageError(kErrorNoBitmapList);
    return int(list_.size());
}

int ImageDocument::SetBitmapListIndex(int k)
{
    if (list_.empty())
        return result(kErrorNoBitmapList);
    if (k < 0 || k >= int(list_.size()))
        return result(kErrorInvalidParameter);
    // Choosing the current index again triggers no repaint and no generation bump.
    if (k != index_) {
        index_ = k;
        pixels_changed();
    }
    return result(kSuccess);
}

int ImageDocument::CopyBitmapFrom(const ImageDocument& source)
{
    // Without this check, list_.clear() would empty the source too, and source.Bitmap() would then
    // return null.
    if (&source == this)
        return result(kSuccess);
    list_.clear();
    // The pointer is shared, not copied. A later pixel operation in either document sees use_count
    // above 1 and detaches.
    if (const BitmapPtr b = source.Bitmap())
        list_.push_back(b);
    reset_for_new_pictures();
    // This must follow reset_for_new_pictures, which would otherwise put the copied level table
    // back out of force.
    copy_level_from(source);
    return result(kSuccess);
}

int ImageDocument::CopyBitmapListFrom(const ImageDocument& source)
{
    if (&source == this)
        return result(kSuccess);
    list_ = source.list_;
    reset_for_new_pictures();
    // This is set after the reset, which zeroes index_. The source's index is valid because the
    // list is the same.
    index_ = source.index_;
    copy_level_from(source);
    return result(kSuccess);
}

// ---------------------------------------------------------------- files, clipboard, DIB

int ImageDocument::Load(const QString& path, int bits, int page, int pages)
{
    // Bits are checked before the file is touched, so a bad value leaves the document as it was.
    if (bits != 0 && bits != 8 && bits != 24)
        return result(kErrorInvalidParameter);
    zv::BitmapList pics;
    const int rc = load_picture_file(path, page, pages, pics);
    if (rc < 0) {
        // A failed multi-page load empties the document; pages == 1 keeps the old list.
        if (pages != 1) {
            list_.clear();
            reset_for_new_pictures();
        }
        return result(rc);
    }
    if (bits != 0) {
        for (auto& b : pics) {
            // Each page is converted through its own min/max and no level table, so its full range
            // fills the 8 or 24 bits.
            const LevelRange r = level_min_max(*b);
            b = std::make_shared<zv::Bitmap>(bits == 24 ? convert_to_rgb24(*b, {}, r) : convert_to_gray8(*b, {}, r));
        }
    }
    list_ = std::move(pics);
    reset_for_new_pictures();
    return result(kSuccess);
}

namespace {

// The current bitmap as it looks without paint settings, at bits 24, 8 or 0 (its own kind).
QImage picture_as_shown(const zv::Bitmap& b, const LevelLookup& level, LevelRange range, int bits)
{
    // With bits 0, a colour bitmap gives RGB24 and a grey one gives Gray8. Any bits other than 0,
    // 8 and 24 give a null QImage.
    if (bits == 24 || (bits == 0 && !b.is_grey()))
        return qimage_from_bitmap(convert_to_rgb24(b, level, range));
    if (bits == 8 || bits == 0)
        return qimage_from_bitmap(convert_to_gray8(b, level, range));
    return {};
}

}  // namespace

int ImageDocument::Save(const QString& path, int format, int bits, int quality, int flags)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (bits != 0 && bits != 8 && bits != 24)
        return result(kErrorInvalidParameter);
    // Picture would still turn colour into grey at bits 8, but Save refuses it.
    if (bits == 8 && !b->is_grey())
        return result(kErrorInvalidParameter);
    const QImage img = Picture(bits);
    // By this point the bitmap and bits are valid, so a null picture is reported as a lack of
    // memory.
    if (img.isNull())
        return result(kErrorNoMemory);
    QString why;
    const int rc = save_picture_file(img, path, format, quality, &why,
                                     (flags & kSaveScratchFile) ? PictureWrite::Scratch : PictureWrite::Replace);
    // Unlike result(), this passes the explanation from save_picture_file into the exception.
    if (rc < 0 && method_errors_)
        throw ImageError(rc, why);
    return rc;
}

QImage ImageDocument::Picture(int bits) const
{
    const zv::Bitmap* b = current();
    return b ? picture_as_shown(*b, level_lookup(), level_range(), bits) : QImage();
}

int ImageDocument::Copy(int /*flags*/)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    // Without a QGuiApplication there is no clipboard to put it on.
    QClipboard* clip = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                   : nullptr;
    if (!clip)
        return result(kErrorClipboard);
    clip->setImage(picture_as_shown(*b, level_lookup(), level_range(), 0));
    return result(kSuccess);
}

PackedDib ImageDocument::GetDIB() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return {};
    try {
        return Graphic_To_DIB(picture_as_shown(*b, level_lookup(), level_range(), 0));
    } catch (const DibError& e) {
        qWarning("image document: packed DIB of a %d x %d picture: %s", b->width, b->height, e.what());
        return {};
    }
}

int ImageDocument::SetDIB(const PackedDib& dib)
{
    const QImage img = read_packed_dib(dib);
    if (img.isNull())
        return result(kErrorFileFormat);
    // SetBitmap checks the decoded bitmap again and drops the level table in force.
    return SetBitmap(std::make_shared<zv::Bitmap>(bitmap_from_qimage(img)));
}

// ---------------------------------------------------------------- description

int ImageDocument::ImageWidth() const
{
    const zv::Bitmap* b = current();
    return b ? b->width : 0;
}

int ImageDocument::ImageHeight() const
{
    const zv::Bitmap* b = current();
    return b ? b->height : 0;
}

int ImageDocument::ImageBitDepth() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return 0;
    switch (b->format) {
    case zv::Bitmap::Format::Gray8: return 8;
    // The depth reported depends on the bits stored, not the 16-bit storage: 10 bits stored gives
    // 12, 14 gives 16.
    case zv::Bitmap::Format::Gray16: return level_bits(*b) <= 12 ? 12 : 16;
    case zv::Bitmap::Format::Rgb24: return 24;
    }
    return 0;
}

int ImageDocument::GrayScaleKind() const
{
    const zv::Bitmap* b = current();
    if (!b || !b->is_grey())
        return 0;
    return b->monochrome1 ? 2 : 1;
}

int ImageDocument::GetMinMaxBits(int& low_bit, int& high_bit) const
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    low_bit = 0;
    // For example, 12 bits stored gives 0 and 11.
    high_bit = level_bits(*b) - 1;
    return result(kSuccess);
}

int ImageDocument::GetMinMaxVal(int& min_val, int& max_val) const
{
    if (!current())
        return result(kErrorNoBitmap);
    const LevelRange r = level_range();
    min_val = r.min;
    max_val = r.max;
    return result(kSuccess);
}

// ---------------------------------------------------------------- level table

void ImageDocument::SetLevelLowBit(int bit) { level_low_bit_ = std::clamp(bit, 0, 15); }

// Out-of-range bits are clamped, not refused: 20 becomes 15 and -3 becomes 0.
void ImageDocument::SetLevelHighBit(int bit) { level_high_bit_ = std::clamp(bit, 0, 15); }

namespace {

size_t level_table_size(int low_bit, int high_bit)
{
    // For example, low bit 4 and high bit 15 give 2^12 = 4096 entries, and the defaults 0 and 15
    // give 65536. A high bit below the low bit gives a single entry.
    return high_bit >= low_bit ? size_t(1) << (high_bit - low_bit + 1) : 1;
}

}  // namespace

const LevelTable& ImageDocument::edit_table() const
{
    // Reading the applied table in place avoids copying it back until the edit table is written.
    return edit_is_applied_ ? *level_applied_ : level_edit_;
}

void ImageDocument::take_back_edit_table()
{
    if (!edit_is_applied_)
        return;
    // Single-entry edits must not write into the table in force, which other documents may share.
    // edit_is_applied_ is only set while level_applied_ is non-null.
    level_edit_ = *level_applied_;
    edit_ramp_ = applied_ramp_;
    edit_is_applied_ = false;
}

int32_t ImageDocument::LevelLUT(int i) const
{
    const LevelTable& table = edit_table();
    // Out-of-range indexes read as 0, which is black in 0x00BBGGRR.
    if (i < 0 || size_t(i) >= table.size())
        return 0;
    return qrgb_to_tcolor(table[size_t(i)]);
}

void ImageDocument::SetLevelLUT(int i, int32_t color)
{
    take_back_edit_table();
    const size_t n = level_table_size(level_low_bit_, level_high_bit_);
    // Resizing discards the old entries, and with them any ramp they held.
    if (level_edit_.size() != n)
        level_edit_.assign(n, qRgb(0, 0, 0));
    if (i >= 0 && size_t(i) < n) {
        level_edit_[size_t(i)] = tcolor_to_qrgb(color);
        // After a single-entry write the table no longer equals a ramp, so the next fill writes
        // every entry.
        edit_ramp_ = {};
    }
}

template <class Ramp, class FillFn, class RefillFn>
int ImageDocument::fill_edit_table(const Ramp& ramp, FillFn fill, RefillFn refill)
{
    if (!current())
        return result(kErrorNoBitmap);
    // The ramp writes every entry: what the edit table's memory held is of
    // no account.
    edit_is_applied_ = false;
    const size_t n = level_table_size(level_low_bit_, level_high_bit_);
    if (level_edit_.size() != n) {
        level_edit_.assign(n, qRgb(0, 0, 0));
        // Newly assigned entries hold no ramp, so the next step takes the full fill.
        edit_ramp_ = {};
    }
    // An incremental refill is only possible when the recorded ramp is of the same kind as the new
    // one.
    if (const Ramp* was = std::get_if<Ramp>(&edit_ramp_))
        refill(level_edit_, *was, ramp);
    else
        fill(level_edit_, ramp);
    edit_ramp_ = ramp;
    return result(kSuccess);
}

int ImageDocument::FillLevelRamp(int32_t low_color, int32_t high_color, int lo, int hi, int, int, int, int, int)
{
    // Bounds are given as sample values and turned into table indexes. With low bit 4, lo 1024
    // becomes index 64.
    const LevelRamp ramp{tcolor_to_qrgb(low_color), tcolor_to_qrgb(high_color), lo >> level_low_bit_,
                         hi >> level_low_bit_};
    return fill_edit_table(
        ramp, [](LevelTable& t, const LevelRamp& r) { fill_level_ramp(t, r.low, r.high, r.lo, r.hi); },
        refill_level_ramp);
}

int ImageDocument::fill_window_ramp(const WindowRamp& ramp)
{
    return fill_edit_table(
        ramp, [](LevelTable& t, const WindowRamp& r) { zv::fill_window_ramp(t, r); }, refill_window_ramp);
}

int ImageDocument::ApplyLevelLUT()
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (!b->is_grey())
        return result(kErrorNotGrey);
    if (edit_table().empty())
        return result(kErrorInvalidParameter);
    // When the edit table already is the table in force, there is nothing to move; only the
    // recorded sample kind is refreshed.
    if (!edit_is_applied_) {
        // use_count 1 means no other document shares the table. The swap leaves the old applied
        // contents and ramp in level_edit_ and edit_ramp_, so the next fill_edit_table can refill
        // only the entries that differ.
        if (level_applied_ && level_applied_.use_count() == 1) {
            // No copy shares the table in force: the edited table takes its
            // place, and the edit table keeps the old one's memory for the
            // next ramp, which writes over all of it.
            std::swap(*level_applied_, level_edit_);
            std::swap(applied_ramp_, edit_ramp_);
            edit_is_applied_ = true;
        } else {
            // The shared table is left to its other holders, and a new one is allocated from the
            // edit table.
            level_applied_ = std::make_shared<LevelTable>(level_edit_);
            applied_ramp_ = edit_ramp_;
        }
    }
    level_in_force_ = true;
    level_applied_low_bit_ = level_low_bit_;
    // These fields let level_lookup refuse the table for bitmaps of another kind.
    level_applied_format_ = b->format;
    level_applied_bits_ = level_bits(*b);
    level_applied_signed_ = b->is_signed;
    display_changed();
    return result(kSuccess);
}

// ---------------------------------------------------------------- paint settings

void ImageDocument::SetPaintIntensity(int v)
{
    // Setting the current value again causes no repaint.
    if (v != adjust_.intensity) {
        adjust_.intensity = v;
        display_changed();
    }
}

void ImageDocument::SetPaintContrast(int v)
{
    if (v != adjust_.contrast) {
        adjust_.contrast = v;
        display_changed();
    }
}

void ImageDocument::SetPaintGamma(int v)
{
    if (v != adjust_.gamma) {
        adjust_.gamma = v;
        display_changed();
    }
}

// ---------------------------------------------------------------- pixel operations

int ImageDocument::Invert()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    if (b->format == zv::Bitmap::Format::Gray16) {
        // A deep grey picture is shown as its negative: the samples keep their
        // values, so the window in force and every measurement stay right.
        b->monochrome1 = !b->monochrome1;
        // display_changed rather than pixels_changed, because no sample changes.
        display_changed();
        return result(kSuccess);
    }
    const int rc = invert_pixels(*b);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Emboss(int direction, int depth)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    // Shown through a window, the relief is centred on the level the window
    // shows as middle grey; around the middle of the sample range it would lie
    // beyond one end of the window (a CT at 40/400 turns white). Without a
    // level table the default ramp spans the embossed picture's own range.
    const LevelLookup lk = level_lookup();
    // The middle index is shifted back by the table's low bit into sample units: index 64 with low
    // bit 4 gives 1024.
    const int middle = lk.table ? level_table_middle(*lk.table) : -1;
    const int rc = middle >= 0 ? emboss_pixels(*b, direction, depth, middle << lk.low_bit)
                               : emboss_pixels(*b, direction, depth);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Flip()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = flip_top_bottom(*b);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Reverse()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = mirror_left_right(*b);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Rotate(int angle, int /*flags*/, int32_t /*fill_color*/)
{
    // Only quarter turns are made, which leave no corner to fill.
    if (!current())
        return result(kErrorNoBitmap);
    // 9000 hundredths is a quarter turn, so 27000 or -9000 pass and 4500 is refused. Arguments are
    // checked before detaching, so a refusal copies nothing.
    if (angle % 9000 != 0)
        return result(kErrorInvalidParameter);
    const int rc = rotate_bitmap(*detach_current(), angle);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Size(int width, int height, int /*flags*/)
{
    if (!current())
        return result(kErrorNoBitmap);
    if (width <= 0 || height <= 0)
        return result(kErrorInvalidParameter);
    // As in Rotate, the size is checked before any private copy is made.
    const int rc = resize_bitmap(*detach_current(), width, height);
    pixels_changed();
    return result(rc);
}

int ImageDocument::Fill(int32_t color)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = fill_bitmap(*b, tcolor_to_qrgb(color));
    pixels_changed();
    return result(rc);
}

int ImageDocument::CombineExt(int dx, int dy, int width, int height, const ImageDocument& source, int sx, int sy,
                              int flags)
{
    const zv::Bitmap* s = source.current();
    const zv::Bitmap* d = current();
    if (!s || !d)
        return result(kErrorNoBitmap);
    if (s->format == d->format)
        return CombineExt(dx, dy, width, height, *s, sx, sy, flags);
    zv::Bitmap converted;
    // The source is converted through its own document's level table and range, so the block looks
    // as it does there. A Gray16 destination with a different format is refused.
    if (d->format == zv::Bitmap::Format::Rgb24)
        converted = convert_to_rgb24(*s, source.level_lookup(), source.level_range());
    else if (d->format == zv::Bitmap::Format::Gray8)
        converted = convert_to_gray8(*s, source.level_lookup(), source.level_range());
    else
        return result(kErrorInvalidParameter);
    return CombineExt(dx, dy, width, height, converted, sx, sy, flags);
}

int ImageDocument::CombineExt(int dx, int dy, int width, int height, const zv::Bitmap& source, int sx, int sy,
                              int /*flags*/)
{
    if (!current() || source.is_null())
        return result(kErrorNoBitmap);
    // Hold the source while this bitmap may be replaced by its private copy.
    const zv::Bitmap src = &source == current() ? source : zv::Bitmap();
    const zv::Bitmap& from = &source == current() ? src : source;
    const int rc = combine_bitmaps(*detach_current(), dx, dy, width, height, from, sx, sy);
    pixels_changed();
    return result(rc);
}

int ImageDocument::ColorRes(int bits, int /*flags*/)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (bits != 24 && bits != 8)
        return result(kErrorInvalidParameter);
    // A colour picture already looks as it is: no copy of its pixels.
    if (bits == 24 && b->format == zv::Bitmap::Format::Rgb24)
        return result(kSuccess);
    const LevelLookup lk = level_lookup();
    const LevelRange r = level_range();
    // The list entry is replaced instead of detached, so other holders keep the unconverted
    // bitmap.
    list_[size_t(index_)] = std::make_shared<zv::Bitmap>(bits == 24 ? convert_to_rgb24(*b, lk, r)
                                                                     : convert_to_gray8(*b, lk, r));
    pixels_changed();
    return result(kSuccess);
}

int ImageDocument::ColorResList(int bits, int flags)
{
    if (list_.empty())
        return result(kErrorNoBitmap);
    if (bits != 24 && bits != 8)
        return result(kErrorInvalidParameter);
    const int keep = index_;
    for (int k = 0; k < int(list_.size()); ++k) {
        index_ = k;
        // Each bitmap gets its own range and level lookup, since ColorRes reads them for the
        // bitmap at the current index.
        range_valid_ = false;
        const int rc = ColorRes(bits, flags);
        if (rc < 0) {
            // The original index is restored before returning. rc is returned without result(),
            // because ColorRes already threw when method errors are on.
            index_ = keep;
            return rc;
        }
    }
    index_ = keep;
    pixels_changed();
    return result(kSuccess);
}

int ImageDocument::Intensity(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    // Only the intensity differs from contrast 0 and gamma 100, which the paint settings start
    // from.
    const int rc = adjust_pixels(*b, DisplayAdjust{value, 0, 100});
    pixels_changed();
    return result(rc);
}

int ImageDocument::Contrast(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = adjust_pixels(*b, DisplayAdjust{0, value, 100});
    pixels_changed();
    return result(rc);
}

int ImageDocument::GammaCorrect(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    if (value <= 0)
        return result(kErrorInvalidParameter);
    const int rc = adjust_pixels(*b, DisplayAdjust{0, 0, value});
    pixels_changed();
    return result(rc);
}

// ---------------------------------------------------------------- own helpers

zv::Bitmap* ImageDocument::bitmap_for_writing()
{
    zv::Bitmap* b = detach_current();
    // The display is marked stale before the caller writes. Since rebuilding is lazy, writes made
    // after this call still show at the next display_image.
    if (b)
        pixels_changed();
    return b;
}

const GreyDisplayTable* ImageDocument::display_table()
{
    const zv::Bitmap* b = current();
    if (!b || !b->is_grey())
        return nullptr;
    if (table_stale_) {
        // The range (kept per bitmap) also limits the table to the levels in use.
        const LevelRange r = b->format == zv::Bitmap::Format::Gray16 ? level_range() : LevelRange{};
        build_grey_display_table(*b, level_lookup(), r, adjust_, table_);
        table_stale_ = false;
    }
    return &table_;
}

const QImage& ImageDocument::display_image()
{
    const zv::Bitmap* b = current();
    if (!b) {
        display_ = QImage();
        return display_;
    }
    if (display_stale_) {
        // A grey bitmap is mapped through the display table. A colour one is rendered with no
        // level table or range, and table_ is passed to render_display as well.
        if (const GreyDisplayTable* table = display_table())
            map_grey_display(*b, *table, display_);
        else
            render_display(*b, {}, {}, adjust_, display_, table_);
        display_stale_ = false;
    }
    return display_;
}

size_t ImageDocument::held_bytes() const
{
    size_t n = 0;
    // A bitmap that appears more than once in the list is counted once; capacity counts the
    // allocation, not just the used bytes.
    std::unordered_set<const zv::Bitmap*> seen;
    for (const auto& b : list_)
        if (b && seen.insert(b.get()).second)
            n += b->data.capacity();
    n += size_t(display_.sizeInBytes());
    n += level_edit_.capacity() * sizeof(QRgb);  // also when it only keeps memory for the next table
    if (level_applied_)
        n += level_applied_->capacity() * sizeof(QRgb);
    n += table_.values.capacity() + table_.colours.capacity() * sizeof(QRgb);
    return n;
}

}  // namespace zv
