// Start-up time: from process start to the first paint of a file given on the
// command line, as a user starting the viewer on a file sees it. The program
// starts itself again in "child" mode, which runs the viewer as its main
// function does, on the file, and reports when a viewport first paints a
// picture; the parent measures the wall time of each run. Under a real X
// server (DISPLAY set, e.g. Xvfb) the child uses it; without one, the
// offscreen platform.
//
//   build/bench/bench_startup [runs] [file]   (default file: pydicom's CT_small.dcm)
#include "app/main_block.h"
#include "app/tform1.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first paint of a viewport that holds the file's picture.
        auto* image = qobject_cast<zv::ImageControl*>(watched);
        if (!done_ && event->type() == QEvent::Paint && image && Form1 && image->window() == Form1 &&
            image->Bitmap()) {
            done_ = true;
            std::puts("painted");
            std::fflush(stdout);
            QMetaObject::invokeMethod(Form1, "close", Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool done_ = false;
};

int child(int argc, char** argv)
{
    // The program as its main function runs it, on the file; the watcher goes
    // in when the message loop starts.
    std::vector<char*> program{argv[0]};
    if (argc > 2)
        program.push_back(argv[2]);
    program.push_back(nullptr);
    int program_argc = int(program.size()) - 1;
    FirstPaint watcher;
    MainBlockHooks hooks;
    hooks.run_loop = [&] {
        qApp->installEventFilter(&watcher);
        return QApplication::exec();
    };
    return run_program(program_argc, program.data(), hooks);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 9;
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm");
    const bool real_display = qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    std::printf("platform: %s; file: %s\n", real_display ? "X server" : "offscreen", qPrintable(file));
    QTemporaryDir work;
    const QString config = work.path() + "/screen.json";
    {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBpi":96,"dpr":1}]})");
    }
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!real_display)
            env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("TMPDIR", home.path());
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {"--child", file});
        bool painted = false;
        while (p.waitForReadyRead(10000)) {
            if (p.readAll().contains("painted")) {
                painted = true;
                break;
            }
        }
        const double elapsed = t.nsecsElapsed() / 1e6;
        p.waitForFinished(10000);
        if (!painted) {
            std::fprintf(stderr, "run %d: no first paint (%s)\n", i, p.readAllStandardError().constData());
            return 1;
        }
        ms.push_back(elapsed);
        // The first run of a fresh home also writes the settings and the database file.
        std::printf("run %d: %.1f ms\n", i, elapsed);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to the file's first paint: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs\n",
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
    return 0;
}
