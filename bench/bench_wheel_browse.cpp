// Stepping through a series of 512 x 512 CT slices made from a real CT file
// (1,000 unless told; see real_ct_slices.h), imported from a folder as the
// viewer imports one, in the default window (the main window maximised by
// its show handler) under a real X server; every step is timed until the
// X server has its picture:
//  1. one viewport, image step by image step, each step loaded and painted,
//     reading ahead; the same by wheel turns; then without reading ahead;
//  2. four viewports on the series, page step by page step (four images a step);
//  3. against DCMTK, in the same run: DicomImage loading each of the same
//     files and rendering it (setWindow + getOutputData(8)); and the same
//     with Qt smoothing the picture into a cell of the viewport's size and a
//     plain window putting it on the X server, the work of a step;
//  4. a burst of 1,000 wheel events posted at once: the time from the last
//     event's delivery until the viewport shows the image the turns lead to
//     and the X server has it;
//  5. resident memory after 1,000 and after 5,000 steps back and forth.
//
//   DISPLAY=:N build-bench/bench/bench_wheel_browse [slices]   (see bench/run_user_path.sh)
//
// ZV_BENCH_LONG=1 prints the resident memory every 5,000 steps up to 35,000.
#include "app/global.h"
#include "bench/bench_support.h"
#include "bench/real_ct_slices.h"
#include "bench/user_screen.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "tests/dicom_read_counter.h"
#include "viewer/read_ahead.h"
#include "widgets/image_control.h"

#include <dcmtk/dcmimgle/dcmimage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QWheelEvent>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double resident_mib()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1048576.0 : -1.0;
}

// Counts the paints of the viewports, and the wheel turns they took with the
// time of the last one.
class ViewportCounter : public bench::PaintCounter {
public:
    int wheels = 0;
    qint64 last_wheel_ns = 0;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Wheel) {
            ++wheels;
            last_wheel_ns = clock.nsecsElapsed();
        }
        return bench::PaintCounter::eventFilter(o, e);
    }
};

// Viewport v on image i of the series, loaded.
void place(TForm1& f, int v, int i)
{
    const _Image_Record* image = zv::catalogue_image(patient_records, f.current_patient, f.current_study, 0, i);
    f.load_catalogue_file(f.viewport_image(v), f.viewport_cine(v), image->file_name);
    f.image_forms.series_index[size_t(v)] = 0;
    f.image_forms.image_index[size_t(v)] = i;
}

struct Run {
    double total_ms = 0;
    double median_ms = 0;  // a step
    double median_load_ms = 0;   // of which the loads
    double median_paint_ms = 0;  // and the paints
    int images = 0;
    long long paints = 0;  // paint events of the viewports, whole or part
};

// Steps `steps` times with `step`, each step followed by its paint and
// timed until the X server has the window's picture.
template <class Step>
Run step_through(QWidget& window, int steps, int images_a_step, ViewportCounter& counter, Step step)
{
    std::vector<double> times, loads, paints_ms;
    times.reserve(size_t(steps));
    const long long paints_before = counter.paints;
    QElapsedTimer all;
    all.start();
    for (int k = 0; k < steps; ++k) {
        QElapsedTimer t;
        t.start();
        const long long paints = counter.paints;
        step();
        const qint64 loaded = t.nsecsElapsed();
        QCoreApplication::processEvents();  // the repaint the load asked for
        if (counter.paints == paints) {
            std::fprintf(stderr, "step %d was not painted\n", k);
            std::exit(1);
        }
        bench::wait_for_x_server(window);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        loads.push_back(double(loaded) / 1e6);
        paints_ms.push_back(double(t.nsecsElapsed() - loaded) / 1e6);
    }
    Run r;
    r.total_ms = double(all.nsecsElapsed()) / 1e6;
    r.median_ms = bench::median(times);
    r.median_load_ms = bench::median(loads);
    r.median_paint_ms = bench::median(paints_ms);
    r.images = steps * images_a_step;
    r.paints = counter.paints - paints_before;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::require_x_server("bench_wheel_browse"))
        return 2;
    const int slices = argc > 1 ? std::max(50, atoi(argv[1])) : 1000;
    bench::Home home;
    const QString folder = home.path() + "/series";
    if (bench::write_ct_slices(folder, slices).size() != slices)
        return 1;

    TForm1 form;
    if (!bench::show_default_window(form))
        return 1;
    ViewportCounter counter;
    counter.clock.start();
    for (int v = 0; v < 4; ++v)
        form.viewport_image(v)->installEventFilter(&counter);
    form.Load_Folder(folder);
    const _Series_Record* series = zv::catalogue_series(patient_records, form.current_patient, form.current_study, 0);
    if (!series || series->images.size() != slices) {
        std::fprintf(stderr, "the import did not catalogue the %d slices as one series\n", slices);
        return 1;
    }
    form.browse_step = 1;
    // The files as the catalogue names them, in the series' order.
    QStringList files;
    for (const _Image_Record& image : series->images)
        files << image.file_name;
    std::printf("%d slices of 512 x 512 16-bit CT made from %s; default window %dx%d on %s, viewport %dx%d; "
                "read-ahead budget %.0f MiB (%.0f MiB a viewport)\n",
                slices, qPrintable(bench::real_ct_file()), form.width(), form.height(),
                qPrintable(QGuiApplication::platformName()), form.Image1->width(), form.Image1->height(),
                form.read_ahead().slot_budget() * 4 / 1048576.0, form.read_ahead().slot_budget() / 1048576.0);

    // 3. DCMTK: load and render each file, the same files; a first pass
    // untimed, so that both sides read from the page cache.
    std::vector<double> dcmtk;
    for (const QString& path : files) {
        DicomImage image(QFile::encodeName(path).constData());
        image.setWindow(40, 400);
        if (!image.getOutputData(8))
            return 1;
    }
    QElapsedTimer all;
    all.start();
    for (const QString& path : files) {
        QElapsedTimer t;
        t.start();
        DicomImage image(QFile::encodeName(path).constData());
        image.setWindow(40, 400);
        if (!image.getOutputData(8))
            return 1;
        dcmtk.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double dcmtk_total = double(all.nsecsElapsed()) / 1e6;
    const double dcmtk_median = bench::median(dcmtk);
    std::printf("DCMTK DicomImage load + setWindow + getOutputData(8): median %.3f ms a file, %.0f files/s\n",
                dcmtk_median, slices / (dcmtk_total / 1000.0));

    // The same work to the screen: DCMTK's picture smoothed by Qt into a
    // cell of the viewport's size and put on the X server by a plain window
    // lying over the viewport, file by file.
    form.View_One_Image_Act->Execute();
    QCoreApplication::processEvents();
    bench::DcmtkViewer reference(form.Image1->size(), {QRect(QPoint(0, 0), form.Image1->size())});
    reference.move(form.Image1->mapToGlobal(QPoint(0, 0)));
    reference.show();
    reference.raise();
    bench::wait_until_exposed(reference);
    std::vector<double> to_screen;
    QElapsedTimer all_to_screen;
    all_to_screen.start();
    for (const QString& path : files) {
        QElapsedTimer t;
        t.start();
        if (!reference.load(0, path) || !reference.render(0, 40, 400))
            return 1;
        reference.put_on_screen();
        to_screen.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double to_screen_total = double(all_to_screen.nsecsElapsed()) / 1e6;
    const double to_screen_median = bench::median(to_screen);
    reference.hide();
    bench::wait_until_exposed(form);
    std::printf("DCMTK to the screen: the same, smoothed by Qt into %dx%d and put on the X server: median %.3f ms "
                "a file, %.0f files/s\n",
                form.Image1->width(), form.Image1->height(), to_screen_median, slices / (to_screen_total / 1000.0));

    const auto report = [&](const char* what, const Run& r) {
        const int per_step = r.images / std::max(1, slices - 1);
        const double per_image = r.total_ms / r.images;
        std::printf("%s\n  median %.3f ms a step (load %.3f, paint %.3f), %.3f ms an image on average, %.0f images/s, "
                    "%.2f paints of a viewport an image;\n"
                    "  an image: %.2f x DCMTK's median a file, %.2f x DCMTK's mean a file; "
                    "%.2f x DCMTK's median to the screen, %.2f x its mean\n",
                    what, r.median_ms, r.median_load_ms, r.median_paint_ms, per_image,
                    r.images / (r.total_ms / 1000.0), double(r.paints) / r.images, r.median_ms / per_step / dcmtk_median,
                    per_image / (dcmtk_total / slices), r.median_ms / per_step / to_screen_median,
                    per_image / (to_screen_total / slices));
    };

    // 1. One viewport, reading ahead.
    form.View_One_Image_Act->Execute();
    place(form, 0, 0);
    QCoreApplication::processEvents();
    const Run one = step_through(form, slices - 1, 1, counter, [&] { form.Next_Image_Act->Execute(); });
    if (form.image_forms.image_index[0] != slices - 1)
        return 1;
    report("one viewport, reading ahead:", one);
    // Of a step, what the viewport's repaint alone costs: the same image
    // painted again (the picture as scaled for the step's paint copied, the
    // overlays drawn), as the viewer repaints for its overlays.
    std::vector<double> repaints;
    for (int k = 0; k < 200; ++k) {
        QElapsedTimer t;
        t.start();
        form.Image1->RepaintAll();
        bench::wait_for_x_server(form);
        repaints.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("  of which a repaint of the viewport (%d x %d) alone, on the X server: median %.3f ms\n", form.Image1->width(),
                form.Image1->height(), bench::median(repaints));

    // The same by the wheel, one turn at a time, each caught up and painted.
    place(form, 0, 0);
    QCoreApplication::processEvents();
    const QPointF turn_at(20, 20);
    const Run wheel = step_through(form, slices - 1, 1, counter, [&] {
        const int before = form.image_forms.image_index[0];
        QWheelEvent turn(turn_at, form.Image1->mapToGlobal(turn_at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.Image1, &turn);
        while (form.wheel_catch_up.behind(0) || form.image_forms.file_name[0] != files[before + 1])
            QCoreApplication::processEvents();
    });
    report("one viewport, a wheel turn a step, reading ahead:", wheel);

    // The same without reading ahead: every step reads its file.
    form.read_ahead().set_enabled(false);
    place(form, 0, 0);
    const Run cold = step_through(form, slices - 1, 1, counter, [&] { form.Next_Image_Act->Execute(); });
    report("one viewport, no reading ahead:", cold);
    form.read_ahead().set_enabled(true);

    // 2. Four viewports, all on the series, page steps.
    form.View_Four_Images_Act->Execute();
    for (int v = 0; v < 4; ++v)
        place(form, v, 0);
    QCoreApplication::processEvents();
    const Run four = step_through(form, slices - 1, 4, counter, [&] { form.Next_Page_Act->Execute(); });
    for (int v = 0; v < 4; ++v)
        if (form.image_forms.image_index[size_t(v)] != slices - 1)
            return 1;
    report("four viewports, reading ahead (page steps):", four);

    // 4. A burst of 1,000 wheel events posted at once, in one viewport.
    form.View_One_Image_Act->Execute();
    place(form, 0, 0);
    QCoreApplication::processEvents();
    const int turns = 1000;
    const int target = std::min(turns, slices - 1);
    const QString target_file = files[target];
    const QPointF at(20, 20);
    counter.wheels = 0;
    const int64_t loads_before = form.wheel_catch_up.loads();
    const uint64_t reads_before = zv_test::dicom_reads();
    const qint64 posted_ns = counter.clock.nsecsElapsed();
    for (int k = 0; k < turns; ++k)
        QCoreApplication::postEvent(form.Image1, new QWheelEvent(at, form.Image1->mapToGlobal(at), QPoint(),
                                                                 QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                                 Qt::NoScrollPhase, false));
    // Settled: every event delivered, the image the turns lead to loaded and painted.
    while (true) {
        QCoreApplication::processEvents();
        if (counter.wheels == turns && !form.wheel_catch_up.behind(0) && form.image_forms.file_name[0] == target_file) {
            form.Image1->repaint();  // painted now if the load's repaint has not come yet
            bench::wait_for_x_server(form);
            break;
        }
        if (counter.clock.nsecsElapsed() - posted_ns > 20'000'000'000LL) {
            std::fprintf(stderr, "the burst did not settle\n");
            return 1;
        }
    }
    const qint64 settled_ns = counter.clock.nsecsElapsed();
    std::printf("burst of %d wheel events posted at once: delivered in %.1f ms; settled on image %d, on the X "
                "server, %.2f ms after the last one (%lld load(s), %llu file read(s) by the viewport or the workers)\n",
                turns, (counter.last_wheel_ns - posted_ns) / 1e6, form.image_forms.image_index[0],
                (settled_ns - counter.last_wheel_ns) / 1e6,
                static_cast<long long>(form.wheel_catch_up.loads() - loads_before),
                static_cast<unsigned long long>(zv_test::dicom_reads() - reads_before));

    // 5. Resident memory: steps back and forth through the series.
    place(form, 0, 0);
    int direction = 1;
    const auto step_once = [&] {
        const int i = form.image_forms.image_index[0];
        if ((direction > 0 && i >= slices - 1) || (direction < 0 && i <= 0))
            direction = -direction;
        if (direction > 0)
            form.Next_Image_Act->Execute();
        else
            form.Previous_Image_Act->Execute();
        QCoreApplication::processEvents();
    };
    for (int k = 0; k < 1000; ++k)
        step_once();
    form.read_ahead().wait_idle();
    const double after_1000 = resident_mib();
    for (int k = 0; k < 4000; ++k)
        step_once();
    form.read_ahead().wait_idle();
    const double after_5000 = resident_mib();
    std::printf("resident memory: %.1f MiB after 1,000 steps, %.1f MiB after 5,000 (%+.1f MiB); "
                "read-ahead holds %.1f MiB\n",
                after_1000, after_5000, after_5000 - after_1000, form.read_ahead().held_bytes() / 1048576.0);
    if (qEnvironmentVariableIsSet("ZV_BENCH_LONG")) {
        for (int round = 1; round <= 6; ++round) {
            for (int k = 0; k < 5000; ++k)
                step_once();
            form.read_ahead().wait_idle();
            std::printf("  after %d steps: %.1f MiB\n", 5000 + round * 5000, resident_mib());
        }
    }
    form.close();
    return 0;
}
