#pragma once
// Qt reads the system's font configuration (some sixty files and the font
// caches, a few milliseconds) the first time a widget measures text, which is
// while the main window is built. It is read on a thread of its own from the
// program's first steps instead, while Qt connects to the display.

namespace zv {

// Starts reading it on a worker thread; later calls do nothing. fontconfig
// installs a configuration once it is complete: Qt's own first use takes the
// one read here, or, should it come first, reads one itself. The worker is
// joined when the program ends.
void warm_up_font_config();

// True once the worker has read the configuration.
bool font_config_warmed_up();

}  // namespace zv
