// The viewport mouse engine, from Qt's mouse event to the painted viewports:
//  - one mouse move of a window/level drag over four selected 512 x 512
//    16-bit CT viewports, until all four are painted;
//  - one mouse move while a distance is dragged on a viewport that holds 50
//    drawing objects, until the viewport is painted.
//
//   build/bench/bench_mouse [runs]
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void send_mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A CT slice with its pixel spacing known, fitted to viewport n.
void put_ct(TForm1& form, int n)
{
    bench::put_ct_slice(form, n);
    const size_t i = size_t(n);
    dicom_var& dv = form.image_forms.dicom[i];
    dv.pixel_spacing_row = dv.pixel_spacing_col = 0.7;
    dv.calibrated = 1;
    form.image_forms.unit_text[i] = QStringLiteral("mm");
    form.image_forms.calibration_value[i] = form.image_forms.calibration_measured[i] = 1.0;
    form.Fit_Image_To_Viewport(form.viewport_image(n));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 101;
    bench::Home home;
    TForm1 form;
    bench::prepare_form(form, true);
    // A right click that hardly moved opens the image menu: nobody answers it here.
    zv::DialogSeam::set_menu_hook([](QMenu&, const QPoint&) -> QAction* { return nullptr; });

    // ---- window/level drag over four selected viewports
    form.View_Four_Images_ActExecute(nullptr);
    for (int n = 0; n < 4; ++n)
        put_ct(form, n);
    form.Select_Viewport_Frames(-1);
    QCoreApplication::processEvents();
    zv::ImageControl* first = form.viewport_image(0);
    QPoint p = first->rect().center();
    send_mouse(first, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    if (form.tool_mode != zv::tool::kWindowLevel) {
        std::fprintf(stderr, "the right press chose no window drag\n");
        return 1;
    }
    // Every move must paint all four viewports before it returns.
    int paints = 0;
    for (int n = 0; n < 4; ++n)
        QObject::connect(form.viewport_image(n), &zv::ImageControl::OnPaint, [&paints](QPainter*) { ++paints; });
    std::vector<double> window;
    for (int i = 0; i < runs; ++i) {
        // Back and forth, so the window stays within its bounds and changes every time.
        p += QPoint(i % 2 ? -3 : 3, i % 4 < 2 ? -2 : 2);
        const int before = form.image_forms.ww[3];
        paints = 0;
        QElapsedTimer t;
        t.start();
        send_mouse(first, QEvent::MouseMove, p, Qt::NoButton, Qt::RightButton);  // repaints all four at once
        window.push_back(t.nsecsElapsed() / 1e6);
        if (paints < 4) {
            std::fprintf(stderr, "a move painted %d viewports\n", paints);
            return 1;
        }
        if (form.image_forms.ww[3] == before) {
            std::fprintf(stderr, "a move left the window of viewport 3 as it was\n");
            return 1;
        }
    }
    send_mouse(first, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);

    // ---- a distance dragged among 50 objects
    form.View_One_Image_ActExecute(nullptr);
    put_ct(form, 0);
    QCoreApplication::processEvents();
    zv::ImageControl* im = form.viewport_image(0);
    form.Apply_Viewport_Operation(zv::tool::kDistance);
    const zv::ViewTransform view = im->view_transform();
    for (int k = 0; k < 50; ++k) {
        const QPoint a = view.bitmap_to_client(QPoint(20 + 40 * (k % 10), 20 + 120 * (k / 10)));
        const QPoint b = view.bitmap_to_client(QPoint(60 + 40 * (k % 10), 70 + 120 * (k / 10)));
        send_mouse(im, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send_mouse(im, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send_mouse(im, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    if (form.drawing_objects[0].size() != 50) {
        std::fprintf(stderr, "%d objects drawn, not 50\n", int(form.drawing_objects[0].size()));
        return 1;
    }
    // Grab the last one by its second point and drag it about.
    QPoint q = view.bitmap_to_client(QPoint(60 + 40 * 9, 70 + 120 * 4));
    send_mouse(im, QEvent::MouseButtonPress, q, Qt::LeftButton, Qt::LeftButton);
    if (form.object_under_edit != 49) {
        std::fprintf(stderr, "the press grabbed object %d, not the last\n", form.object_under_edit);
        return 1;
    }
    std::vector<double> object;
    for (int i = 0; i < runs; ++i) {
        q += QPoint(i % 2 ? -4 : 5, i % 4 < 2 ? 3 : -3);
        QElapsedTimer t;
        t.start();
        send_mouse(im, QEvent::MouseMove, q, Qt::NoButton, Qt::LeftButton);  // value, then the repaint
        object.push_back(t.nsecsElapsed() / 1e6);
        if (form.drawing_objects[0][49].x2 != view.client_to_bitmap(q).x()) {
            std::fprintf(stderr, "the dragged point did not follow the pointer\n");
            return 1;
        }
    }
    send_mouse(im, QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton);

    std::printf("window/level drag, one move over four selected 512x512 16-bit viewports until painted: "
                "median %.3f ms, slowest %.3f ms (aim: under 4 ms)\n",
                bench::median(window), *std::max_element(window.begin(), window.end()));
    std::printf("distance dragged on a viewport holding 50 objects, one move until painted: "
                "median %.3f ms, slowest %.3f ms (aim: under 4 ms)\n",
                bench::median(object), *std::max_element(object.begin(), object.end()));
    form.close();
    return 0;
}
