#pragma once
// The image control: the widget that shows an image document (see
// image_document.h: the bitmaps, level table, paint settings and pixel
// operations) inside a view rectangle, at a zoom, with an inset picture over
// it, and reports the mouse and keys. Each viewport is one of these.
//
// Members named like the viewer's calls (Bitmap, ViewLeft, ClientToBitmap,
// PaintZoomFactor ...) behave as the viewer relies on them; properties are a
// getter of that name and a setter "Set" + name. Lower-case members are the
// project's own helpers. The document's members are offered here too, passed
// on to the document, so a viewport reads like the image component it stands
// for; they return codes or throw as the document's EnableMethodErrors says.
//
// Painting scales the document's display image into the view rectangle. The
// document tells the control whenever what it shows changes, and the control
// repaints (or, while AutoRepaint is off, remembers to). Only the part of the
// view on the client is scaled; a smoothed part is kept, so a repaint for the
// overlays alone copies it instead of smoothing again.
#include "imaging/bitmap.h"
#include "imaging/display_render.h"
#include "imaging/image_document.h"
#include "imaging/picture_scaler.h"
#include "imaging/view_geometry.h"
#include "imaging/view_transform.h"
#include "imaging/window_lut.h"
#include "system/shift_state.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPainter;

namespace zv {

// Paint scaling: psResample smooths the picture when it is scaled.
enum ScalingMode : int { psNormal = 0, psResample = 1 };

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override;

    // The document shown; changes made through it repaint this control.
    ImageDocument& document() { return *document_; }
    const ImageDocument& document() const { return *document_; }

    // --- identity and error mode
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool EnableMethodErrors() const { return document_->EnableMethodErrors(); }
    void SetEnableMethodErrors(bool on) { document_->SetEnableMethodErrors(on); }

    // --- bitmap and bitmap list (see image_document.h)
    BitmapPtr Bitmap() const { return document_->Bitmap(); }
    int SetBitmap(BitmapPtr bitmap) { return document_->SetBitmap(std::move(bitmap)); }
    const zv::BitmapList& BitmapList() const { return document_->BitmapList(); }
    int SetBitmapList(zv::BitmapList list) { return document_->SetBitmapList(std::move(list)); }
    int BitmapListCount() const { return document_->BitmapListCount(); }
    int BitmapListIndex() const { return document_->BitmapListIndex(); }
    int SetBitmapListIndex(int k) { return document_->SetBitmapListIndex(k); }
    // The other control's (or document's) current bitmap, or whole list at its
    // index, with the level table in force there.
    int CopyBitmapFrom(const ImageControl& source) { return document_->CopyBitmapFrom(*source.document_); }
    int CopyBitmapFrom(const ImageDocument& source) { return document_->CopyBitmapFrom(source); }
    int CopyBitmapListFrom(const ImageControl& source) { return document_->CopyBitmapListFrom(*source.document_); }
    int CopyBitmapListFrom(const ImageDocument& source) { return document_->CopyBitmapListFrom(source); }
    bool RefBitmap() const { return document_->RefBitmap(); }
    void SetRefBitmap(bool on) { document_->SetRefBitmap(on); }

    // --- picture files, clipboard, packed DIB (see image_document.h)
    int Load(const QString& path, int bits = 0, int page = 0, int pages = -1)
    {
        return document_->Load(path, bits, page, pages);
    }
    int Save(const QString& path, int format, int bits, int quality, int flags = 0)
    {
        return document_->Save(path, format, bits, quality, flags);
    }
    int Copy(int flags = 0) { return document_->Copy(flags); }
    PackedDib GetDIB() const { return document_->GetDIB(); }
    int SetDIB(const PackedDib& dib) { return document_->SetDIB(dib); }

    // --- description of the current bitmap (see image_document.h)
    int ImageWidth() const { return document_->ImageWidth(); }
    int ImageHeight() const { return document_->ImageHeight(); }
    int ImageBitDepth() const { return document_->ImageBitDepth(); }
    int GrayScaleKind() const { return document_->GrayScaleKind(); }
    int GetMinMaxBits(int& low_bit, int& high_bit) const { return document_->GetMinMaxBits(low_bit, high_bit); }
    int GetMinMaxVal(int& min_val, int& max_val) const { return document_->GetMinMaxVal(min_val, max_val); }

    // --- level table (see image_document.h)
    int LevelLowBit() const { return document_->LevelLowBit(); }
    void SetLevelLowBit(int bit) { document_->SetLevelLowBit(bit); }
    int LevelHighBit() const { return document_->LevelHighBit(); }
    void SetLevelHighBit(int bit) { document_->SetLevelHighBit(bit); }
    int32_t LevelLUT(int i) const { return document_->LevelLUT(i); }
    void SetLevelLUT(int i, int32_t color) { document_->SetLevelLUT(i, color); }
    int FillLevelRamp(int32_t low_color, int32_t high_color, int lo, int hi, int low_bit = 0, int high_bit = 0,
                      int min_val = 0, int max_val = 0, int flags = 0)
    {
        return document_->FillLevelRamp(low_color, high_color, lo, hi, low_bit, high_bit, min_val, max_val, flags);
    }
    int ApplyLevelLUT() { return document_->ApplyLevelLUT(); }

    // --- paint settings: intensity, contrast and gamma belong to the document
    int PaintIntensity() const { return document_->PaintIntensity(); }
    void SetPaintIntensity(int v) { document_->SetPaintIntensity(v); }
    int PaintBrightness() const { return PaintIntensity(); }
    void SetPaintBrightness(int v) { SetPaintIntensity(v); }
    int PaintContrast() const { return document_->PaintContrast(); }
    void SetPaintContrast(int v) { document_->SetPaintContrast(v); }
    int PaintGamma() const { return document_->PaintGamma(); }
    void SetPaintGamma(int v) { document_->SetPaintGamma(v); }
    // smNormal, smFit or smZoom. A fit fills the client inside the frames.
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
    // While on, the view is kept centred in the client.
    bool CenterImage() const { return center_image_; }
    void SetCenterImage(bool on);

    // --- colours (0x00BBGGRR) and frames
    int32_t BackColor() const { return back_color_; }
    void SetBackColor(int32_t c);
    int32_t FrameColor() const { return frame_color_; }
    void SetFrameColor(int32_t c);
    int FrameThickness() const { return frame_thickness_; }
    void SetFrameThickness(int t);
    int FrameOuterThickness() const { return frame_outer_thickness_; }
    void SetFrameOuterThickness(int t);

    // --- view rectangle (client coordinates) and source rectangle (the whole bitmap)
    // The control sets both rectangles itself on every change and has no
    // scroll bars, rubber band or bitmap region of its own: a caller that
    // asks for automatic rectangles and no scrolling has them already, and
    // the source rectangle always starts at the bitmap's (0, 0).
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

    // --- pixel operations on the current bitmap (see image_document.h)
    int Invert() { return document_->Invert(); }
    int Emboss(int direction, int depth) { return document_->Emboss(direction, depth); }
    int Flip() { return document_->Flip(); }
    int Reverse() { return document_->Reverse(); }
    // A quarter turn also turns the pixels: a non-square pixel's height and
    // width change places, so the picture keeps its true shape.
    int Rotate(int angle, int flags = 0, int32_t fill_color = 0);
    int Size(int width, int height, int flags = 0) { return document_->Size(width, height, flags); }
    int Fill(int32_t color) { return document_->Fill(color); }
    int CombineExt(int dx, int dy, int width, int height, const ImageControl& source, int sx, int sy, int flags = 0)
    {
        return document_->CombineExt(dx, dy, width, height, *source.document_, sx, sy, flags);
    }
    int CombineExt(int dx, int dy, int width, int height, const ImageDocument& source, int sx, int sy, int flags = 0)
    {
        return document_->CombineExt(dx, dy, width, height, source, sx, sy, flags);
    }
    int CombineExt(int dx, int dy, int width, int height, const zv::Bitmap& source, int sx, int sy, int flags = 0)
    {
        return document_->CombineExt(dx, dy, width, height, source, sx, sy, flags);
    }
    int ColorRes(int bits, int flags = 0) { return document_->ColorRes(bits, flags); }
    int ColorResList(int bits, int flags = 0) { return document_->ColorResList(bits, flags); }
    int Intensity(int value) { return document_->Intensity(value); }
    int Contrast(int value) { return document_->Contrast(value); }
    int GammaCorrect(int value) { return document_->GammaCorrect(value); }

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

    // --- caption
    // The label, a child of this control, becomes the picture's caption:
    // this control draws it as part of its own paint, its text in its font
    // and colour at its place while it is not hidden, and Qt no longer
    // paints it on its own. A label over the picture that painted itself
    // would have Qt compose the corner under it a second time, and put it
    // on the screen again, after every new picture. The control repaints
    // when what the label shows changes.
    void set_caption(QLabel* label);

    // --- own helpers
    // The current bitmap made private to the document, to change its pixels in
    // place (for instance drawing on a 24-bit copy); null when empty. The
    // display is rebuilt at the next paint.
    zv::Bitmap* bitmap_for_writing() { return document_->bitmap_for_writing(); }
    // The document's display image, rebuilt first when something changed: ready to paint.
    const QImage& display_image() { return document_->display_image(); }
    // Draws on the picture as it is on screen now; the drawing stays until the
    // next repaint (QPainter::RasterOp_NotDestination gives inverted outlines).
    void draw_on_canvas(const std::function<void(QPainter&)>& draw);
    // Bytes this control holds for its pictures: the document's bitmaps,
    // display image and tables, the inset picture, the scaled picture kept
    // and the screen copy.
    size_t held_bytes() const;
    // How many times the picture was scaled afresh for a paint; a smoothed
    // paint whose picture, view, visible part and smoothing are those of the
    // last one copies the kept result instead (unsmoothed samples go straight
    // onto the screen copy, as cheap as copying a kept part).
    size_t picture_scalings() const { return picture_scalings_; }
    // Composes the screen copy now, as RepaintAll does, but leaves the
    // painting to the caller: returns the part of the control whose pixels
    // may differ from what was composed before (the whole control unless
    // only the picture and the overlay's marks changed), for Qt to repaint
    // together with other controls. Empty, and composed at the next paint,
    // while the control is hidden.
    QRegion compose_now();
    // compose_now for several controls at once, the pictures' rows of all
    // of them drawn side by side on the row pool; returns each one's part.
    static std::vector<QRegion> compose_together(const std::vector<ImageControl*>& controls);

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
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Puts the parts of the screen copy straight into the image p paints on,
    // when that is a 32-bit image at a whole-pixel offset; false when p
    // needs its own drawing (other devices, scaling, other formats).
    bool copy_straight(QPainter& p, const QRegion& parts);
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void view_changed();
    void request_repaint();
    // The screen copy composed anew: prepare_picture on the GUI thread, then
    // draw_samples (which may run on another thread, beside other controls'),
    // then finish_screen on the GUI thread.
    struct PictureWork {
        BitmapPtr bitmap;
        QRect view;
        // Set when the samples go through the table straight onto the screen.
        const GreyDisplayTable* table = nullptr;
        QRect clip;
        // What draw_samples wrote; empty when the picture is left to finish_screen.
        QRect covered;
        // Set where the caller paints only the changed part (compose_now,
        // compose_together): the background is then refilled only where the
        // overlay's marks lay and the new marks are looked for. Other
        // compositions fill the background whole and look for nothing.
        bool keep_background = false;
    };
    void render_screen();
    PictureWork prepare_picture();
    void draw_samples(PictureWork& work);
    void finish_screen(const PictureWork& work);
    void note_marks();
    // What the caption shows now; empty text while it shows nothing.
    struct Caption {
        QString text;
        QRect rect;
        QFont font;
        QColor colour;
        int alignment = 0;
        bool operator==(const Caption&) const = default;
    };
    Caption caption_now() const;
    void draw_caption(QPainter& p);
    void caption_may_have_changed();
    QRect paint_picture(const QImage& picture, const QRect& view);
    QPoint origin() const;
    // The room a fit fills: the client inside the frames.
    QSize fit_room() const;
    // The view rectangle's size in the current size mode.
    QSize view_extent() const;
    void change_frames(int thickness, int outer);

    // Owned alone: its change listener calls back into this control.
    std::unique_ptr<ImageDocument> document_;
    int tag_ = 0;

    int size_mode_ = smNormal;
    int zoom_ = 100;
    double pixel_aspect_ = 1.0;
    int view_left_ = 0;
    int view_top_ = 0;
    int scaling_ = psNormal;
    bool auto_repaint_ = true;
    bool repaint_pending_ = false;
    bool center_image_ = false;

    int32_t back_color_ = 0;
    int32_t frame_color_ = 0;
    int frame_thickness_ = 1;
    int frame_outer_thickness_ = 0;
    // The active viewport's outer frame is yellow on both sides.
    static constexpr int32_t frame_outer_hilite_ = 0x00FFFF;
    static constexpr int32_t frame_outer_shadow_ = 0x00FFFF;

    BitmapPtr floater_;
    bool floater_shown_ = false;
    QRect floater_rect_;
    QImage floater_display_;
    bool floater_stale_ = true;

    // The visible part of the view with the picture smoothed into it, and
    // what it was made from; empty at 100 % and without smoothing (the
    // samples are then written straight onto the screen copy).
    struct ScaledPicture {
        qint64 picture_key = 0;  // QImage::cacheKey: changes whenever the display image is rendered anew
        QRect view;
        QRect clip;
        ScaleFilter filter = ScaleFilter::nearest;
        QImage part;
    };
    ScaledPicture scaled_;
    size_t picture_scalings_ = 0;
    // The document's display generation at the last composition.
    uint64_t painted_generation_ = ~uint64_t(0);

    QImage screen_;
    bool screen_stale_ = true;
    // What the last composition by compose_now or compose_together drew
    // around the picture. The next such one with the same picture rectangle,
    // background and frames refills only the marks the overlay left on the
    // background (the rest of it is still background); any other
    // composition, or drawing on the canvas, makes it start afresh.
    struct Composed {
        bool valid = false;
        QSize size;
        QRect covered;
        int32_t back = 0;
        int32_t frame = 0;
        int thickness = 0;
        int outer_thickness = 0;
        std::vector<QRect> marks;
    };
    Composed composed_;
    // What the last composition may have changed: see compose_now.
    QRegion changed_;
    QPointer<QLabel> caption_;
    // The caption as the last composition drew it.
    Caption caption_drawn_;
    bool left_press_clicks_ = false;
};

}  // namespace zv

Q_DECLARE_METATYPE(zv::ShiftState)
