#pragma once
// One seam for every modal question the viewer asks: message boxes, its own
// modal dialogs and the file and folder pickers. A test installs hooks and
// answers without a person; the running program leaves them empty.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QUrl;
class QWidget;

namespace zv {

class DialogSeam {
public:
    // Answers a modal dialog instead of running its loop; returns the modal result.
    using ModalHook = std::function<int(QDialog&)>;
    // Answers a file or folder picker: kind is "open", "save" or "folder".
    // Returns the chosen path, or an empty string for Cancel.
    using PickerHook = std::function<QString(const QString& kind, const QString& caption)>;
    // Answers a pop-up menu: returns the item chosen, or null for none.
    using MenuHook = std::function<QAction*(QMenu& menu, const QPoint& global_pos)>;

    static void set_modal_hook(ModalHook hook);
    static void set_picker_hook(PickerHook hook);
    static void set_menu_hook(MenuHook hook);
    static void clear_hooks();

    // Runs the dialog modally (or through the hook) and returns its result.
    static int exec(QDialog& dialog);

    // Pops the menu up at the screen point and returns when it closed (or lets
    // the hook choose); the item chosen is triggered and returned, null for none.
    static QAction* popup_menu(QMenu& menu, const QPoint& global_pos);

    // The desktop's standard message box; returns the button pressed.
    static QMessageBox::StandardButton message_box(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    static QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter);
    static QString existing_directory(QWidget* parent, const QString& caption, const QString& dir);

    // The save-picture dialog. The filter is written as entries
    // "description|pattern|description|pattern..."; filter_index counts
    // them from 1. It opens in folder with file_name shown (a name with a
    // folder of its own opens there), at entry filter_index, and asks before
    // overwriting a file. Returns the chosen name (empty for Cancel) and
    // leaves the entry chosen in filter_index.
    struct SavePictureRequest {
        QString caption;
        QString folder;
        QString file_name;
        QString filter;
    };
    using SavePictureHook = std::function<QString(const SavePictureRequest& request, int& filter_index)>;
    static void set_save_picture_hook(SavePictureHook hook);
    static QString save_picture_name(QWidget* parent, const SavePictureRequest& request, int& filter_index);
    // The entries of such a filter as a file dialog's name filters: "A|*.a|B|*.b"
    // gives "A (*.a)" and "B (*.b)"; a description without a pattern stands alone.
    static QStringList name_filters(const QString& filter);

    // Opens a web or mail address with the desktop's handler, or lets the hook
    // take it. True when the address was handed on.
    using LinkHook = std::function<bool(const QUrl& url)>;
    static void set_link_hook(LinkHook hook);
    static bool open_link(const QUrl& url);
};

// The critical message box titled "Error" that a refused or failed action shows.
void show_error(QWidget* parent, const QString& text);

}  // namespace zv
