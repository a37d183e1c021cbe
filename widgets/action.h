#pragma once
// A command of the main window: a QAction that also carries the desktop
// library's action properties the viewer reads and writes by name.
#include <QAction>
#include <functional>

namespace zv {

class ImageList;

class Action : public QAction {
    Q_OBJECT
public:
    Action(const QString& name, QObject* parent);

    int Tag = 0;

    QString Hint() const { return hint_; }
    void setHint(const QString& hint);
    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }

    // Index into the shared image list; -1 shows no picture.
    int ImageIndex() const { return image_index_; }
    void setImageIndex(int index);
    void setImageList(ImageList* list);

    // The handler run by Execute and by every button or menu item of the action.
    void setOnExecute(std::function<void(QObject*)> handler) { on_execute_ = std::move(handler); }
    bool hasHandler() const { return bool(on_execute_); }
    void Execute();

private:
    QString hint_;
    int image_index_ = -1;
    ImageList* image_list_ = nullptr;
    std::function<void(QObject*)> on_execute_;
};

}  // namespace zv
