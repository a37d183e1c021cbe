// What starting the viewer on a file loads: the file is shown without
// FFmpeg and the libraries it pulls in, which the first clip or AVI file
// loads, and which then work as before; nor are Qt's image-format plugins
// loaded, which the tool bars' extension pictures would otherwise load.
// The font configuration is read on a worker thread of its own. DCMTK's
// network library waits for the first film print, in the print plugin.
#include "app/main_block.h"
#include "app/tool_bar_style.h"
#include "app/tform1.h"
#include "imaging/bitmap.h"
#include "media/clip_module.h"
#include "media/ffmpeg_frame_source.h"
#include "output/avi_writer.h"
#include "imaging/bitmap.h"
#include "media/clip_module.h"
#include "media/ffmpeg_frame_source.h"
#include "output/print_module.h"
#include "system/font_config_warm_up.h"
#include "system/plugin_library.h"
#include "widgets/image_control.h"
#include "tests/test_support.h"
#include "widgets/image_control.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {

// The libraries this process has loaded whose path matches `pattern`, from
// the system's map of it.
QStringList libraries_loaded(const QRegularExpression& pattern)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QSet<QString> found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (pattern.match(text).hasMatch())
            found.insert(text.section(QLatin1Char('/'), -1));
    }
    QStringList names(found.begin(), found.end());
    names.sort();
    return names;
}

// FFmpeg's libraries that this process has loaded.
QStringList ffmpeg_libraries_loaded()
{
    static const QRegularExpression ffmpeg(QStringLiteral("/(libav(codec|format|util)|libswscale)\\.so[^/]*$"));
    return libraries_loaded(ffmpeg);
}

// Qt's image-format plugins that this process has loaded.
QStringList image_format_plugins_loaded()
{
    static const QRegularExpression plugins(QStringLiteral("/imageformats/[^/]+\\.so$"));
    return libraries_loaded(plugins);
}

// A 24-bit picture whose pixels tell its frame.
zv::Bitmap numbered_picture(int frame)
{
    zv::Bitmap b;
    b.format = zv::Bitmap::Format::Rgb24;
    b.width = 16;
    b.height = 8;
    b.data.resize(size_t(b.width) * size_t(b.height) * 3);
    for (size_t i = 0; i < b.data.size(); ++i)
        b.data[i] = uint8_t(40 * frame + (i % 3) * 60);
    return b;
}

}  // namespace

class TstStartupLibraries : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing in this process has measured text yet. The font
    // configuration is read on the worker, and Qt's fonts come from it.
    void font_configuration_is_read_on_a_worker()
    {
        QVERIFY(!zv::font_config_warmed_up());
        zv::warm_up_font_config();
        QVERIFY(QTest::qWaitFor([] { return zv::font_config_warmed_up(); }, 10000));
        zv::warm_up_font_config();  // once a run
        QVERIFY(!QFontDatabase::families().isEmpty());
        QVERIFY(QFontMetrics(QApplication::font()).height() > 0);
    }

    // Nothing in this process has opened a clip yet.
    void start_on_a_file_shows_it_without_ffmpeg()
    {
        const QString dir = zv_test::pydicom_test_files();
        if (dir.isEmpty())
            QSKIP("pydicom's test files are not installed");
        zv_test::IsolatedEnv env;
        MainBlockHooks hooks;
        hooks.screen_size = [] { return QSize(1280, 1024); };
        bool shown = false;
        QStringList loaded_when_shown;
        QStringList plugins_when_shown;
        hooks.run_loop = [&] {
            shown = QTest::qWaitFor([] { return Form1 && Form1->Image1 && Form1->Image1->Bitmap(); }, 20000);
            loaded_when_shown = ffmpeg_libraries_loaded();
            plugins_when_shown = image_format_plugins_loaded();
            Form1->close();
            return 0;
        };
        QCOMPARE(run_main_block({QStringLiteral("zentavue"), dir + QStringLiteral("/CT_small.dcm")}, hooks), 0);
        QVERIFY(shown);
        QVERIFY2(loaded_when_shown.isEmpty(), qPrintable(loaded_when_shown.join(QStringLiteral(", "))));
        // Nor are Qt's image-format plugins loaded: a DICOM file needs none.
        QVERIFY2(plugins_when_shown.isEmpty(), qPrintable(plugins_when_shown.join(QStringLiteral(", "))));
    }

    // The tool bars' extension button shows the platform style's own
    // pictures, in either direction and orientation, at every size.
    void tool_bar_extension_shows_the_style_s_own_pictures()
    {
        // The style in force is the program's own by now: its base names the platform's.
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        const QString name = proxy ? proxy->baseStyle()->name() : QApplication::style()->name();
        QStyle* platform = QStyleFactory::create(name);
        QVERIFY(platform);
        zv::ToolBarStyle style(QStyleFactory::create(name));
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
            for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                QStyleOption option;
                option.direction = direction;
                const QIcon own = platform->standardIcon(which, &option);
                const QIcon shown = style.standardIcon(which, &option);
                QVERIFY(!own.availableSizes().isEmpty());
                QCOMPARE(shown.availableSizes(), own.availableSizes());
                for (const QSize& size : own.availableSizes())
                    QCOMPARE(shown.pixmap(size).toImage(), own.pixmap(size).toImage());
            }
        delete platform;
        // Any other picture is the platform style's.
        QStyle* again = QStyleFactory::create(name);
        QCOMPARE(style.standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage(),
                 again->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
        delete again;
    }

    // The first AVI file written loads FFmpeg, and the clip plays back with
    // the frames written.
    void first_avi_file_loads_ffmpeg_and_plays()
    {
        zv_test::IsolatedEnv env;
        const QString file = env.tmp() + QStringLiteral("/three.avi");
        zv::AviWriter writer;
        writer.FileName = file;
        writer.Width = 16;
        writer.Height = 8;
        writer.FrameTime = 100;
        writer.Framecount = 3;
        writer.open();
        for (int k = 0; k < 3; ++k)
            writer.add_frame(k, numbered_picture(k));
        writer.close_stream();
        writer.write();
        QVERIFY(!ffmpeg_libraries_loaded().isEmpty());

        QString error;
        auto clip = zv::ClipFrameSource::open(file, &error);
        QVERIFY2(clip, qPrintable(error));
        QCOMPARE(clip->frame_count(), 3);
        QCOMPARE(clip->frame_rate(), 10.0);
        for (int k = 0; k < 3; ++k) {
            const zv::BitmapPtr frame = clip->frame(k);
            QVERIFY(frame);
            QCOMPARE(frame->format, zv::Bitmap::Format::Rgb24);
            QCOMPARE(frame->data, numbered_picture(k).data);
        }
    }

    // The program does not link DCMTK's network library, nor what that pulls
    // in (TCP wrappers, RPC, Kerberos): the first film print loads it with
    // the print plugin.
    void program_leaves_the_network_library_to_the_print_plugin()
    {
        const QString exe = qEnvironmentVariable("ZV_BINARY_DIR") + QStringLiteral("/zentavue");
        if (!QFileInfo::exists(exe))
            QSKIP("the program is not built (run through ctest after a full build)");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {exe});
        if (!ldd.waitForFinished(20000) || ldd.exitCode() != 0)
            QSKIP("ldd does not run here");
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY(libraries.contains(QStringLiteral("libdcmdata")));
        for (const char* name : {"libdcmnet", "libwrap", "libtirpc", "libkrb5"})
            QVERIFY2(!libraries.contains(QLatin1String(name)), name);
    }

    // The first film print loads the print plugin; without it the print is
    // refused with a reason that names the plugin and why each place failed.
    void print_plugin_loads_and_a_missing_one_is_named()
    {
        zv_test::IsolatedEnv env;
        const QString missing = env.root() + QStringLiteral("/libzv_print.so");
        QString why;
        QVERIFY(!zv::load_print_module({missing}, &why));
        QVERIFY2(why.contains(QStringLiteral("print plugin libzv_print.so")), qPrintable(why));
        QVERIFY2(why.contains(missing + QStringLiteral(": no such file")), qPrintable(why));
        // The clip plugin is no print plugin.
        why.clear();
        const QStringList clips = zv::plugin_candidates(QString::fromLatin1(zv::kClipModuleFileName));
        QVERIFY(!zv::load_print_module(clips, &why));
        QVERIFY2(why.contains(QStringLiteral("zv_print_module")), qPrintable(why));
        const zv::PrintModule* module = zv::print_module(&why);
        QVERIFY2(module, qPrintable(why));
        QVERIFY(module->run_session);
    }

    // Without the plugin a clip or an AVI file is refused with a reason that
    // names the plugin and why each place it was looked for failed.
    void missing_or_wrong_plugin_is_named_in_the_refusal()
    {
        zv_test::IsolatedEnv env;
        const QString missing = env.root() + QStringLiteral("/libzv_clips.so");
        QString why;
        QVERIFY(!zv::load_clip_module({missing}, &why));
        QVERIFY2(why.contains(QStringLiteral("FFmpeg plugin libzv_clips.so")), qPrintable(why));
        QVERIFY2(why.contains(missing + QStringLiteral(": no such file")), qPrintable(why));

        // A library that is no clip plugin: Qt's own, loaded already.
        QString qt_core;
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        for (const QByteArray& line : maps.readAll().split('\n'))
            if (line.contains("libQt6Core.so"))
                qt_core = QString::fromLocal8Bit(line.mid(line.indexOf('/'))).trimmed();
        QVERIFY(!qt_core.isEmpty());
        why.clear();
        QVERIFY(!zv::load_clip_module({missing, qt_core}, &why));
        QVERIFY2(why.contains(QStringLiteral("zv_clip_module")), qPrintable(why));
        QVERIFY2(why.contains(missing), qPrintable(why));

        // The plugin the build made loads.
        QVERIFY2(zv::clip_module(&why), qPrintable(why));
    }
};

QTEST_MAIN(TstStartupLibraries)
#include "tst_startup_libraries.moc"
