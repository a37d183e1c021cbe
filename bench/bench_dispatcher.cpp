// The operation dispatcher and the layouts on four CT viewports as a user has
// them: the default window (the main window maximised by its show handler)
// under a real X server, four CT files loaded into the four-viewport layout
// as the viewer loads a file into a viewport, so drawn smoothed as every
// single-frame file is; each step is timed until the X server has the
// pictures:
//  - a window/level change through the dispatcher over the four selected
//    viewports, against a reference doing the same work: DCMTK's DicomImage
//    renders the same four files at the same window, Qt smooths each into a
//    cell of its viewport's size and a plain window of the image area's size
//    puts them on the X server; the two in alternating rounds, so that other
//    work on the machine falls on both alike;
//  - a switch from one to four viewports.
//
//   DISPLAY=:N build-bench/bench/bench_dispatcher [runs] [four CT files]
//   (default: CT slices made from pydicom's CT_small.dcm; see bench/run_user_path.sh)
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "bench/real_ct_slices.h"
#include "bench/user_screen.h"
#include "viewer/operation_codes.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 5;

// The window of step i: it changes every time, so every table is new.
int step_width(int i) { return 400 + 10 * (i % 7); }
int step_level(int i) { return 40 + 5 * (i % 5); }

double ms_since(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void print_times(const char* what, const std::vector<double>& t)
{
    std::printf("%s: median %.3f ms, 90th percentile %.3f, min %.3f, max %.3f over %zu steps\n", what,
                bench::median(t), bench::ninetieth(t), *std::min_element(t.begin(), t.end()),
                *std::max_element(t.begin(), t.end()), t.size());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::require_x_server("bench_dispatcher"))
        return 2;
    const int runs = argc > 1 ? std::max(kRounds, atoi(argv[1])) : 200;
    bench::Home home;
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty())
        files = bench::write_ct_slices(home.path() + "/ct", 4);
    if (files.size() != 4) {
        std::fprintf(stderr, "four CT files are needed\n");
        return 1;
    }

    TForm1 form;
    if (!bench::show_default_window(form))
        return 1;
    form.View_Four_Images_ActExecute(nullptr);
    for (int n = 0; n < 4; ++n)
        form.Load_Dicom_Into_Viewport(form.viewport_image(n), form.viewport_cine(n), files[n]);
    form.Select_Viewport_Frames(-1);
    QCoreApplication::processEvents();
    bench::wait_for_x_server(form);
    std::vector<QRect> cells;
    for (int n = 0; n < 4; ++n) {
        zv::ImageControl* im = form.viewport_image(n);
        if (!im->Bitmap()) {
            std::fprintf(stderr, "%s did not load\n", qPrintable(files[n]));
            return 1;
        }
        if (im->PaintScaling() != zv::psResample)
            std::fprintf(stderr, "viewport %d is not drawn smoothed\n", n);
        cells.push_back(QRect(im->mapTo(form.Panel_images, QPoint(0, 0)), im->size()));
    }
    if (form.operation_targets().size() != 4)
        return 1;
    const QSize viewport = form.viewport_image(0)->size();
    std::printf("default window %dx%d on %s, image area %dx%d, four viewports of %dx%d; files: %s ...\n", form.width(),
                form.height(), qPrintable(QGuiApplication::platformName()), form.Panel_images->width(),
                form.Panel_images->height(), viewport.width(), viewport.height(), qPrintable(files[0]));

    // The reference lies over the image area while it runs, and is away
    // while the viewer runs, so that each draws on a window nothing covers.
    bench::DcmtkViewer reference(form.Panel_images->size(), cells);
    for (size_t k = 0; k < 4; ++k)
        if (!reference.load(k, files[int(k)])) {
            std::fprintf(stderr, "DCMTK cannot read %s\n", qPrintable(files[int(k)]));
            return 1;
        }
    reference.move(form.Panel_images->mapToGlobal(QPoint(0, 0)));

    bench::PaintCounter painted;
    for (int n = 0; n < 4; ++n)
        form.viewport_image(n)->installEventFilter(&painted);
    std::vector<double> viewer, dcmtk;
    int step = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < runs / kRounds; ++i, ++step) {
            form.locked_ww = step_width(step);
            form.locked_wl = step_level(step);
            QElapsedTimer t;
            t.start();
            form.Apply_Viewport_Operation(zv::op::kWindowLevel);  // repaints the four at once
            QCoreApplication::processEvents();
            bench::wait_for_x_server(form);
            viewer.push_back(ms_since(t));
            if (form.image_forms.ww[3] != form.locked_ww)
                return 1;
        }
        reference.show();
        reference.raise();
        bench::wait_until_exposed(reference);
        for (int i = 0; i < runs / kRounds; ++i) {
            QElapsedTimer t;
            t.start();
            if (!reference.render_all(step_level(i), step_width(i)))
                return 1;
            reference.put_on_screen();
            dcmtk.push_back(ms_since(t));
        }
        reference.hide();
        bench::wait_until_exposed(form);
    }
    const long long window_paints = painted.paints;

    std::vector<double> layout;
    for (int i = 0; i < runs / kRounds; ++i) {
        form.View_One_Image_ActExecute(nullptr);
        QCoreApplication::processEvents();
        bench::wait_for_x_server(form);
        QElapsedTimer t;
        t.start();
        form.View_Four_Images_ActExecute(nullptr);
        QCoreApplication::processEvents();
        bench::wait_for_x_server(form);
        layout.push_back(ms_since(t));
        if (form.image_forms.images_count != 4)
            return 1;
    }

    print_times("window/level through the dispatcher over four smoothed viewports, on the X server", viewer);
    std::printf("  (%lld viewport paints over %zu steps)\n", window_paints, viewer.size());
    print_times("DCMTK reference: the same four files at the same window (DicomImage setWindow + getOutputData(8)), "
                "smoothed into the same cells by Qt, on the X server",
                dcmtk);
    std::printf("ratio of medians, viewer / reference: %.2f (%d alternating rounds)\n",
                bench::median(viewer) / bench::median(dcmtk), kRounds);
    print_times("layout switch from one to four viewports, refitted, on the X server", layout);
    form.close();
    return 0;
}
