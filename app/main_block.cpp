#include "app/main_block.h"

#include "app/command_line.h"
#include "app/reference_measurement_form.h"
#include "app/task_form.h"
#include "app/tool_bar_style.h"
#include "app/tform1.h"
#include "app/vtools_message.h"
#include "dicom/dicom_dataset.h"
#include "dicom/dicom_dictionary_warm_up.h"
#include "system/font_config_warm_up.h"
#include "system/paths.h"
#include "system/termination_signals.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QLockFile>
#include <QScreen>
#include <exception>
#include <memory>

const char* const kDisplayMessage =
    "The Display Settings must be 1024x768 or more for Zentavue DICOM Viewer to work, "
    "please change your display settings";

bool Change_Display_Resolution(uint16_t /*width*/, uint16_t /*height*/)
{
    return false;
}

bool screen_too_small(QSize screen)
{
    return screen.width() < kMinimumScreenWidth || screen.height() < kMinimumScreenHeight;
}

void run_guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        zv::DialogSeam::message_box(parent, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QString::fromLocal8Bit(e.what()));
    }
}

namespace {

// A kill, a logout or Ctrl+C closes the main window as its close box does,
// so the settings are written and the temporary files go. A modal dialog
// open at that moment is closed first, as its own close box would close it
// (one that refuses stays; the end of the message loop ends it too).
void close_on_termination(TForm1& form)
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == &form || !modal->close())
            break;
    }
    form.close();
}

}  // namespace

int run_main_block(const QStringList& arguments, const MainBlockHooks& hooks)
{
    // 1. One instance at a time; a second start ends at once, silently. The lock
    //    lives in a folder the user owns and is held until the process ends.
    static std::unique_ptr<QLockFile> instance_lock;
    const QString lock_file = zv::instance_lock_file();
    if (!lock_file.isEmpty()) {
        auto lock = std::make_unique<QLockFile>(lock_file);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return 0;
        instance_lock = std::move(lock);
    }

    // DCMTK's dictionary is read meanwhile, for the file shown first.
    zv::warm_up_dicom_dictionary();

    // 2. Application title.
    QCoreApplication::setApplicationName(QStringLiteral("ZENTAVUE"));

    // 3. Screen check.
    QSize screen = hooks.screen_size ? hooks.screen_size() : QSize();
    if (!hooks.screen_size && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->size();
    bool failed = false;
    if (screen_too_small(screen) && !Change_Display_Resolution(kMinimumScreenWidth, kMinimumScreenHeight)) {
        zv::DialogSeam::message_box(nullptr, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QString::fromLatin1(kDisplayMessage));
        failed = true;
    }

    // 4. The main window; its creation runs in full whatever the screen check gave.
    //    Its tool bars are made under the program's style, which reads their
    //    extension pictures without loading every image-format plugin.
    zv::use_tool_bar_style();
    TForm1::set_command_line(join_command_line(arguments));
    TForm1::set_arguments(arguments);
    Form1 = new TForm1;
    TForm1* form = Form1;
    run_guarded(form, [form] { form->FormCreate(form); });

    // 5. The message dialog.
    vtools_message = new Tvtools_message;

    if (!failed) {
        // 6. Progress and reference-measurement dialogs, then the message loop.
        zentavue_task_form = new Tzentavue_task_form;
        reference_measurement_form = new Treference_measurement_form;
        const zv::TerminationSignals ending([form](int) { close_on_termination(*form); });
        form->show();  // the show handler maximises the window
        if (hooks.run_loop)
            hooks.run_loop();
        else
            QApplication::exec();
    }
    // 7./8. End: the forms go, the most recently created first.
    delete reference_measurement_form;
    reference_measurement_form = nullptr;
    delete zentavue_task_form;
    zentavue_task_form = nullptr;
    delete vtools_message;
    vtools_message = nullptr;
    delete form;
    // A fresh temporary folder of this run goes once the close has emptied it.
    zv::remove_fresh_temp_folders();
    instance_lock.reset();
    return 0;
}

int run_program(int argc, char** argv, const MainBlockHooks& hooks)
{
    // Read while Qt connects to the display.
    zv::warm_up_dicom_dictionary();
    zv::warm_up_font_config();
    QApplication app(argc, argv);
    zv::register_codecs();
    return run_main_block(QCoreApplication::arguments(), hooks);
}
