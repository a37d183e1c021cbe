#pragma once
// The AVI exports under way. An export lets events through while it reads
// and converts frames, so a second one may start meanwhile, and the window
// may be closed: a close then cancels every export, which leaves no file and
// shows no message, and the window closes once the last of them has ended.
namespace zv {

class AviExports {
public:
    int running() const { return running_; }
    // An export starts; true when no other runs (it may use the program's
    // own progress dialog).
    bool begin() { return running_++ == 0; }
    void end()
    {
        if (running_ > 0)
            --running_;
    }
    // Every export under way stops at its next step, as a cancel does.
    bool cancelled() const { return cancelled_; }

    // The window is asked to close. With exports running they are cancelled
    // and the close waits (true); with none it goes on (false).
    bool hold_close()
    {
        if (running_ == 0)
            return false;
        cancelled_ = true;
        close_held_ = true;
        return true;
    }
    // Once no export runs any more: true, once, when a close waited for them.
    bool take_held_close()
    {
        if (running_ > 0 || !close_held_)
            return false;
        close_held_ = false;
        return true;
    }

private:
    int running_ = 0;
    bool cancelled_ = false;
    bool close_held_ = false;
};

}  // namespace zv
