/*
 * Routes modal dialogs, popup menus, file pickers, link opening and the save-picture prompt
 * through process-wide hooks. A set hook answers in place of Qt's own widget; otherwise the real
 * dialog runs. The hooks are file-scope std::function globals filled by the set_ methods and all
 * emptied by clear_hooks. The modal, menu, link and save calls copy their hook before calling it.
 * save_picture_name turns a '|'-separated filter string into Qt name filters and keeps a 1-based
 * filter index.
 */
#include "widgets/dialog_seam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

namespace zv {

namespace {
DialogSeam::ModalHook g_modal_hook;
DialogSeam::PickerHook g_picker_hook;
DialogSeam::MenuHook g_menu_hook;
DialogSeam::LinkHook g_link_hook;
DialogSeam::SavePictureHook g_save_picture_hook;
}  // namespace

void DialogSeam::set_modal_hook(ModalHook hook) { g_modal_hook = std::move(hook); }
void DialogSeam::set_picker_hook(PickerHook hook) { g_picker_hook = std::move(hook); }
void DialogSeam::set_menu_hook(MenuHook hook) { g_menu_hook = std::move(hook); }
void DialogSeam::clear_hooks()
{
    g_modal_hook = nullptr;
    g_picker_hook = nullptr;
    g_menu_hook = nullptr;
    g_link_hook = nullptr;
    g_save_picture_hook = nullptr;
}

int DialogSeam::exec(QDialog& dialog)
{
    if (g_modal_hook) {
        // Copy first: a hook may replace itself while it runs.
        ModalHook hook = g_modal_hook;
        const int result = hook(dialog);
        // Setting the result and hiding leave the dialog as a finished exec would, so a caller
        // reading dialog.result() sees the hook's answer.
        dialog.setResult(result);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

QAction* DialogSeam::popup_menu(QMenu& menu, const QPoint& global_pos)
{
    if (g_menu_hook) {
        MenuHook hook = g_menu_hook;
        QAction* chosen = hook(menu, global_pos);
        // A real menu exec triggers the chosen action itself; triggering here keeps that effect
        // when a hook picks the item.
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    return menu.exec(global_pos);  // triggers the item chosen
}

QMessageBox::StandardButton DialogSeam::message_box(QWidget* parent, QMessageBox::Icon icon,
                                                    const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // The result code is read as the standard button pressed, which is what QMessageBox::exec
    // returns.
    return static_cast<QMessageBox::StandardButton>(exec(box));
}

void show_error(QWidget* parent, const QString& text)
{
    DialogSeam::message_box(parent, QMessageBox::Critical, QStringLiteral("Error"), text);
}

QString DialogSeam::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    // The picker hook gets only the kind and the caption; dir and filter are not passed to it.
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("open"), caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogSeam::existing_directory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("folder"), caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void DialogSeam::set_link_hook(LinkHook hook) { g_link_hook = std::move(hook); }

bool DialogSeam::open_link(const QUrl& url)
{
    if (g_link_hook) {
        LinkHook hook = g_link_hook;
        return hook(url);
    }
    return QDesktopServices::openUrl(url);
}

void DialogSeam::set_save_picture_hook(SavePictureHook hook) { g_save_picture_hook = std::move(hook); }

QStringList DialogSeam::name_filters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Pairs are description then pattern, with ';' turned into a space.
    // "Bitmaps|*.bmp|All|*.*;*.x" gives "Bitmaps (*.bmp)" and "All (*.* *.x)". A description
    // without a pattern stays bare.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        out << (pattern.isEmpty() ? parts[i]
                                  : parts[i] + QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                                        QLatin1Char(')'));
    }
    return out;
}

QString DialogSeam::save_picture_name(QWidget* parent, const SavePictureRequest& request, int& filter_index)
{
    if (g_save_picture_hook) {
        SavePictureHook hook = g_save_picture_hook;
        return hook(request, filter_index);
    }
    // Without a save hook, the generic picker hook answers and filter_index is left unchanged.
    if (g_picker_hook)
        return g_picker_hook(QStringLiteral("save"), request.caption);
    QFileDialog dialog(parent, request.caption, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = name_filters(request.filter);
    dialog.setNameFilters(filters);
    // filter_index is 1-based; a value out of range leaves Qt's default filter selected.
    if (filter_index >= 1 && filter_index <= filters.size())
        dialog.selectNameFilter(filters[filter_index - 1]);
    if (!request.file_name.isEmpty())
        dialog.selectFile(request.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The index is written back, 1-based, only when the selected filter is found among ours.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        filter_index = int(chosen) + 1;
    return dialog.selectedFiles().constFirst();
}

}  // namespace zv
