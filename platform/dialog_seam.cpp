/*
 * Routes every modal dialog and file or folder picker through optional process-wide hooks. A set
 * hook answers in place of the user; an empty one lets the real Qt dialog run. The hooks live in
 * file-static std::function objects that the static setters replace and clear_hooks empties.
 * Message boxes go through exec, so one modal hook answers both the viewer's own dialogs and its
 * message boxes.
 */
#include "platform/dialog_seam.h"

#include <QDialog>
#include <QFileDialog>

namespace zv {

namespace {
// Empty by default; an empty function makes each call fall through to the real Qt dialog.
DialogSeam::ModalHook g_modal_hook;
DialogSeam::PickerHook g_picker_hook;
}  // namespace

void DialogSeam::set_modal_hook(ModalHook hook) { g_modal_hook = std::move(hook); }
void DialogSeam::set_picker_hook(PickerHook hook) { g_picker_hook = std::move(hook); }
void DialogSeam::clear_hooks()
{
    g_modal_hook = nullptr;
    g_picker_hook = nullptr;
}

int DialogSeam::exec(QDialog& dialog)
{
    if (g_modal_hook) {
        // Copy first: a hook may replace itself while it runs.
        ModalHook hook = g_modal_hook;
        const int result = hook(dialog);
        // The hook's answer is stored in the dialog and the dialog is hidden, so code that reads
        // dialog.result() afterwards sees what a real modal loop would leave.
        dialog.setResult(result);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

QMessageBox::StandardButton DialogSeam::message_box(QWidget* parent, QMessageBox::Icon icon,
                                                    const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // The exec result is cast to a StandardButton, so a modal hook that answers a message box must
    // return a StandardButton value.
    return static_cast<QMessageBox::StandardButton>(exec(box));
}

QString DialogSeam::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    // A picker hook gets only the kind and the caption; dir and filter are not passed on, and
    // selected_filter is left as it was.
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("open"), caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogSeam::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, QString* selected_filter)
{
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("save"), caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter);
}

QString DialogSeam::existing_directory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("folder"), caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

}  // namespace zv
