#pragma once
// The screen cursor of the browsing steps: the hourglass while a step works,
// and the default cursor when it ends, whatever hourglasses are still up.
#include <QGuiApplication>

inline void Show_Hourglass()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

inline void Show_Default_Cursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
