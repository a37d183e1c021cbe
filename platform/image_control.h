#pragma once
// The image control: shows one bitmap, or the current bitmap of a list, at
// its native depth inside a view rectangle, through a level table (window and
// level) and the paint settings intensity, contrast and gamma. Each viewport
// and the hidden scratch image is one of these.
//
// Members named like the viewer's calls (Bitmap, ViewLeft, ClientToBitmap,
// PaintZoomFactor ...) behave as the viewer relies on them; properties are a
// getter of that name and a setter "Set" + name. Lower-case members are the
// project's own helpers.
//
// Methods that can fail return 1 on success and a negative code of
// image_error.h on failure; with EnableMethodErrors on they throw
// zv::ImageError instead. BitmapListCount throws whenever there is no list.
//
// Pixels: the control keeps the bitmaps as given (shared, copied only when one
// of its own operations changes pixels of a bitmap someone else also holds)
// and one display image, 8-bit grey or 32-bit colour, rebuilt only when a
// display setting or the pixels change. Painting scales that image into the
// view rectangle.
#include "platform/bitmap.h"
#include "platform/display_render.h"
#include "platform/view_geometry.h"
#include "platform/view_transform.h"
#include "platform/window_lut.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

namespace zv {

// Paint scaling: psResample smooths the picture when it is scaled.
enum ScalingMode : int { psNormal = 0, psResample = 1 };

// Keys and buttons held during a mouse or key event.
enum ShiftFlag : int {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(ShiftState, ShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

ShiftState shift_state(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, bool double_click = false);

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override;

    // --- identity and error mode
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool EnableMethodErrors() const { return method_errors_; }
    void SetEnableMethodErrors(bool on) { method_errors_ = on; }

    // --- bitmap and bitmap list
    // The shown bitmap; null when the control is empty.
    BitmapPtr Bitmap() const;
    // Replaces everything shown by this one bitmap (a list of one); null empties
    // the control. The control takes the bitmap over: the caller must not change
    // its pixels afterwards. The level table in force is dropped. A bitmap whose
    // buffer is shorter than its size is refused (kErrorInvalidParameter).
    int SetBitmap(BitmapPtr bitmap);
    // The list of bitmaps; empty when the control holds none.
    const zv::BitmapList& BitmapList() const { return list_; }
    // Replaces the list (current index 0); an empty list empties the control.
    int SetBitmapList(zv::BitmapList list);
    // Number of bitmaps; throws ImageError(kErrorNoBitmapList) when there are none.
    int BitmapListCount() const;
    int BitmapListIndex() const { return index_; }
    // Shows bitmap k of the list; the level table in force stays.
    int SetBitmapListIndex(int k);
    // The other control's current bitmap (or whole list, at its index) with the
    // level table in force there, as a bitmap's levelling travels with a copy.
    int CopyBitmapFrom(const ImageControl& source);
    int CopyBitmapListFrom(const ImageControl& source);
    // Kept for the viewer's calls: bitmaps are always taken over without a copy.
    bool RefBitmap() const { return ref_bitmap_; }
    void SetRefBitmap(bool on) { ref_bitmap_ = on; }

    // --- picture files, clipboard, packed DIB
    // Loads pages of a picture file at their own depth (bits 0; 8 or 24 convert)
    // into the list. page counts from 0 (1 is also the first page); pages -1 for
    // all. A failed load of several pages leaves no bitmap list; a failed
    // single-page load (pages 1) leaves the control as it was.
    int Load(const QString& path, int bits = 0, int page = 0, int pages = -1);
    // Writes the current bitmap as it looks without paint settings: format 6 BMP,
    // 21 JPEG; bits 24 (or 8 for a grey bitmap); quality 2 (best) .. 255.
    int Save(const QString& path, int format, int bits, int quality, int flags = 0);
    // Puts the current bitmap on the clipboard, as Save would write it.
    int Copy(int flags = 0);
    // The current bitmap as a packed DIB (24-bit colour or 8-bit grey); empty without one.
    QByteArray GetDIB() const;
    // The bitmap becomes the picture of a packed DIB.
    int SetDIB(const QByteArray& dib);

    // --- description of the current bitmap
    int ImageWidth() const;
    int ImageHeight() const;
    // 8 for 8-bit grey, 12 for 16-bit grey of up to 12 bits stored, 16 above, 24 colour; 0 empty.
    int ImageBitDepth() const;
    // 0 colour (or empty), 1 grey with low values dark, 2 grey with low values light (MONOCHROME1).
    int GrayScaleKind() const;
    // Lowest and highest significant bit of a sample: 0 and bits stored - 1.
    int GetMinMaxBits(int& low_bit, int& high_bit);
    // Lowest and highest level index in the bitmap (see window_lut.h: signed
    // samples shifted by half the range); colour: over all channels.
    int GetMinMaxVal(int& min_val, int& max_val);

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

    // --- paint settings
    int PaintIntensity() const { return adjust_.intensity; }
    void SetPaintIntensity(int v);
    int PaintBrightness() const { return PaintIntensity(); }
    void SetPaintBrightness(int v) { SetPaintIntensity(v); }
    int PaintContrast() const { return adjust_.contrast; }
    void SetPaintContrast(int v);
    int PaintGamma() const { return adjust_.gamma; }
    void SetPaintGamma(int v);
    // smNormal, smFit or smZoom.
    int PaintSizeMode() const { return size_mode_; }
    void SetPaintSizeMode(int mode);
    // Zoom percent: the fitted zoom in smFit, else the zoom set. Setting it
    // while fitting switches to smZoom.
    int PaintZoomFactor() const;
    void SetPaintZoomFactor(int percent);
    int PaintScaling() const { return scaling_; }
    void SetPaintScaling(int mode);
    bool AutoRepaint() const { return auto_repaint_; }
    // While off, changes do not repaint; turning it on repaints what changed meanwhile.
    void SetAutoRepaint(bool on);
    bool AutoSetRects() const { return auto_set_rects_; }
    void SetAutoSetRects(bool on) { auto_set_rects_ = on; }
    // While on, the view is kept centred in the client.
    bool CenterImage() const { return center_image_; }
    void SetCenterImage(bool on);
    bool RubberBandMode() const { return rubber_band_; }
    void SetRubberBandMode(bool on) { rubber_band_ = on; }
    bool AutoScroll() const { return auto_scroll_; }
    void SetAutoScroll(bool on) { auto_scroll_ = on; }
    bool PaintRgnOnly() const { return paint_rgn_only_; }
    void SetPaintRgnOnly(bool on) { paint_rgn_only_ = on; }
    // No operation of this control makes a bitmap region.
    bool HasRegion() const { return false; }
    int FreeRgn() { return 1; }

    // --- colours (0x00BBGGRR) and frames
    int32_t BackColor() const { return back_color_; }
    void SetBackColor(int32_t c);
    int32_t FrameColor() const { return frame_color_; }
    void SetFrameColor(int32_t c);
    int FrameThickness() const { return frame_thickness_; }
    void SetFrameThickness(int t);
    int FrameOuterThickness() const { return frame_outer_thickness_; }
    void SetFrameOuterThickness(int t);
    int32_t FrameOuterHiliteColor() const { return frame_outer_hilite_; }
    void SetFrameOuterHiliteColor(int32_t c);
    int32_t FrameOuterShadowColor() const { return frame_outer_shadow_; }
    void SetFrameOuterShadowColor(int32_t c);

    // --- view rectangle (client coordinates) and source rectangle (the whole bitmap)
    // A pixel's height over its width: non-square pixels show in their true
    // shape (the view is that much higher); 1 for square pixels.
    double PixelAspect() const { return pixel_aspect_; }
    void SetPixelAspect(double aspect);
    int ViewLeft() const;
    void SetViewLeft(int x);
    int ViewTop() const;
    void SetViewTop(int y);
    int ViewWidth() const;
    int ViewHeight() const;
    int SourceLeft() const { return 0; }
    int SourceTop() const { return 0; }
    int SourceWidth() const { return ImageWidth(); }
    int SourceHeight() const { return ImageHeight(); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    QRect view_rect() const;
    QRect source_rect() const { return {0, 0, ImageWidth(), ImageHeight()}; }
    // The mapping between client and bitmap points as the picture shows now.
    ViewTransform view_transform() const;
    QPoint ClientToBitmap(QPoint client) const;
    QPoint BitmapToClient(QPoint bitmap) const;
    // Repaints at once (also while AutoRepaint is off), firing OnPaint.
    void RepaintAll();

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
    int CombineExt(int dx, int dy, int width, int height, const ImageControl& source, int sx, int sy, int flags = 0);
    int CombineExt(int dx, int dy, int width, int height, const zv::Bitmap& source, int sx, int sy, int flags = 0);
    // Converts the current bitmap (ColorRes) or every bitmap (ColorResList) to
    // 24-bit colour or 8-bit grey as it looks.
    int ColorRes(int bits, int flags = 0);
    int ColorResList(int bits, int flags = 0);
    // Paint settings written into the current bitmap's pixels.
    int Intensity(int value);
    int Contrast(int value);
    int GammaCorrect(int value);

    // --- inset picture drawn over the image
    BitmapPtr Floater() const { return floater_; }
    void SetFloater(BitmapPtr bitmap);
    bool FloaterShown() const { return floater_shown_; }
    void SetFloaterShown(bool on);
    int FloaterLeft() const { return floater_rect_.left(); }
    void SetFloaterLeft(int x);
    int FloaterTop() const { return floater_rect_.top(); }
    void SetFloaterTop(int y);
    int FloaterWidth() const { return floater_rect_.width(); }
    void SetFloaterWidth(int w);
    int FloaterHeight() const { return floater_rect_.height(); }
    void SetFloaterHeight(int h);

    // --- own helpers
    // The current bitmap made private to this control, to change its pixels in
    // place (for instance drawing on a 24-bit copy); null when empty. The
    // display is rebuilt at the next paint.
    zv::Bitmap* bitmap_for_writing();
    // The display image, rebuilt first when something changed: ready to paint.
    const QImage& display_image();
    // Draws on the picture as it is on screen now; the drawing stays until the
    // next repaint (QPainter::RasterOp_NotDestination gives inverted outlines).
    void draw_on_canvas(const std::function<void(QPainter&)>& draw);
    // Bytes this control holds for its pictures: bitmaps, display image,
    // tables, inset picture and the screen copy.
    size_t held_bytes() const;

signals:
    void OnMouseDown(Qt::MouseButton button, zv::ShiftState shift, int x, int y);
    void OnMouseMove(zv::ShiftState shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, zv::ShiftState shift, int x, int y);
    void OnClick();
    void OnDblClick();
    void OnKeyDown(int key, zv::ShiftState shift);  // shift: the keys held only
    void OnMouseWheel(int delta, zv::ShiftState shift, int x, int y);
    // After the picture and the inset are drawn, before the frames: draw overlays here.
    void OnPaint(QPainter* canvas);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int result(int code) const;
    zv::Bitmap* current() const;
    zv::Bitmap* detach_current();
    LevelRange current_range() const;
    LevelLookup level_lookup() const;
    void pixels_changed();
    void display_changed();
    void view_changed();
    void request_repaint();
    void reset_for_new_pictures();
    void render_screen();
    QPoint origin() const;

    int tag_ = 0;
    bool method_errors_ = false;
    bool ref_bitmap_ = false;

    zv::BitmapList list_;
    int index_ = 0;

    int level_low_bit_ = 0;
    int level_high_bit_ = 15;
    LevelTable level_edit_;
    // The table in force and the kind of sample it was built for.
    std::shared_ptr<const LevelTable> level_applied_;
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

    int size_mode_ = smNormal;
    int zoom_ = 100;
    double pixel_aspect_ = 1.0;
    int view_left_ = 0;
    int view_top_ = 0;
    int scaling_ = psNormal;
    bool auto_repaint_ = true;
    bool repaint_pending_ = false;
    bool auto_set_rects_ = true;
    bool center_image_ = false;
    bool rubber_band_ = false;
    bool auto_scroll_ = false;
    bool paint_rgn_only_ = false;

    int32_t back_color_ = 0;
    int32_t frame_color_ = 0;
    int frame_thickness_ = 1;
    int frame_outer_thickness_ = 0;
    int32_t frame_outer_hilite_ = 0x00FFFF;  // yellow
    int32_t frame_outer_shadow_ = 0x00FFFF;

    BitmapPtr floater_;
    bool floater_shown_ = false;
    QRect floater_rect_;
    QImage floater_display_;
    bool floater_stale_ = true;

    QImage screen_;
    bool screen_stale_ = true;
    bool left_press_clicks_ = false;
};

}  // namespace zv

Q_DECLARE_METATYPE(zv::ShiftState)
