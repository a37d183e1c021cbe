#pragma once
// The keys and buttons held during a mouse or key event, as the viewports
// report them and as the mouse engine reads them.
#include <QFlags>
#include <Qt>

namespace zv {

enum ShiftFlag : int {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(ShiftState, ShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

ShiftState shift_state(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, bool double_click = false);

}  // namespace zv
