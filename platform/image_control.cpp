/*
 * A Qt widget that holds a list of shared bitmaps with one current index. It renders the current
 * bitmap through an applied level table and the paint adjustments into a cached display image,
 * then paints that into a cached screen image at the widget's device pixel ratio. Changes flow
 * through stale flags: pixels_changed drops the min/max range, display_changed the display image,
 * view_changed the screen copy, each calling the next, and the chain ends in a repaint request
 * that a disabled auto-repaint holds back. Pixel edits first copy a bitmap that another holder
 * shares. Methods return negative error codes, or throw ImageError when method errors are on, and
 * mouse, key and wheel input is re-emitted as signals carrying a ShiftState.
 */
#include "platform/image_control.h"

#include "platform/bitmap_io.h"
#include "platform/image_error.h"
#include "platform/pixel_ops.h"
#include "platform/tcolor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_set>

namespace zv {

// Maps Qt modifiers and buttons to ShiftState flags; double_click adds ssDouble, which only the
// double-click handler passes.
ShiftState shift_state(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, bool double_click)
{
    ShiftState s;
    if (keys & Qt::ShiftModifier) s |= ssShift;
    if (keys & Qt::AltModifier) s |= ssAlt;
    if (keys & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (double_click) s |= ssDouble;
    return s;
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    // The whole client is painted from our own screen copy every time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking makes OnMouseMove fire even when no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

ImageControl::~ImageControl() = default;

// ---------------------------------------------------------------- helpers

int ImageControl::result(int code) const
{
    // Only negative codes can throw, and only when method errors are on; otherwise the code comes
    // back unchanged, so callers must check it.
    if (code < 0 && method_errors_)
        throw ImageError(code);
    return code;
}

zv::Bitmap* ImageControl::current() const
{
    // The pointer stays valid only until the list entry is replaced, for example by detach_current
    // or ColorRes; index_ is kept inside the list whenever the list is non-empty.
    return list_.empty() ? nullptr : list_[size_t(index_)].get();
}

zv::Bitmap* ImageControl::detach_current()
{
    if (list_.empty())
        return nullptr;
    auto& p = list_[size_t(index_)];
    if (p.use_count() > 1)  // someone else still holds these pixels: change a private copy
        p = std::make_shared<zv::Bitmap>(*p);
    // The caller is about to change the pixels, so the cached min/max would describe the old ones.
    range_valid_ = false;
    return p.get();
}

LevelRange ImageControl::current_range() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return {};
    // The range is recomputed when it was invalidated or when the current bitmap is a different
    // object from the one it was measured for, as after an index change or a detach.
    if (!range_valid_ || range_for_ != b) {
        range_ = level_min_max(*b);
        range_for_ = b;
        range_valid_ = true;
    }
    return range_;
}

LevelLookup ImageControl::level_lookup() const
{
    const zv::Bitmap* b = current();
    // The table was built for one kind of sample; other bitmaps of a list (or a
    // bitmap converted since) show their own default ramp.
    if (!b || !level_applied_ || b->format != level_applied_format_ || level_bits(*b) != level_applied_bits_ ||
        (b->format == zv::Bitmap::Format::Gray16 && b->is_signed != level_applied_signed_))
        return {};
    // The low bit goes with the table so a sample can be shifted down to its table index.
    return {level_applied_.get(), level_applied_low_bit_};
}

// Each of these three steps invalidates one cache and calls the next: a pixel change costs the
// range, the display image and the screen; a display change keeps the range; a view change only
// redraws the screen.
void ImageControl::pixels_changed()
{
    range_valid_ = false;
    display_changed();
}

void ImageControl::display_changed()
{
    display_stale_ = true;
    view_changed();
}

void ImageControl::view_changed()
{
    screen_stale_ = true;
    request_repaint();
}

// With auto-repaint off the request is remembered, and SetAutoRepaint(true) issues it later.
void ImageControl::request_repaint()
{
    if (auto_repaint_)
        update();
    else
        repaint_pending_ = true;
}

// Back to the first picture with no level table, so a new picture never shows an old table;
// callers that carry a table over must set it after this call.
void ImageControl::reset_for_new_pictures()
{
    index_ = 0;
    level_applied_.reset();
    if (list_.empty()) {  // nothing to show: give the memory back
        display_ = QImage();
        table_ = GreyDisplayTable();
    }
    pixels_changed();
}

// ---------------------------------------------------------------- bitmap and list

BitmapPtr ImageControl::Bitmap() const
{
    return list_.empty() ? nullptr : list_[size_t(index_)];
}

namespace {

// A bitmap whose buffer is shorter than its size says would be read past its end.
bool well_formed(const BitmapPtr& b)
{
    // Example: width 10, height 4 at 3 bytes per pixel needs at least 120 bytes of data.
    return b && !b->is_null() &&
           b->data.size() >= size_t(b->width) * size_t(b->height) * size_t(b->bytes_per_pixel());
}

}  // namespace

int ImageControl::SetBitmap(BitmapPtr bitmap)
{
    // A null or empty bitmap is accepted and clears the control; only a non-empty malformed one is
    // refused, and then the current pictures stay.
    if (bitmap && !bitmap->is_null() && !well_formed(bitmap))
        return result(kErrorInvalidParameter);
    list_.clear();
    if (bitmap && !bitmap->is_null())
        list_.push_back(std::move(bitmap));
    reset_for_new_pictures();
    return result(kSuccess);
}

int ImageControl::SetBitmapList(zv::BitmapList list)
{
    // All or nothing: one malformed or null entry refuses the whole list and keeps the current
    // one; an empty list passes and clears the control.
    if (!std::all_of(list.begin(), list.end(), well_formed))
        return result(kErrorInvalidParameter);
    list_ = std::move(list);
    reset_for_new_pictures();
    return result(kSuccess);
}

int ImageControl::BitmapListCount() const
{
    // This throws whatever the method-errors setting, unlike the calls that go through result().
    if (list_.empty())
        throw ImageError(kErrorNoBitmapList);
    return int(list_.size());
}

int ImageControl::SetBitmapListIndex(int k)
{
    if (list_.empty())
        return result(kErrorNoBitmapList);
    if (k < 0 || k >= int(list_.size()))
        return result(kErrorInvalidParameter);
    // Choosing the index already shown changes nothing and asks for no repaint.
    if (k != index_) {
        index_ = k;
        pixels_changed();
    }
    return result(kSuccess);
}

int ImageControl::CopyBitmapFrom(const ImageControl& source)
{
    // Without this check, clearing list_ would drop the source's bitmap before it was read.
    if (&source == this)
        return result(kSuccess);
    list_.clear();
    // Only the source's current bitmap is shared, not copied; a later edit on either side copies
    // it in detach_current because its use count is above one.
    if (const BitmapPtr b = source.Bitmap())
        list_.push_back(b);
    reset_for_new_pictures();
    // The level table is copied after reset_for_new_pictures, which clears it; reversing the order
    // would lose it.
    level_applied_ = source.level_applied_;
    level_applied_low_bit_ = source.level_applied_low_bit_;
    level_applied_format_ = source.level_applied_format_;
    level_applied_bits_ = source.level_applied_bits_;
    level_applied_signed_ = source.level_applied_signed_;
    return result(kSuccess);
}

int ImageControl::CopyBitmapListFrom(const ImageControl& source)
{
    if (&source == this)
        return result(kSuccess);
    list_ = source.list_;
    reset_for_new_pictures();
    // The source's index is restored after the reset set it to 0; the range cache is keyed by
    // bitmap pointer, so it is remeasured for the bitmap now shown.
    index_ = source.index_;
    level_applied_ = source.level_applied_;
    level_applied_low_bit_ = source.level_applied_low_bit_;
    level_applied_format_ = source.level_applied_format_;
    level_applied_bits_ = source.level_applied_bits_;
    level_applied_signed_ = source.level_applied_signed_;
    return result(kSuccess);
}

// ---------------------------------------------------------------- files, clipboard, DIB

int ImageControl::Load(const QString& path, int bits, int page, int pages)
{
    // bits 0 keeps each picture's own kind; 8 and 24 convert every loaded picture.
    if (bits != 0 && bits != 8 && bits != 24)
        return result(kErrorInvalidParameter);
    zv::BitmapList pics;
    const int rc = load_picture_file(path, page, pages, pics);
    if (rc < 0) {
        // A failed single-page load leaves the current pictures; any other failed load clears the
        // control.
        if (pages != 1) {
            list_.clear();
            reset_for_new_pictures();
        }
        return result(rc);
    }
    if (bits != 0) {
        for (auto& b : pics) {
            // Each picture is converted over its own min/max range, with no level table.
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
    // bits 0 picks 24-bit for colour and 8-bit grey for grey pictures; any other bits value yields
    // a null image, which Save reports as out of memory.
    if (bits == 24 || (bits == 0 && !b.is_grey()))
        return qimage_from_bitmap(convert_to_rgb24(b, level, range));
    if (bits == 8 || bits == 0)
        return qimage_from_bitmap(convert_to_gray8(b, level, range));
    return {};
}

}  // namespace

int ImageControl::Save(const QString& path, int format, int bits, int quality, int /*flags*/)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (bits != 0 && bits != 8 && bits != 24)
        return result(kErrorInvalidParameter);
    // An 8-bit save is allowed only for grey pictures.
    if (bits == 8 && !b->is_grey())
        return result(kErrorInvalidParameter);
    // The saved picture uses the level table and range in force but none of the intensity,
    // contrast or gamma paint settings.
    const QImage img = picture_as_shown(*b, level_lookup(), current_range(), bits);
    if (img.isNull())
        return result(kErrorNoMemory);
    return result(save_picture_file(img, path, format, quality));
}

int ImageControl::Copy(int /*flags*/)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip)
        return result(kErrorClipboard);
    // The clipboard gets the picture at its own kind: 24-bit for colour, 8-bit grey otherwise.
    clip->setImage(picture_as_shown(*b, level_lookup(), current_range(), 0));
    return result(kSuccess);
}

QByteArray ImageControl::GetDIB() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return {};
    return packed_dib_from_qimage(picture_as_shown(*b, level_lookup(), current_range(), 0));
}

int ImageControl::SetDIB(const QByteArray& dib)
{
    const QImage img = qimage_from_packed_dib(dib);
    if (img.isNull())
        return result(kErrorFileFormat);
    // Going through SetBitmap applies the well-formed check and resets the list and level table.
    return SetBitmap(std::make_shared<zv::Bitmap>(bitmap_from_qimage(img)));
}

// ---------------------------------------------------------------- description

int ImageControl::ImageWidth() const
{
    const zv::Bitmap* b = current();
    return b ? b->width : 0;
}

int ImageControl::ImageHeight() const
{
    const zv::Bitmap* b = current();
    return b ? b->height : 0;
}

int ImageControl::ImageBitDepth() const
{
    const zv::Bitmap* b = current();
    if (!b)
        return 0;
    switch (b->format) {
    case zv::Bitmap::Format::Gray8: return 8;
    // Deep grey samples with at most 12 significant bits are reported as 12-bit, all others as 16.
    case zv::Bitmap::Format::Gray16: return level_bits(*b) <= 12 ? 12 : 16;
    case zv::Bitmap::Format::Rgb24: return 24;
    }
    return 0;
}

int ImageControl::GrayScaleKind() const
{
    const zv::Bitmap* b = current();
    if (!b || !b->is_grey())
        return 0;
    // 0 for no picture or colour, 2 for a monochrome1 grey picture, 1 for any other grey one.
    return b->monochrome1 ? 2 : 1;
}

int ImageControl::GetMinMaxBits(int& low_bit, int& high_bit)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    low_bit = 0;
    // low_bit is always 0; a 12-bit picture gives 0 and 11.
    high_bit = level_bits(*b) - 1;
    return result(kSuccess);
}

int ImageControl::GetMinMaxVal(int& min_val, int& max_val)
{
    if (!current())
        return result(kErrorNoBitmap);
    const LevelRange r = current_range();
    min_val = r.min;
    max_val = r.max;
    return result(kSuccess);
}

// ---------------------------------------------------------------- level table

void ImageControl::SetLevelLowBit(int bit) { level_low_bit_ = std::clamp(bit, 0, 15); }

// Both bits are clamped to 0..15; together they set the size of the editable level table.
void ImageControl::SetLevelHighBit(int bit) { level_high_bit_ = std::clamp(bit, 0, 15); }

namespace {

size_t level_table_size(int low_bit, int high_bit)
{
    // Example: low 0 and high 11 give 4096 entries, low 4 and high 11 give 256; a high bit below
    // the low bit gives one entry.
    return high_bit >= low_bit ? size_t(1) << (high_bit - low_bit + 1) : 1;
}

}  // namespace

int32_t ImageControl::LevelLUT(int i) const
{
    // Reading outside the edited table returns 0.
    if (i < 0 || size_t(i) >= level_edit_.size())
        return 0;
    return qrgb_to_tcolor(level_edit_[size_t(i)]);
}

void ImageControl::SetLevelLUT(int i, int32_t color)
{
    const size_t n = level_table_size(level_low_bit_, level_high_bit_);
    // When the bit range has changed since the table was built, the whole table is reset to black,
    // so earlier entries are lost; writes outside the table are ignored.
    if (level_edit_.size() != n)
        level_edit_.assign(n, qRgb(0, 0, 0));
    if (i >= 0 && size_t(i) < n)
        level_edit_[size_t(i)] = tcolor_to_qrgb(color);
}

// The last five parameters are not used.
int ImageControl::FillLevelRamp(int32_t low_color, int32_t high_color, int lo, int hi, int, int, int, int, int)
{
    if (!current())
        return result(kErrorNoBitmap);
    const size_t n = level_table_size(level_low_bit_, level_high_bit_);
    if (level_edit_.size() != n)
        level_edit_.assign(n, qRgb(0, 0, 0));
    // lo and hi are sample levels, shifted down by the low bit into table indices: with low bit 4,
    // level 1024 is index 64.
    fill_level_ramp(level_edit_, tcolor_to_qrgb(low_color), tcolor_to_qrgb(high_color), lo >> level_low_bit_,
                    hi >> level_low_bit_);
    return result(kSuccess);
}

int ImageControl::ApplyLevelLUT()
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (!b->is_grey())
        return result(kErrorNotGrey);
    if (level_edit_.empty())
        return result(kErrorInvalidParameter);
    // The applied table is an immutable shared copy, so later edits do not show until the next
    // apply. Format, bit count and sign are recorded so level_lookup refuses the table for bitmaps
    // of another kind. Only display_changed follows, because the samples and their range are
    // unchanged.
    level_applied_ = std::make_shared<const LevelTable>(level_edit_);
    level_applied_low_bit_ = level_low_bit_;
    level_applied_format_ = b->format;
    level_applied_bits_ = level_bits(*b);
    level_applied_signed_ = b->is_signed;
    display_changed();
    return result(kSuccess);
}

// ---------------------------------------------------------------- paint settings

void ImageControl::SetPaintIntensity(int v)
{
    // Only a real change re-renders the display image.
    if (v != adjust_.intensity) {
        adjust_.intensity = v;
        display_changed();
    }
}

void ImageControl::SetPaintContrast(int v)
{
    if (v != adjust_.contrast) {
        adjust_.contrast = v;
        display_changed();
    }
}

void ImageControl::SetPaintGamma(int v)
{
    if (v != adjust_.gamma) {
        adjust_.gamma = v;
        display_changed();
    }
}

void ImageControl::SetPaintSizeMode(int mode)
{
    // Any unknown mode falls back to smNormal.
    size_mode_ = (mode == smFit || mode == smZoom) ? mode : smNormal;
    view_changed();
}

int ImageControl::PaintZoomFactor() const
{
    // In fit mode the zoom is derived from the picture size, widget size and pixel aspect, not
    // from zoom_.
    if (size_mode_ == smFit)
        return fit_zoom({ImageWidth(), ImageHeight()}, size(), pixel_aspect_);
    return zoom_;
}

void ImageControl::SetPaintZoomFactor(int percent)
{
    // Giving a zoom leaves fit mode so that the percent takes effect; it is clamped to at least 1.
    if (size_mode_ == smFit)
        size_mode_ = smZoom;
    zoom_ = std::max(1, percent);
    view_changed();
}

void ImageControl::SetPaintScaling(int mode)
{
    // Any value other than psResample means psNormal.
    scaling_ = mode == psResample ? psResample : psNormal;
    view_changed();
}

void ImageControl::SetAutoRepaint(bool on)
{
    auto_repaint_ = on;
    // Turning auto-repaint on issues the one held-back update, if any.
    if (on && repaint_pending_) {
        repaint_pending_ = false;
        update();
    }
}

void ImageControl::SetCenterImage(bool on)
{
    center_image_ = on;
    view_changed();
}

void ImageControl::SetBackColor(int32_t c)
{
    back_color_ = c;
    view_changed();
}

void ImageControl::SetFrameColor(int32_t c)
{
    frame_color_ = c;
    view_changed();
}

void ImageControl::SetFrameThickness(int t)
{
    frame_thickness_ = std::max(0, t);
    view_changed();
}

void ImageControl::SetFrameOuterThickness(int t)
{
    frame_outer_thickness_ = std::max(0, t);
    view_changed();
}

void ImageControl::SetFrameOuterHiliteColor(int32_t c)
{
    frame_outer_hilite_ = c;
    view_changed();
}

void ImageControl::SetFrameOuterShadowColor(int32_t c)
{
    frame_outer_shadow_ = c;
    view_changed();
}

// ---------------------------------------------------------------- view

QPoint ImageControl::origin() const
{
    // A centred picture ignores view_left_ and view_top_ but keeps them for when centring is
    // turned off.
    if (center_image_)
        return centred_origin(size(), view_size({ImageWidth(), ImageHeight()}, size(), size_mode_, zoom_, pixel_aspect_));
    return {view_left_, view_top_};
}

void ImageControl::SetPixelAspect(double aspect)
{
    aspect = pixel_aspect(aspect, 1.0);
    // An unchanged aspect costs no repaint.
    if (aspect == pixel_aspect_)
        return;
    pixel_aspect_ = aspect;
    view_changed();
}

int ImageControl::ViewLeft() const { return origin().x(); }

int ImageControl::ViewTop() const { return origin().y(); }

void ImageControl::SetViewLeft(int x)
{
    view_left_ = x;
    view_changed();
}

void ImageControl::SetViewTop(int y)
{
    view_top_ = y;
    view_changed();
}

int ImageControl::ViewWidth() const { return view_rect().width(); }

int ImageControl::ViewHeight() const { return view_rect().height(); }

QRect ImageControl::view_rect() const
{
    const QSize v = view_size({ImageWidth(), ImageHeight()}, size(), size_mode_, zoom_, pixel_aspect_);
    // With no picture or an empty view the rect is empty, so ViewWidth and ViewHeight return 0.
    if (v.isEmpty())
        return {};
    return {origin(), v};
}

ViewTransform ImageControl::view_transform() const
{
    return {view_rect(), source_rect()};
}

QPoint ImageControl::ClientToBitmap(QPoint client) const
{
    return view_transform().client_to_bitmap(client);
}

QPoint ImageControl::BitmapToClient(QPoint bitmap) const
{
    return view_transform().bitmap_to_client(bitmap);
}

void ImageControl::RepaintAll()
{
    // Paints at once when visible, even with auto-repaint off, and cancels any held-back request.
    screen_stale_ = true;
    repaint_pending_ = false;
    if (isVisible())
        repaint();
}

// ---------------------------------------------------------------- pixel operations

int ImageControl::Invert()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    if (b->format == zv::Bitmap::Format::Gray16) {
        // A deep grey picture is shown as its negative: the samples keep their
        // values, so the window in force and every measurement stay right.
        b->monochrome1 = !b->monochrome1;
        display_changed();
        return result(kSuccess);
    }
    // Other formats have their sample values inverted.
    const int rc = invert_pixels(*b);
    pixels_changed();
    return result(rc);
}

int ImageControl::Emboss(int direction, int depth)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    // Shown through a window, the relief is centred on the level the window
    // shows as middle grey; around the middle of the sample range it would lie
    // beyond one end of the window (a CT at 40/400 turns white). Without a
    // level table the default ramp spans the embossed picture's own range.
    const LevelLookup lk = level_lookup();
    // The table index of middle grey is shifted back to a sample level: index 64 with low bit 4 is
    // level 1024. A negative middle falls back to the plain emboss.
    const int middle = lk.table ? level_table_middle(*lk.table) : -1;
    const int rc = middle >= 0 ? emboss_pixels(*b, direction, depth, middle << lk.low_bit)
                               : emboss_pixels(*b, direction, depth);
    pixels_changed();
    return result(rc);
}

int ImageControl::Flip()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = flip_top_bottom(*b);
    pixels_changed();
    return result(rc);
}

int ImageControl::Reverse()
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = mirror_left_right(*b);
    pixels_changed();
    return result(rc);
}

int ImageControl::Rotate(int angle, int /*flags*/, int32_t /*fill_color*/)
{
    // Only quarter turns are made, which leave no corner to fill.
    if (!current())
        return result(kErrorNoBitmap);
    // Only multiples of 9000 are accepted; the check runs before detach_current, so a refused
    // angle copies no pixels.
    if (angle % 9000 != 0)
        return result(kErrorInvalidParameter);
    const int rc = rotate_bitmap(*detach_current(), angle);
    pixels_changed();
    return result(rc);
}

int ImageControl::Size(int width, int height, int /*flags*/)
{
    if (!current())
        return result(kErrorNoBitmap);
    // Sizes are checked before detach_current for the same reason.
    if (width <= 0 || height <= 0)
        return result(kErrorInvalidParameter);
    const int rc = resize_bitmap(*detach_current(), width, height);
    pixels_changed();
    return result(rc);
}

int ImageControl::Fill(int32_t color)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = fill_bitmap(*b, tcolor_to_qrgb(color));
    pixels_changed();
    return result(rc);
}

int ImageControl::CombineExt(int dx, int dy, int width, int height, const ImageControl& source, int sx, int sy,
                             int flags)
{
    const zv::Bitmap* s = source.current();
    const zv::Bitmap* d = current();
    if (!s || !d)
        return result(kErrorNoBitmap);
    // Equal formats combine directly; otherwise the source is converted through its own level
    // table and range to the destination's kind, and a Gray16 destination refuses a source of
    // another format.
    if (s->format == d->format)
        return CombineExt(dx, dy, width, height, *s, sx, sy, flags);
    zv::Bitmap converted;
    if (d->format == zv::Bitmap::Format::Rgb24)
        converted = convert_to_rgb24(*s, source.level_lookup(), source.current_range());
    else if (d->format == zv::Bitmap::Format::Gray8)
        converted = convert_to_gray8(*s, source.level_lookup(), source.current_range());
    else
        return result(kErrorInvalidParameter);
    return CombineExt(dx, dy, width, height, converted, sx, sy, flags);
}

int ImageControl::CombineExt(int dx, int dy, int width, int height, const zv::Bitmap& source, int sx, int sy,
                             int /*flags*/)
{
    if (!current() || source.is_null())
        return result(kErrorNoBitmap);
    // Hold the source while this bitmap may be replaced by its private copy.
    const zv::Bitmap src = &source == current() ? source : zv::Bitmap();
    // src stays an empty bitmap unless the source is this control's own current bitmap.
    const zv::Bitmap& from = &source == current() ? src : source;
    const int rc = combine_bitmaps(*detach_current(), dx, dy, width, height, from, sx, sy);
    pixels_changed();
    return result(rc);
}

int ImageControl::ColorRes(int bits, int /*flags*/)
{
    const zv::Bitmap* b = current();
    if (!b)
        return result(kErrorNoBitmap);
    if (bits != 24 && bits != 8)
        return result(kErrorInvalidParameter);
    const LevelLookup lk = level_lookup();
    const LevelRange r = current_range();
    // The entry is replaced by a new bitmap instead of being changed in place, so other holders
    // keep the old pixels; level_lookup then ignores the table, since the format no longer
    // matches.
    list_[size_t(index_)] = std::make_shared<zv::Bitmap>(bits == 24 ? convert_to_rgb24(*b, lk, r)
                                                                     : convert_to_gray8(*b, lk, r));
    pixels_changed();
    return result(kSuccess);
}

int ImageControl::ColorResList(int bits, int flags)
{
    if (list_.empty())
        return result(kErrorNoBitmap);
    if (bits != 24 && bits != 8)
        return result(kErrorInvalidParameter);
    // Each entry is converted by moving index_ to it; on a returned error the index is restored
    // and the entries already converted stay converted.
    const int keep = index_;
    for (int k = 0; k < int(list_.size()); ++k) {
        index_ = k;
        range_valid_ = false;
        const int rc = ColorRes(bits, flags);
        if (rc < 0) {
            index_ = keep;
            return rc;
        }
    }
    index_ = keep;
    pixels_changed();
    return result(kSuccess);
}

int ImageControl::Intensity(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    // The adjustment is written into the samples, with the other two at their neutral values,
    // unlike the paint settings, which only change the display.
    const int rc = adjust_pixels(*b, DisplayAdjust{value, 0, 100});
    pixels_changed();
    return result(rc);
}

int ImageControl::Contrast(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    const int rc = adjust_pixels(*b, DisplayAdjust{0, value, 100});
    pixels_changed();
    return result(rc);
}

int ImageControl::GammaCorrect(int value)
{
    zv::Bitmap* b = detach_current();
    if (!b)
        return result(kErrorNoBitmap);
    // Gamma must be positive; the check comes after the detach, which may already have copied the
    // pixels.
    if (value <= 0)
        return result(kErrorInvalidParameter);
    const int rc = adjust_pixels(*b, DisplayAdjust{0, 0, value});
    pixels_changed();
    return result(rc);
}

// ---------------------------------------------------------------- floater

void ImageControl::SetFloater(BitmapPtr bitmap)
{
    // A malformed floater is dropped; floater_stale_ makes the next screen render rebuild its
    // display image.
    floater_ = well_formed(bitmap) ? std::move(bitmap) : nullptr;
    floater_stale_ = true;
    if (!floater_)
        floater_display_ = QImage();
    view_changed();
}

void ImageControl::SetFloaterShown(bool on)
{
    floater_shown_ = on;
    view_changed();
}

void ImageControl::SetFloaterLeft(int x)
{
    floater_rect_.moveLeft(x);
    view_changed();
}

void ImageControl::SetFloaterTop(int y)
{
    floater_rect_.moveTop(y);
    view_changed();
}

void ImageControl::SetFloaterWidth(int w)
{
    // Width and height are clamped to 0, and an empty rect keeps the floater from being drawn.
    floater_rect_.setWidth(std::max(0, w));
    view_changed();
}

void ImageControl::SetFloaterHeight(int h)
{
    floater_rect_.setHeight(std::max(0, h));
    view_changed();
}

// ---------------------------------------------------------------- own helpers

zv::Bitmap* ImageControl::bitmap_for_writing()
{
    zv::Bitmap* b = detach_current();
    // The caches are invalidated before the caller writes, so the caller must finish writing
    // before the queued repaint runs.
    if (b)
        pixels_changed();
    return b;
}

const QImage& ImageControl::display_image()
{
    const zv::Bitmap* b = current();
    if (!b) {
        display_ = QImage();
        return display_;
    }
    if (display_stale_) {
        const LevelLookup lk = level_lookup();
        // The range (kept per bitmap) also limits the table to the levels in use.
        const LevelRange r = b->format == zv::Bitmap::Format::Gray16 ? current_range() : LevelRange{};
        // The display image and the grey table are rebuilt only when stale, reusing their memory.
        render_display(*b, lk, r, adjust_, display_, table_);
        display_stale_ = false;
    }
    return display_;
}

size_t ImageControl::held_bytes() const
{
    size_t n = 0;
    // A bitmap shared by several list entries is counted once; capacities are counted, not sizes.
    std::unordered_set<const zv::Bitmap*> seen;
    for (const auto& b : list_)
        if (b && seen.insert(b.get()).second)
            n += b->data.capacity();
    n += size_t(display_.sizeInBytes());
    n += level_edit_.capacity() * sizeof(QRgb);
    if (level_applied_)
        n += level_applied_->capacity() * sizeof(QRgb);
    n += table_.values.capacity() + table_.colours.capacity() * sizeof(QRgb);
    if (floater_)
        n += floater_->data.capacity();
    n += size_t(floater_display_.sizeInBytes());
    n += size_t(screen_.sizeInBytes());
    return n;
}

void ImageControl::draw_on_canvas(const std::function<void(QPainter&)>& draw)
{
    // Sizes are compared in device pixels; drawings stay on the screen copy only until the next
    // view change marks it stale.
    const QSize px = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (screen_stale_ || screen_.size() != px)
        render_screen();
    if (screen_.isNull())
        return;
    {
        QPainter p(&screen_);
        draw(p);
    }
    // Schedules a paint of the drawn copy without rendering it again.
    update();
}

// ---------------------------------------------------------------- painting

void ImageControl::render_screen()
{
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (screen_.size() != px) {
        // An opaque format suits WA_OpaquePaintEvent; the device pixel ratio lets the painter
        // below work in logical coordinates such as rect().
        screen_ = px.isEmpty() ? QImage() : QImage(px, QImage::Format_RGB32);
        screen_.setDevicePixelRatio(dpr);
    }
    screen_stale_ = false;
    if (screen_.isNull())
        return;

    QPainter p(&screen_);
    p.fillRect(rect(), tcolor_to_qcolor(back_color_));

    if (current()) {
        const QImage& img = display_image();
        const QRect v = view_rect();
        if (!img.isNull() && !v.isEmpty()) {
            // Smoothing is used only for resampling when the picture is actually scaled.
            p.setRenderHint(QPainter::SmoothPixmapTransform, scaling_ == psResample && v.size() != img.size());
            p.drawImage(v, img);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
    }

    if (floater_ && floater_shown_ && !floater_rect_.isEmpty()) {
        if (floater_stale_) {
            GreyDisplayTable t;
            // The floater is rendered over its own range, with no level table and no paint
            // adjustments.
            const LevelRange r = floater_->format == zv::Bitmap::Format::Gray16 ? level_min_max(*floater_) : LevelRange{};
            render_display(*floater_, {}, r, DisplayAdjust{}, floater_display_, t);
            floater_stale_ = false;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(floater_rect_, floater_display_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    // save and restore keep an OnPaint handler's pen and brush out of the frame drawing below.
    p.save();
    emit OnPaint(&p);
    p.restore();

    QRect r = rect();
    // Each pass draws one outer ring, highlight on the top and left and shadow on the bottom and
    // right, then steps inward; the inner frame is drawn inside what remains.
    for (int i = 0; i < frame_outer_thickness_ && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(tcolor_to_qcolor(frame_outer_hilite_));
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(tcolor_to_qcolor(frame_outer_shadow_));
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    p.setPen(tcolor_to_qcolor(frame_color_));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < frame_thickness_ && r.width() > 0 && r.height() > 0; ++i) {
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
}

void ImageControl::paintEvent(QPaintEvent*)
{
    // A paint only copies the screen image, rendering it first when it is stale or its size no
    // longer matches.
    const QSize px = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (screen_stale_ || screen_.size() != px)
        render_screen();
    if (screen_.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), screen_);
}

void ImageControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A hidden control may be told its size again; only a real change needs a new picture.
    if (screen_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        view_changed();
}

// ---------------------------------------------------------------- input

void ImageControl::mousePressEvent(QMouseEvent* e)
{
    // Marks a left press that may still turn into a click on release.
    if (e->button() == Qt::LeftButton)
        left_press_clicks_ = true;
    const QPoint pos = e->position().toPoint();
    emit OnMouseDown(e->button(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click stands for the second press: the double-click event, then that press.
    left_press_clicks_ = false;
    const QPoint pos = e->position().toPoint();
    // OnDblClick fires only for the left button; OnMouseDown fires for any button, with ssDouble
    // set.
    if (e->button() == Qt::LeftButton)
        emit OnDblClick();
    emit OnMouseDown(e->button(), shift_state(e->modifiers(), e->buttons(), true), pos.x(), pos.y());
}

void ImageControl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit OnMouseMove(shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // OnClick needs a left press not taken over by a double click and a release inside the
    // control.
    if (e->button() == Qt::LeftButton && left_press_clicks_) {
        left_press_clicks_ = false;
        if (rect().contains(pos))
            emit OnClick();
    }
    emit OnMouseUp(e->button(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::keyPressEvent(QKeyEvent* e)
{
    emit OnKeyDown(e->key(), shift_state(e->modifiers(), Qt::NoButton));
    // The base handler passes the key on to the parent widget.
    QWidget::keyPressEvent(e);
}

void ImageControl::wheelEvent(QWheelEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit OnMouseWheel(e->angleDelta().y(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
    // The wheel event is always accepted, so it never reaches a parent widget.
    e->accept();
}

}  // namespace zv
