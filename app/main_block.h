#pragma once
// The program's main block: single instance, screen check, creation of the
// long-lived forms, the message loop.
#include <QSize>
#include <cstdint>
#include <QStringList>
#include <functional>

class QWidget;

// Asks the system for another display mode. A Linux desktop gives an
// application no way to do that, so this always reports failure.
bool Change_Display_Resolution(uint16_t width, uint16_t height);

// The smallest screen the viewer's window fits on, and the display mode it
// asks for on a smaller one; the too-small message names the same size.
constexpr uint16_t kMinimumScreenWidth = 1024;
constexpr uint16_t kMinimumScreenHeight = 768;

// True when a screen of this size is too small for the viewer (narrower than
// 1024 or lower than 768 pixels).
bool screen_too_small(QSize screen);

// The message shown when the screen is too small and cannot be switched.
extern const char* const kDisplayMessage;

struct MainBlockHooks {
    // Size of the screen the window will show on; by default the primary screen.
    std::function<QSize()> screen_size;
    // Runs the message loop; by default QApplication::exec().
    std::function<int()> run_loop;
};

// Runs every step and returns the process exit code (0 on every normal end).
int run_main_block(const QStringList& arguments, const MainBlockHooks& hooks = {});

// The whole program as its main function runs it: the files read on worker
// threads while Qt connects to the display, the application object, the
// codecs, then the main block with the program's arguments. The start-up
// benchmark runs it too, so that it times what a user starting the viewer waits for.
int run_program(int argc, char** argv, const MainBlockHooks& hooks = {});

// Runs an event handler; an error that escapes it is shown in the standard
// error box with the error's own text and the program goes on.
void run_guarded(QWidget* parent, const std::function<void()>& handler);
