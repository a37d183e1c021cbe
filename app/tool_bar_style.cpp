#include "app/tool_bar_style.h"

#include "app/built_in_image.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace zv {

namespace {

// The common style's own pictures of the extension button, one file a size.
const char* const kImages = ":/qt-project.org/styles/commonstyle/images/";
constexpr const char* kHorizontal[] = {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"};
constexpr const char* kHorizontalRtl[] = {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png",
                                          "toolbar-ext-h-rtl-32.png"};
constexpr const char* kVertical[] = {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"};

// The pictures read as PNG without asking the plugins; an empty icon when
// one of them is missing, so that the platform's style answers instead.
QIcon png_icon(const char* const (&files)[3])
{
    QIcon icon;
    for (const char* file : files) {
        const QImage picture = read_built_in_image(QString::fromLatin1(kImages) + QString::fromLatin1(file), "png");
        if (picture.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace

ToolBarStyle::ToolBarStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ToolBarStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
        // Right to left as the common style decides it.
        const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        QIcon& icon = which == SP_ToolBarVerticalExtensionButton ? vertical_ : horizontal_[rtl ? 1 : 0];
        if (icon.isNull())
            icon = png_icon(which == SP_ToolBarVerticalExtensionButton ? kVertical
                            : rtl                                      ? kHorizontalRtl
                                                                       : kHorizontal);
        if (!icon.isNull())
            return icon;
    }
    return QProxyStyle::standardIcon(which, option, widget);
}

void use_tool_bar_style()
{
    if (qobject_cast<ToolBarStyle*>(QApplication::style()))
        return;
    // A fresh copy of the style in force, whichever chose it (the platform,
    // -style or QT_STYLE_OVERRIDE).
    if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new ToolBarStyle(base));
}

}  // namespace zv
