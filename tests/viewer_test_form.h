#pragma once
// A main window for viewer tests: isolated settings, dialogs answered through
// the dialog seam (their texts collected), and helpers that put real files or
// hand-made bitmaps into the viewports.
#include "app/global.h"
#include "app/tform1.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"
#include "platform/image_control.h"
#include "platform/play_control.h"
#include "tests/bitmap_fixtures.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMessageBox>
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


inline zv::BitmapPtr grey8(int w, int h, const std::function<int(int, int)>& v)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->data.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->data[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v(x, y));
    return b;
}

inline zv::BitmapPtr rgb24(int w, int h, QRgb colour)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Rgb24;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->data.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        b->data[3 * i] = uint8_t(qRed(colour));
        b->data[3 * i + 1] = uint8_t(qGreen(colour));
        b->data[3 * i + 2] = uint8_t(qBlue(colour));
    }
    return b;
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
