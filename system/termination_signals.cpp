#include "system/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe of the living object; -1 when there is none.
// Read by the handler, so a plain lock-free atomic of the signal world.
volatile std::sig_atomic_t write_end = -1;

extern "C" void note_signal(int signal)
{
    // Only async-signal-safe calls here; errno is the interrupted code's.
    const int saved = errno;
    const int fd = write_end;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds enough to end the program: the byte may go.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal))
{
    if (write_end >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    write_end = pipe_[1];
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Slow system calls of the interrupted code go on rather than fail.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previous_[i]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { read_signals(); });
    installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (installed_) {
        for (size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        write_end = -1;
        notifier_.reset();
    }
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignals::read_signals()
{
    unsigned char numbers[64];
    for (;;) {
        const ssize_t n = ::read(pipe_[0], numbers, sizeof numbers);
        if (n <= 0)
            return;  // drained (EAGAIN), or the pipe is gone
        for (ssize_t i = 0; i < n; ++i)
            if (on_signal_)
                on_signal_(numbers[i]);
    }
}

}  // namespace zv
