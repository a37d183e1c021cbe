#pragma once
// One seam for every modal question the viewer asks: message boxes, its own
// modal dialogs and the file and folder pickers. A test installs hooks and
// answers without a person; the running program leaves them empty.
#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zv {

class DialogSeam {
public:
    // Answers a modal dialog instead of running its loop; returns the modal result.
    using ModalHook = std::function<int(QDialog&)>;
    // Answers a file or folder picker: kind is "open", "save" or "folder".
    // Returns the chosen path, or an empty string for Cancel.
    using PickerHook = std::function<QString(const QString& kind, const QString& caption)>;

    static void set_modal_hook(ModalHook hook);
    static void set_picker_hook(PickerHook hook);
    static void clear_hooks();

    // Runs the dialog modally (or through the hook) and returns its result.
    static int exec(QDialog& dialog);

    // The desktop's standard message box; returns the button pressed.
    static QMessageBox::StandardButton message_box(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    static QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter);
    static QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, QString* selected_filter = nullptr);
    static QString existing_directory(QWidget* parent, const QString& caption, const QString& dir);
};

}  // namespace zv
