// Start-up time as a user starting the viewer on a file waits for it: from
// process start until the X server has the file's picture. The program
// starts itself again in "child" mode, which runs the viewer as its main
// function does, on the file. When a viewport paints the file's picture,
// the child asks the X server for one of the window's pixels - the server
// answers only once it has done the drawing sent before it - and notes the
// time since the parent started it; then it checks, through the X server,
// that the screen holds what the viewport shows (and waits for a later
// paint when it does not yet).
// The reference, started the same way in alternating runs: a plain DCMTK
// and Qt program on the same file - DicomImage at the file's window (or
// over its range), smoothed by Qt into a cell of the viewport's size and
// place in a window of the viewer's size - timed the same way.
//
//   DISPLAY=:N build-bench/bench/bench_startup [runs] [file]   (default file: pydicom's CT_small.dcm;
//   see bench/run_user_path.sh)
#include "app/main_block.h"
#include "app/tform1.h"
#include "bench/user_screen.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char* const kViewerChild = "--child";
const char* const kReferenceChild = "--reference-child";

long long monotonic_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the first paint of the picture a child shows, then for the X
// server to have it; reports the time since the parent started the child and
// where the picture lies in its window, and closes the window.
class FirstPicture : public QObject {
public:
    // picture: the widget that shows the file's picture once `event` came to
    // `watched`, or none.
    FirstPicture(long long started_ns, std::function<QWidget*(QObject*)> picture)
        : started_ns_(started_ns), picture_(std::move(picture))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done_ || checking_ || event->type() != QEvent::Paint)
            return false;
        if (QWidget* w = picture_(watched); w && !check_due_) {
            shown_ = w;
            check_due_ = true;
            // After the paint: Qt flushes the window's picture once every
            // widget due has painted.
            QTimer::singleShot(0, this, [this] { check(); });
        }
        return false;
    }

private:
    void check()
    {
        check_due_ = false;
        if (done_)
            return;
        ++looks_;
        QWidget& window = *shown_->window();
        bench::wait_for_x_server(window);
        const double ms = double(monotonic_ns() - started_ns_) / 1e6;
        // What the X server has against what the widget shows now.
        const QRect area(shown_->mapTo(&window, QPoint(0, 0)), shown_->size());
        const QImage on_screen = window.screen()
                                     ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
        checking_ = true;
        const QImage shown = shown_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        checking_ = false;
        if (on_screen != shown) {
            // Not all of it yet: look again after the next paint, or shortly.
            if (looks_ < 200) {
                QTimer::singleShot(20, this, [this] {
                    if (!check_due_)
                        check();
                });
                return;
            }
            std::fprintf(stderr, "the X server never held what the window shows\n");
            QCoreApplication::exit(3);
            return;
        }
        done_ = true;
        std::printf("on screen %.3f ms; picture at %d %d %d %d in a window of %dx%d; looked %d time(s)\n", ms,
                    area.x(), area.y(), area.width(), area.height(), window.width(), window.height(), looks_);
        std::fflush(stdout);
        QMetaObject::invokeMethod(&window, "close", Qt::QueuedConnection);
    }

    long long started_ns_;
    std::function<QWidget*(QObject*)> picture_;
    QWidget* shown_ = nullptr;
    bool check_due_ = false;
    bool done_ = false;
    bool checking_ = false;
    int looks_ = 0;
};

// The viewer as its main function runs it, on the file.
int viewer_child(long long started_ns, const char* program_name, const char* file)
{
    std::vector<char*> program{const_cast<char*>(program_name), const_cast<char*>(file), nullptr};
    int program_argc = 2;
    FirstPicture watcher(started_ns, [](QObject* watched) -> QWidget* {
        auto* image = qobject_cast<zv::ImageControl*>(watched);
        return image && Form1 && image->window() == Form1 && image->Bitmap() ? image : nullptr;
    });
    MainBlockHooks hooks;
    hooks.run_loop = [&] {
        qApp->installEventFilter(&watcher);
        return QApplication::exec();
    };
    return run_program(program_argc, program.data(), hooks);
}

// The plain DCMTK and Qt program: the file's picture in a cell of the place
// and size the viewer gave it, in a maximised window.
int reference_child(long long started_ns, int argc, char** argv, const char* file, QRect cell)
{
    QApplication app(argc, argv);
    const QRect screen = app.primaryScreen()->availableGeometry();
    bench::DcmtkViewer viewer(screen.size(), {cell});
    if (!viewer.load(0, QString::fromLocal8Bit(file)) || !viewer.render_own_window(0)) {
        std::fprintf(stderr, "DCMTK cannot show %s\n", file);
        return 1;
    }
    FirstPicture watcher(started_ns, [&viewer](QObject* watched) -> QWidget* {
        return watched == &viewer ? &viewer : nullptr;
    });
    app.installEventFilter(&watcher);
    viewer.setGeometry(screen);
    viewer.setWindowState(Qt::WindowMaximized);
    viewer.show();
    return QApplication::exec();
}

struct Started {
    double ms = -1;
    QRect picture;
    int looks = 0;  // how often the child compared the screen with its picture
};

// One start of a child; ms stays negative when it showed nothing.
Started start_child(const QStringList& args, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("TMPDIR", home);
    QProcess p;
    p.setProcessEnvironment(env);
    QStringList all = args;
    all.insert(1, QString::number(monotonic_ns()));
    p.start(QCoreApplication::applicationFilePath(), all);
    Started s;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    int x = 0, y = 0, w = 0, h = 0, looks = 0, ww = 0, wh = 0;
    double ms = 0;
    if (const int at = out.indexOf("on screen "); at >= 0 &&
        std::sscanf(out.constData() + at, "on screen %lf ms; picture at %d %d %d %d in a window of %dx%d; looked %d",
                    &ms, &x, &y, &w, &h, &ww, &wh, &looks) == 8) {
        s.ms = ms;
        s.picture = QRect(x, y, w, h);
        s.looks = looks;
    } else {
        std::fprintf(stderr, "%s: nothing on the screen (%s)\n", qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
    }
    return s;
}

void print_times(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && QByteArray(argv[1]) == kViewerChild)
        return viewer_child(QByteArray(argv[2]).toLongLong(), argv[0], argv[3]);
    if (argc > 4 && QByteArray(argv[1]) == kReferenceChild) {
        const QList<QByteArray> c = QByteArray(argv[4]).split(',');
        return reference_child(QByteArray(argv[2]).toLongLong(), argc, argv, argv[3],
                               QRect(c.value(0).toInt(), c.value(1).toInt(), c.value(2).toInt(), c.value(3).toInt()));
    }

    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_startup times the start until the X server has the picture: run it under one "
                             "(DISPLAY set, QT_QPA_PLATFORM unset), e.g. with bench/run_user_path.sh\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 9;
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm");
    std::printf("X server %s; file: %s\n", qgetenv("DISPLAY").constData(), qPrintable(file));
    std::vector<double> viewer, reference;
    for (int i = 0; i < runs; ++i) {
        // A fresh home each run: the first run of a home also writes the
        // settings and the database file, as a user's first start does.
        QTemporaryDir viewer_home, reference_home;
        const Started v = start_child({kViewerChild, file}, viewer_home.path());
        if (v.ms < 0)
            return 1;
        const QRect& c = v.picture;
        const Started r = start_child(
            {kReferenceChild, file, QStringLiteral("%1,%2,%3,%4").arg(c.x()).arg(c.y()).arg(c.width()).arg(c.height())},
            reference_home.path());
        if (r.ms < 0)
            return 1;
        viewer.push_back(v.ms);
        reference.push_back(r.ms);
        std::printf("run %d: viewer %.1f ms (viewport %dx%d, %d look(s)), DCMTK and Qt reference %.1f ms (%d look(s))\n",
                    i, v.ms, c.width(), c.height(), v.looks, r.ms, r.looks);
    }
    print_times("start-up until the X server has the file's picture", viewer);
    print_times("reference (DCMTK DicomImage + Qt, a window of the same size, the picture smoothed into the viewport's "
                "cell), the same way",
                reference);
    std::sort(viewer.begin(), viewer.end());
    std::sort(reference.begin(), reference.end());
    std::printf("ratio of medians, viewer / reference: %.2f\n",
                viewer[viewer.size() / 2] / reference[reference.size() / 2]);
    return 0;
}
