#pragma once
// The hourglass for the length of a scope: a file read, a pixel operation
// over every frame. Nested guards stack, as the application's cursor does.
#include <QApplication>

namespace zv {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zv
