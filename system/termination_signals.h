#pragma once
// The signals that ask a program to end (SIGTERM from a kill, SIGHUP from a
// logout or a closed terminal, SIGINT from Ctrl+C), turned into a call on
// the thread that owns this object, so that the program ends the orderly way
// instead of dying where it stands.
//
// A signal handler may do next to nothing safely: it only writes the
// signal's number into a pipe. A socket notifier on the pipe's other end
// calls back from the event loop, where everything is allowed.
#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zv {

class TerminationSignals : public QObject {
public:
    // on_signal runs in the event loop once for each signal received. One
    // object at a time; while it lives it owns the three signals' handlers,
    // and its end gives them back as they were.
    explicit TerminationSignals(std::function<void(int signal)> on_signal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then
    // keep their earlier handling.
    bool installed() const { return installed_; }

private:
    void read_signals();

    std::function<void(int)> on_signal_;
    int pipe_[2] = {-1, -1};
    struct sigaction previous_[3] = {};
    bool installed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zv
