#pragma once
// A main window for viewer tests: isolated settings, dialogs answered through
// the dialog seam (their texts collected), and helpers that put real files or
// hand-made bitmaps into the viewports.
#include "app/global.h"
#include "app/tform1.h"
#include "dicom/dicom_dataset.h"
#include "tests/bitmap_fixtures.h"
#include "tests/test_support.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace zv_test {

struct ViewerForm {
    std::unique_ptr<IsolatedEnv> env = std::make_unique<IsolatedEnv>();
    std::unique_ptr<TForm1> form;
    QStringList messages;

    explicit ViewerForm(QSize size = QSize(1280, 1000))
    {
        zv::register_codecs();
        zv::DialogSeam::set_modal_hook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->FormCreate(form.get());
        form->resize(size);
        form->show();
        QCoreApplication::processEvents();
        messages.clear();
    }
    ~ViewerForm()
    {
        form.reset();
        zv::DialogSeam::clear_hooks();
    }

    TForm1& f() const { return *form; }
    // The tool panels are enabled at the end of every import, as after one.
    void as_after_an_import() const
    {
        form->fcPanel4->setEnabled(true);
        form->fcPanel2->setEnabled(true);
    }
    zv::ImageControl* image(int n) const { return form->viewport_image(n); }
    void load(int n, const QString& path) { form->Load_Dicom_Into_Viewport(image(n), form->viewport_cine(n), path); }
    void load_picture(int n, const QString& path)
    {
        form->Load_Image_Into_Viewport(image(n), form->viewport_cine(n), path);
    }

    // Puts hand-made bitmaps into viewport n as a load would leave them, with
    // the viewport's own copy of the image description.
    void put(int n, zv::BitmapList list, double intercept = 0.0, double slope = 1.0, const QString& modality = "CT")
    {
        TForm1& t = *form;
        const size_t i = size_t(n);
        zv::ImageControl* im = image(n);
        const zv::Bitmap& first = *list.front();
        im->SetBitmapList(std::move(list));
        im->show();
        t.image_forms.dicom[i] = dicom_var{};
        t.image_forms.dicom[i].bits_stored = uint8_t(first.bits_stored);
        t.image_forms.dicom[i].signed_pixels = first.is_signed ? 1 : 0;
        t.image_forms.dicom[i].rescale_intercept = intercept;
        t.image_forms.dicom[i].rescale_slope = slope;
        t.image_forms.dicom[i].modality = modality;
        t.image_forms.rescale_intercept[i] = intercept;
        t.image_forms.rescale_slope[i] = slope;
        t.image_forms.modality[i] = modality;
        t.image_forms.ww[i] = t.image_forms.dicom_ww[i] = 1;
        t.image_forms.wl[i] = t.image_forms.dicom_wl[i] = 0;
        t.Show_Actual_Size(im, true, false);
    }
    void put(int n, zv::BitmapPtr b, double intercept = 0.0, double slope = 1.0, const QString& modality = "CT")
    {
        put(n, zv::BitmapList{std::move(b)}, intercept, slope, modality);
    }
};


// The part of a viewport that a fit fills: inside its frames, which are
// drawn over the picture.
inline QRect fit_room(const zv::ImageControl* im)
{
    const int m = im->FrameThickness() + im->FrameOuterThickness();
    return im->rect().adjusted(m, m, -m, -m);
}

// Press at p, move in the given steps with the button held, release at the end.
inline void drag(QWidget* w, Qt::MouseButton b, QPoint p, const QList<QPoint>& steps,
                 Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QTest::mousePress(w, b, keys, p);
    for (const QPoint& s : steps) {
        p += s;
        QTest::mouseMove(w, p);
    }
    QTest::mouseRelease(w, b, keys, p);
}

// A left drag from a to b through a point midway, as a hand draws a
// rectangle or a text box: the tool sees a move before the last one.
inline void drag_via_middle(QWidget* w, QPoint a, QPoint b)
{
    const QPoint half = (b - a) / 2;
    drag(w, Qt::LeftButton, a, {half, b - a - half});
}

// One colour over the whole picture.
inline zv::BitmapPtr rgb24(int w, int h, QRgb colour)
{
    return rgb24_from(w, h, [colour](int, int) { return colour; });
}

// The grey that a window lo..hi (level-table indexes) gives a level index:
// black up to lo, white from hi, a straight ramp between.
inline int windowed_grey(int index, int lo, int hi)
{
    if (index <= lo)
        return 0;
    if (index >= hi)
        return 255;
    return int(std::lround(255.0 * (index - lo) / double(hi - lo)));
}

}  // namespace zv_test
