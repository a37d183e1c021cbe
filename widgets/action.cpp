#include "widgets/action.h"

#include "widgets/image_list.h"

namespace zv {

Action::Action(const QString& name, QObject* parent) : QAction(parent)
{
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void Action::setHint(const QString& hint)
{
    hint_ = hint;
    // Tool tips show the hint; an action without one shows its caption.
    setToolTip(hint.isEmpty() ? text() : hint);
}

void Action::setImageIndex(int index)
{
    image_index_ = index;
    setIcon(image_list_ ? image_list_->icon(index) : QIcon());
}

void Action::setImageList(ImageList* list)
{
    image_list_ = list;
    setImageIndex(image_index_);
}

void Action::Execute()
{
    // Actions without a handler do nothing.
    if (on_execute_)
        on_execute_(this);
}

}  // namespace zv
