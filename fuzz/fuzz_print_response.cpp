// The print library's session on hostile printers: the input is what a
// printer answers, played from a listener on 127.0.0.1 to a print session of
// one or two small pictures. The first byte chooses the job (print classes,
// pictures, pixel VR, where a progress function stops it); the rest is the
// printer's bytes, cut by kCut: piece j goes out once the session has sent
// its (j+1)-th PDU. When the pieces run out the listener closes its side.
//
// Seeds are recorded, not written by hand: with ZV_FUZZ_PRINT_RECORD="OUT
// PORT" the target runs every job once through a relay to the printer at
// 127.0.0.1:PORT (DCMTK's dcmprscp in make_corpus.sh), writes what the
// printer answered as inputs into OUT and exits.
#include "fuzz/fuzz_support.h"
#include "imaging/packed_dib.h"
#include "output/print_library_session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kCut = QByteArrayLiteral("#ZV#");
// A session waits this long (s) for each answer. The listener never lets it:
// it sends what it has at once, and closes its side as soon as the session
// waits for more than that.
constexpr int kSessionTimeout = 2;
// The listener's own waits (ms): for the session to connect, and for its
// next PDU (the longest; a session waiting for bytes is seen long before).
constexpr int kAcceptWaitMs = 5000;
constexpr int kPduWaitMs = 3000;
constexpr int kLookMs = 1;
// A PDU the session sends is never larger than this (its pictures are tiny).
constexpr uint32_t kMaxClientPdu = 1u << 20;

// ---- Sockets ----------------------------------------------------------------------

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool wait_for(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Reads exactly n bytes; false on end, error or a wait longer than ms.
bool read_exactly(int fd, uint8_t* to, size_t n, int ms)
{
    while (n > 0) {
        if (!wait_for(fd, POLLIN, ms))
            return false;
        const ssize_t r = ::recv(fd, to, n, 0);
        if (r <= 0)
            return false;
        to += r;
        n -= size_t(r);
    }
    return true;
}

bool write_all(int fd, const char* from, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::send(fd, from, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        from += r;
        n -= size_t(r);
    }
    return true;
}

// Whether thread tid of this process sleeps in a call that waits for bytes
// (x86-64 numbers: read, poll, select, recvfrom, recvmsg, pselect6, ppoll,
// epoll_wait, epoll_pwait).
bool waits_for_bytes(pid_t tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const long call = f.readLine().split(' ').value(0).trimmed().toLong(&ok);
    if (!ok)
        return false;  // "running"
    static constexpr long kWaits[] = {0, 7, 23, 45, 47, 270, 271, 232, 281};
    return std::find(std::begin(kWaits), std::end(kWaits), call) != std::end(kWaits);
}

// Waits until the session sends (true) or is seen twice waiting for bytes
// itself, with nothing on the way from it (false): it waits for what the
// input does not hold.
bool session_sends(int fd, pid_t session)
{
    int seen_waiting = 0;
    for (int waited = 0; waited < kPduWaitMs; waited += kLookMs) {
        if (wait_for(fd, POLLIN, kLookMs))
            return true;
        seen_waiting = waits_for_bytes(session) ? seen_waiting + 1 : 0;
        if (seen_waiting >= 2)
            return false;
    }
    return false;
}

// One whole PDU (6-byte head, then as many bytes as the head says).
bool read_pdu(int fd, QByteArray& pdu, int ms)
{
    uint8_t head[6];
    if (!read_exactly(fd, head, sizeof head, ms))
        return false;
    const uint32_t length = uint32_t(head[2]) << 24 | uint32_t(head[3]) << 16 | uint32_t(head[4]) << 8 | head[5];
    if (length > kMaxClientPdu)
        zv::fuzz::fail("the session sent a PDU larger than its pictures explain", QString::number(length));
    pdu = QByteArray(reinterpret_cast<const char*>(head), sizeof head);
    pdu.resize(qsizetype(sizeof head + length));
    return read_exactly(fd, reinterpret_cast<uint8_t*>(pdu.data()) + sizeof head, length, ms);
}

Fd listen_on_loopback(uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0)
        zv::fuzz::fail("no socket", QString::fromLocal8Bit(std::strerror(errno)));
    const int on = 1;
    ::setsockopt(fd.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.fd, 4) != 0)
        zv::fuzz::fail("cannot listen on 127.0.0.1", QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

uint16_t port_of(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

Fd accept_one(int listener)
{
    if (!wait_for(listener, POLLIN, kAcceptWaitMs))
        return Fd();
    Fd c(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    const int on = 1;
    if (c.fd >= 0)
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return c;
}

// The listener's end of the connection: once nothing more is to be sent, the
// session's bytes are read to their end, so closing never resets the
// connection under answers the session has not read yet.
void finish(int fd, pid_t session)
{
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (session_sends(fd, session) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
}

// Plays the pieces: piece j after the session's (j+1)-th PDU.
void play(int listener, const std::vector<QByteArray>& pieces, pid_t session)
{
    Fd c = accept_one(listener);
    if (c.fd < 0)
        return;
    QByteArray pdu;
    for (const QByteArray& piece : pieces) {
        if (!session_sends(c.fd, session) || !read_pdu(c.fd, pdu, kPduWaitMs))
            break;
        if (!piece.isEmpty() && !write_all(c.fd, piece.constData(), size_t(piece.size())))
            break;
    }
    finish(c.fd, session);
}

// ---- The job --------------------------------------------------------------------

struct Job {
    int32_t flags = zv::print_flags_default;
    int pictures = 1;
    int32_t use_ow = 0;
    int stop_at = 0;  // the progress function stops the session at this step (0: never)
};

Job job_of(uint8_t b)
{
    Job j;
    j.flags = b & 3 ? b & 3 : zv::print_flags_default;
    j.pictures = b & 4 ? 2 : 1;
    j.use_ow = (b >> 3) & 1;
    j.stop_at = (b >> 4) & 7;
    return j;
}

const std::vector<zv::PackedDib>& pictures()
{
    static const std::vector<zv::PackedDib> dibs = [] {
        std::vector<zv::PackedDib> v;
        QImage grey(5, 3, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                grey.scanLine(y)[x] = uchar(40 * x + 20 * y);
        v.push_back(zv::Graphic_To_DIB(grey));
        QImage colour(3, 4, QImage::Format_RGB32);
        for (int y = 0; y < colour.height(); ++y)
            for (int x = 0; x < colour.width(); ++x)
                colour.setPixel(x, y, qRgb(80 * x, 60 * y, 200 - 50 * x));
        v.push_back(zv::Graphic_To_DIB(colour));
        return v;
    }();
    return dibs;
}

int32_t stop_at_step(int32_t done, int32_t, void* user)
{
    const int stop = *static_cast<const int*>(user);
    return stop > 0 && done >= stop ? 1 : 0;
}

int32_t print(const Job& job, uint16_t port)
{
    zv::PrintSessionRequest r;
    r.calling_aet = "ZENTAVUE";
    r.called_aet = "FILMPRINTER";
    r.host = "127.0.0.1";
    r.port = port;
    r.flags = job.flags;
    r.profile.flags = job.flags;
    r.profile.rows = job.pictures;
    r.profile.cols = 1;
    r.profile.priority = QStringLiteral("MED");
    r.profile.medium_type = QStringLiteral("BLUE FILM");
    r.profile.film_size_id = QStringLiteral("14INX17IN");
    r.profile.use_ow_grayscale = job.use_ow;
    r.profile.min_density = 20;
    r.profile.max_density = 300;
    r.profile.trim = 1;
    for (int k = 0; k < job.pictures; ++k)
        r.pictures.push_back(&pictures()[size_t(k)]);
    r.timeouts.connect = kSessionTimeout;
    r.timeouts.acse = kSessionTimeout;
    r.timeouts.dimse = kSessionTimeout;
    zv::PrintTrace trace{QString()};
    int stop = job.stop_at;
    return zv::run_print_session(r, job.stop_at ? stop_at_step : nullptr, &stop, trace);
}

bool known_result(int32_t r)
{
    return r == zv::print_result_ok || r == zv::print_result_aborted || r == zv::print_result_association_error ||
           r == zv::print_result_parameter_error || r == zv::print_result_print_error;
}

int listener()
{
    static const Fd fd = listen_on_loopback(0);
    return fd.fd;
}

// The printer's side runs on one thread for the whole process: a thread
// started for every input costs more than the session (the sanitizers clear
// the shadow of every new thread's stack).
class Printer {
public:
    Printer()
    {
        std::thread([this] { serve(); }).detach();
    }
    // Runs what on the printer's thread while the caller runs the session,
    // and returns when both are done.
    template <class Session>
    void run(std::function<void()> what, Session&& session)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = std::move(what);
            done_ = false;
        }
        wake_.notify_all();
        session();
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return done_; });
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> what;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return bool(work_); });
                what = std::move(work_);
                work_ = nullptr;
            }
            what();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            wake_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> work_;
    bool done_ = true;
};

Printer& printer()
{
    static Printer* p = new Printer;  // its thread outlives every static
    return *p;
}

// ---- Recording ------------------------------------------------------------------

// Relays one session between the listener and the printer at port, and keeps
// what the printer sent after each of the session's PDUs.
void relay(int listener, uint16_t port, std::vector<QByteArray>& pieces)
{
    Fd c = accept_one(listener);
    if (c.fd < 0)
        return;
    Fd p(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return;
    size_t sent = 0;
    for (;;) {
        pollfd fds[2] = {{c.fd, POLLIN, 0}, {p.fd, POLLIN, 0}};
        if (::poll(fds, 2, kPduWaitMs) <= 0)
            return;
        if (fds[0].revents) {
            QByteArray pdu;
            if (!read_pdu(c.fd, pdu, kPduWaitMs) || !write_all(p.fd, pdu.constData(), size_t(pdu.size())))
                return;
            ++sent;
            pieces.resize(sent);
        }
        if (fds[1].revents) {
            char buf[65536];
            const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n <= 0 || sent == 0 || !write_all(c.fd, buf, size_t(n)))
                return;
            pieces[sent - 1].append(buf, qsizetype(n));
        }
    }
}

void record(const QString& out, uint16_t port)
{
    QDir().mkpath(out);
    int written = 0;
    for (int b = 0; b < 128; ++b) {
        const Job job = job_of(uint8_t(b));
        if ((b & 3) == 0 || (job.stop_at && job.stop_at != 3))
            continue;  // the same jobs again, or stops that change nothing the printer sends
        std::vector<QByteArray> pieces;
        int32_t result = 0;
        printer().run([&] { relay(listener(), port, pieces); }, [&] { result = print(job, port_of(listener())); });
        QByteArray input(1, char(b));
        for (size_t j = 0; j < pieces.size(); ++j)
            input += (j ? kCut : QByteArray()) + pieces[j];
        const QString name = QStringLiteral("%1/dcmprscp_%2_%3").arg(out).arg(b, 2, 16, QLatin1Char('0')).arg(result);
        zv::fuzz::write_input(out, name.section(u'/', -1), reinterpret_cast<const uint8_t*>(input.constData()),
                              size_t(input.size()));
        ++written;
    }
    std::fprintf(stderr, "recorded %d print sessions into %s\n", written, qUtf8Printable(out));
}

}  // namespace

// What of DCMTK's own the target contains rather than reports, built in so a
// finding rerun by hand behaves as in the campaign:
// - an element may claim up to 4 GB, which DCMTK allocates before reading
//   it (and ends the session when the bytes do not come): allocations above
//   64 MB fail here, as they would without the memory, and DCMTK's answer
//   to that is what runs. A session of these tiny pictures needs nothing
//   near that (its PDUs are at most 16 kB; libFuzzer itself takes 20 MB at
//   once), and the sanitizers' work on every claimed megabyte would
//   otherwise be most of each run;
// - an association answer that does not parse leaks a few bytes that DCMTK's
//   requestor allocated while parsing it (a 32-byte list from LST_Create, a
//   56-byte sub-item), in static parsers below DUL_RequestAssociation. The
//   suppression names that function: an association or its parameters that
//   the session fails to free are allocated outside it and still reported.
//   DCMTK is built without frame pointers, so the stacks kept at each
//   allocation are unwound the slow way, deep enough to reach it.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64:fast_unwind_on_malloc=0:malloc_context_size=10";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:DUL_RequestAssociation\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv::fuzz::init_once();
    // DCMTK turns Nagle's algorithm off only when asked through the
    // environment; with it on, each PDU's body waits for the delayed
    // acknowledgement of its head, some 40 ms a PDU on the loopback.
    ::setenv("TCP_NODELAY", "1", 0);
    const QByteArray rec = qgetenv("ZV_FUZZ_PRINT_RECORD");
    if (!rec.isEmpty()) {
        const QList<QByteArray> parts = rec.split(' ');
        if (parts.size() != 2 || parts[1].toUShort() == 0)
            zv::fuzz::fail("ZV_FUZZ_PRINT_RECORD is \"OUT PORT\"", QString::fromLocal8Bit(rec));
        record(QString::fromLocal8Bit(parts[0]), parts[1].toUShort());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Job job = job_of(data[0]);
    std::vector<QByteArray> pieces;
    const QByteArray rest = QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    for (qsizetype from = 0;;) {
        const qsizetype at = rest.indexOf(kCut, from);
        pieces.push_back(QByteArray(rest.constData() + from, (at < 0 ? rest.size() : at) - from));
        if (at < 0)
            break;
        from = at + kCut.size();
    }
    const pid_t session = pid_t(::syscall(SYS_gettid));
    int32_t result = 0;
    printer().run([&] { play(listener(), pieces, session); }, [&] { result = print(job, port_of(listener())); });
    zv::fuzz::require(known_result(result), "a print result that is none of the library's", QString::number(result));
    zv::fuzz::require(result != zv::print_result_aborted || job.stop_at > 0, "a session aborted without being asked to");
    return 0;
}
