/*
 * Runs one DICOM Basic Print session with a printer through DCMTK. It connects, creates a film
 * session and a film box, sets one image box per picture, asks the film box to print, and then
 * deletes the film session. A Session owns the network and the association, and its WaitLimits is
 * shared by reference with the transport and every connection that transport makes, so each socket
 * wait follows the deadline the session last set and asks the session whether to stop. The
 * progress function is told of one step after the connection and after each request that succeeds,
 * and a nonzero answer ends the session. PrintTrace writes timestamped lines to an optional file,
 * and run_print_session checks the data dictionary, runs a Session and returns its result and
 * cause.
 */
#include "output/print_library_session.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdict.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrpobw.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dcmlayer.h"
#include "dcmtk/dcmnet/dcmtrans.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"
#include "output/print_failure.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

namespace zv {

// ---- Trace ----------------------------------------------------------------------

struct PrintTrace::File {
    QFile file;
};

// An empty path means no trace is kept. If the file cannot be opened for writing, it is truncated
// when it exists, a warning is logged and file_ stays null, so every later line() does nothing.
PrintTrace::PrintTrace(const QString& path)
{
    if (path.isEmpty())
        return;
    file_ = new File;
    file_->file.setFileName(path);
    // Truncate starts every session's trace from an empty file rather than appending to an earlier
    // one.
    if (!file_->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("print trace %s not written: %s", qPrintable(path), qPrintable(file_->file.errorString()));
        delete file_;
        file_ = nullptr;
    }
}

PrintTrace::~PrintTrace()
{
    delete file_;
}

// Each line is prefixed with the local time, as in "hh:mm:ss.zzz ", and is flushed at once, so
// what was traced has reached the system even if the session later hangs or is stopped.
void PrintTrace::line(const QString& text)
{
    if (!file_)
        return;
    const QByteArray l = (QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz ")) + text).toUtf8() + '\n';
    // A full disc or a vanished folder only ends the trace, never the print.
    if (file_->file.write(l) != l.size() || !file_->file.flush()) {
        qWarning("print trace stopped: %s", qPrintable(file_->file.errorString()));
        delete file_;
        file_ = nullptr;
    }
}

// ---- Helpers --------------------------------------------------------------------

// image_display_format and grey_of: print_session_values.cpp.

namespace {

// Print action type "print" of the film box.
constexpr DIC_US kActionPrint = 1;
// Presentation context ids of the two meta classes.
constexpr T_ASC_PresentationContextID kGreyContext = 1;
// Presentation context ids must be odd, so the grey and colour contexts take 1 and 3. connect()
// finds whichever of them the printer accepted by its SOP class, not by this id.
constexpr T_ASC_PresentationContextID kColorContext = 3;

using Clock = std::chrono::steady_clock;

// While the session waits for the printer it asks this often whether to stop.
constexpr std::chrono::milliseconds kStopPollInterval{200};
// A connection to the printer is attempted for this long at a time.
constexpr int kConnectAttemptSeconds = 1;

// What every wait of a session for the printer obeys: it gives up once
// stop() says so or the deadline has passed, whatever the printer sends
// meanwhile.
struct WaitLimits {
    // This may be empty. wait_ready() checks that before calling it. Session sets it in its
    // constructor to stop_requested().
    std::function<bool()> stop;
    // The maximum means no deadline. Session::limit_waits() moves it before each phase, which also
    // shortens or lengthens a wait that is already in progress.
    Clock::time_point deadline = Clock::time_point::max();
};

// The session's TCP connection: every read and write waits for the socket in
// short slices, asking between them whether to stop, and fails at the
// deadline, so neither a printer that keeps silent, nor one that keeps
// talking, nor one that takes no data holds the session beyond its limits.
class LimitedConnection : public DcmTCPConnection {
public:
    // The limits are held by reference, so the Session's limits_ must outlive every connection,
    // and a deadline set later applies to this connection at once.
    LimitedConnection(DcmNativeSocketType socket, const WaitLimits& limits)
        : DcmTCPConnection(socket), limits_(limits)
    {
    }

    // A read waits for data only up to the session deadline. On a stop or at the deadline it
    // returns -1 with ETIMEDOUT, which DCMTK treats as a failed read.
    ssize_t read(void* buf, size_t nbyte) override
    {
        if (!wait_ready(POLLIN, Clock::time_point::max())) {
            errno = ETIMEDOUT;
            return -1;
        }
        return DcmTCPConnection::read(buf, nbyte);
    }

    // All of buf, a part at a time as the socket takes it.
    ssize_t write(void* buf, size_t nbyte) override
    {
        const char* p = static_cast<const char*>(buf);
        size_t done = 0;
        while (done < nbyte) {
            if (!wait_ready(POLLOUT, Clock::time_point::max())) {
                errno = ETIMEDOUT;
                return -1;
            }
            // MSG_DONTWAIT keeps a send that the socket takes only partly from blocking.
            // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE.
            const ssize_t n = ::send(getSocket(), p + done, nbyte - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                // A socket that was ready but then took nothing goes back to poll() rather than
                // failing the write.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return -1;
            }
            done += size_t(n);
        }
        return ssize_t(done);
    }

    // DCMTK's own timeout is honoured but never exceeds the session deadline. A negative timeout
    // leaves only the deadline and the stop question.
    OFBool networkDataAvailable(int timeout) override
    {
        const Clock::time_point until =
            timeout < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::seconds(timeout);
        return wait_ready(POLLIN, until) ? OFTrue : OFFalse;
    }

private:
    // True once the socket is ready for events (an error or the peer's close
    // included: the read or write reports those); false on a stop or at the
    // earlier of until and the session's deadline.
    bool wait_ready(short events, Clock::time_point until)
    {
        // With a wait of 30 s asked for and 10 s left to the deadline, this wait ends after 10 s.
        until = std::min(until, limits_.deadline);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= until)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            pollfd p{getSocket(), events, 0};
            // Each poll lasts between 1 ms and kStopPollInterval. With 50 ms left it polls for 50
            // ms; with 5 s left it polls 200 ms slices and asks stop() after each silent slice.
            const int n = ::poll(&p, 1, int(std::clamp(left, std::chrono::milliseconds(1), kStopPollInterval).count()));
            // n == 0 means the slice passed with nothing, and EINTR only repeats the slice. Any
            // other poll error returns true, so the read or write that follows reports it.
            if (n > 0 || (n < 0 && errno != EINTR))
                return true;
            // Asked only when the printer keeps the session waiting.
            if (limits_.stop && limits_.stop())
                return false;
        }
    }

    const WaitLimits& limits_;
};

// Makes the session's connections.
class LimitedTransport : public DcmTransportLayer {
public:
    // The same limits reference is handed on to each connection.
    explicit LimitedTransport(const WaitLimits& limits) : limits_(limits) {}
    DcmTransportConnection* createConnection(DcmNativeSocketType socket, OFBool secure) override
    {
        // Only plain TCP is offered: a secure connection is refused by returning null.
        if (secure)
            return nullptr;
        return new LimitedConnection(socket, limits_);
    }

private:
    const WaitLimits& limits_;
};

// Seconds for DCMTK's own timers: what is left until t, at least one.
int seconds_until(Clock::time_point t)
{
    // The result is rounded up and never below 1. 1500 ms left gives 2, and a deadline already
    // passed gives 1, so DCMTK never gets a zero or negative timer.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return int(std::max<long long>(1, (left + 999) / 1000));
}

// The codes are compared as they stand. The whole 0xBxxx range counts as a warning that still did
// what was asked.
bool status_ok(DIC_US s)
{
    // Success, and the warnings a printer may give while doing what was asked.
    return s == 0x0000 || s == 0x0001 || s == 0x0107 || s == 0x0116 || (s & 0xF000) == 0xB000;
}

QString hex(DIC_US s)
{
    // The status is written as four zero-padded hex digits: 262 becomes "0x0106".
    return QStringLiteral("0x%1").arg(s, 4, 16, QLatin1Char('0'));
}

// The meaning the network library gives a status, empty when it knows none.
QString status_meaning(const char* text)
{
    // A null text gives an empty string. A text starting with "Unknown" is taken to mean the
    // library has no meaning for that status.
    const QString t = QString::fromLatin1(text ? text : "");
    return t.startsWith(QLatin1String("Unknown")) ? QString() : t;
}

// What every response of the four print requests carries.
struct ResponseHead {
    DIC_US id = 0;
    // Any other command keeps 0xFFFF, which status_ok() rejects, so an unexpected message never
    // counts as success.
    DIC_US status = 0xFFFF;
    T_DIMSE_DataSetType data = DIMSE_DATASET_NULL;
};

template <class Response>
ResponseHead head_of(const Response& r)
{
    // The four response structs share these three field names, so one template reads them from any
    // of them.
    return {r.MessageIDBeingRespondedTo, r.DimseStatus, r.DataSetType};
}

ResponseHead response_head(const T_DIMSE_Message& m)
{
    switch (m.CommandField) {
    case DIMSE_N_CREATE_RSP: return head_of(m.msg.NCreateRSP);
    case DIMSE_N_SET_RSP: return head_of(m.msg.NSetRSP);
    case DIMSE_N_ACTION_RSP: return head_of(m.msg.NActionRSP);
    case DIMSE_N_DELETE_RSP: return head_of(m.msg.NDeleteRSP);
    // Commands other than the four responses give the default head: id 0, status 0xFFFF, no data
    // set.
    default: return {};
    }
}

void copy_uid(DIC_UI& to, const char* from)
{
    // The copy is cut to the size of DIC_UI and always terminated.
    OFStandard::strlcpy(to, from, sizeof(DIC_UI));
}

void put_text(DcmItem& item, const DcmTagKey& tag, const QString& value)
{
    // An empty value leaves the attribute out, so the printer's own default applies. Characters
    // outside Latin-1 become '?' through toLatin1().
    if (!value.isEmpty())
        item.putAndInsertString(tag, value.toLatin1().constData());
}

// The association and the requests on it.
class Session {
public:
    // The request, progress function and trace are only referenced and must outlive the session.
    // The total is one step for the connection, one each for the film session and film box, one
    // per picture, and one for the print: 3 pictures give 7 steps.
    Session(const PrintSessionRequest& r, EtPrintProgress progress, void* user, PrintTrace& trace)
        : r_(r), progress_(progress), user_(user), trace_(trace)
    {
        total_steps_ = int32_t(r.pictures.size()) + 4;
        // While it waits for the printer the session asks the progress
        // function again, with the steps done so far, whether to stop.
        limits_.stop = [this] { return stop_requested(); };
    }
    // A session that ends on any path aborts any association still open and drops its network.
    ~Session() { close(); }

    int32_t run();
    // Why the session failed, in words; empty when it printed.
    const QString& cause() const { return cause_; }

private:
    int32_t run_steps();
    // The progress function is asked with the current count, which is not advanced. Once it says
    // stop, stopped_ stays set and the function is not asked again.
    bool stop_requested()
    {
        if (!stopped_ && progress_ && progress_(done_steps_, total_steps_, user_) != 0) {
            trace(QStringLiteral("stopped by the progress function while waiting for the printer"));
            stopped_ = true;
        }
        return stopped_;
    }
    // The waits from now on end at this many seconds from now.
    void limit_waits(int seconds) { limits_.deadline = Clock::now() + std::chrono::seconds(seconds); }
    int32_t connect();
    bool step();
    // Sends the request with message id and waits for its response; false
    // when the network failed.
    bool request(T_DIMSE_Message& rq, DIC_US id, DcmDataset* data, T_DIMSE_Command expected, T_DIMSE_Message& rsp,
                 std::unique_ptr<DcmDataset>& rsp_data);
    bool answer_event_report(const T_DIMSE_Message& rq, T_ASC_PresentationContextID pcid);
    // Every status is traced before it is judged, whether it passes or not.
    bool ok_or_trace(DIC_US status, const char* what);
    // Keeps the first cause of a failure, traced, and returns result.
    int32_t fail(int32_t result, const QString& cause)
    {
        // Only the first cause is kept, so a failure during the cleanup that follows cannot hide
        // the failure that caused it.
        if (cause_.isEmpty()) {
            cause_ = cause;
            trace(QStringLiteral("cause: %1").arg(cause));
        }
        return result;
    }
    // A request the printer answered with a failure status: released, and
    // the status with the network library's meaning of it as the cause.
    int32_t refused(int32_t result, const QString& what, const char* request, DIC_US status, const char* meaning)
    {
        // The association is still intact after a refusal, so it is released in order rather than
        // aborted.
        release();
        return fail(result, refused_request_words(what, QLatin1String(request), status, status_meaning(meaning)));
    }
    // Why a wait for the printer failed: its time ran out, or the condition
    // the network library gave.
    QString wait_failure(const QString& during, int seconds, const OFCondition& c) const;
    void close();
    void abort();
    void release();
    DIC_US next_id() { return ++message_id_; }
    void trace(const QString& text) { trace_.line(text); }
    void trace_condition(const char* what, const OFCondition& c)
    {
        trace(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(c.text())));
    }
    // After a network failure the state of the association is unknown, so it is aborted. The cause
    // is worked out from last_condition_ and the DIMSE timeout the request had.
    int32_t network_failure(const char* what)
    {
        trace(QStringLiteral("%1: no answer from the printer").arg(QLatin1String(what)));
        abort();
        return fail(print_result_association_error,
                    wait_failure(QStringLiteral("the %1 request").arg(QLatin1String(what)), r_.timeouts.dimse,
                                 last_condition_));
    }

    bool encode_picture(const PackedDib& dib, DcmItem& item, QString& why) const;

    const PrintSessionRequest& r_;
    EtPrintProgress progress_;
    void* user_;
    PrintTrace& trace_;
    T_ASC_Network* net_ = nullptr;
    T_ASC_Association* assoc_ = nullptr;
    // This stays 0 until connect() picks an accepted context. Every request after that is sent on
    // it.
    T_ASC_PresentationContextID pcid_ = 0;
    // This is set only when the colour context was chosen. It decides how pictures are encoded and
    // which image sequence the image boxes use.
    bool color_ = false;
    // Message ids start at 1, because next_id() increments before it returns.
    DIC_US message_id_ = 0;
    int32_t done_steps_ = 0;
    int32_t total_steps_ = 0;
    // Set by step() or stop_requested(). run() uses it to report any failure after a stop as a
    // stop.
    bool stopped_ = false;
    WaitLimits limits_;
    QString cause_;
    // The condition of the last request that failed on the network.
    OFCondition last_condition_ = EC_Normal;
};

// The deadline check comes first because a wait that was cut off at the deadline may reach here
// looking like a closed or failed connection. The kStopPollInterval margin covers the time between
// the last poll slice and this check.
QString Session::wait_failure(const QString& during, int seconds, const OFCondition& c) const
{
    // The waits fail at their deadline, whatever the network library then
    // makes of the connection it was reading.
    if (Clock::now() >= limits_.deadline - kStopPollInterval)
        return QStringLiteral("timed out: no answer to %1 within %2 s").arg(during).arg(seconds);
    if (c.code() == DULC_PEERABORTEDASSOCIATION)
        return QStringLiteral("the printer aborted the association during %1").arg(during);
    if (c.code() == DULC_NETWORKCLOSED)
        return QStringLiteral("the printer closed the connection during %1").arg(during);
    // A read timeout from DCMTK's own timer, or no data from the DIMSE layer, gives the same
    // timeout wording as the deadline.
    if (c.code() == DULC_READTIMEOUT || c == DIMSE_NODATAAVAILABLE)
        return QStringLiteral("timed out: no answer to %1 within %2 s").arg(during).arg(seconds);
    // Any other condition is named by its text when it is an error, for example "<condition text>
    // during the film box request".
    return QStringLiteral("%1 during %2").arg(c.bad() ? QString::fromLatin1(c.text()) : QStringLiteral("network failure"),
                                              during);
}

// The count is advanced before the progress function is asked, so it sees 1 through total_steps_.
// A nonzero answer sets stopped_ and makes the caller abort.
bool Session::step()
{
    ++done_steps_;
    if (progress_ && progress_(done_steps_, total_steps_, user_) != 0) {
        trace(QStringLiteral("stopped by the progress function"));
        stopped_ = true;
        return false;
    }
    return true;
}

// The abort is sent without waiting for any answer, and the association is freed. assoc_ is nulled
// so later calls do nothing.
void Session::abort()
{
    if (assoc_) {
        ASC_abortAssociation(assoc_);
        ASC_destroyAssociation(&assoc_);
        assoc_ = nullptr;
    }
}

// The printer gets up to the ACSE timeout to confirm the release. If it does not, the association
// is aborted. Either way the association is destroyed.
void Session::release()
{
    if (assoc_) {
        limit_waits(r_.timeouts.acse);
        const OFCondition c = ASC_releaseAssociation(assoc_);
        if (c.bad()) {
            trace_condition("release", c);
            ASC_abortAssociation(assoc_);
        } else {
            trace(QStringLiteral("association released"));
        }
        ASC_destroyAssociation(&assoc_);
        assoc_ = nullptr;
    }
}

// An abort comes first, so any association still open is aborted before its network is dropped.
void Session::close()
{
    abort();
    if (net_)
        ASC_dropNetwork(&net_);
    net_ = nullptr;
}

int32_t Session::connect()
{
    const PrintTimeouts& t = r_.timeouts;
    // NET_REQUESTOR with port 0 opens no listening port. The ACSE timeout is given to DCMTK here
    // as well.
    OFCondition c = ASC_initializeNetwork(NET_REQUESTOR, 0, t.acse, &net_);
    if (c.bad()) {
        trace_condition("network", c);
        return fail(print_result_association_error, QString::fromLatin1(c.text()));
    }
    // OFTrue hands the transport to the network, which frees it when it is dropped. The transport
    // refers to limits_, so the network must go before the Session does, which close() ensures.
    c = ASC_setTransportLayer(net_, new LimitedTransport(limits_), OFTrue);
    if (c.bad()) {
        trace_condition("transport", c);
        return fail(print_result_association_error, QString::fromLatin1(c.text()));
    }
    const std::string peer = r_.host + ":" + std::to_string(r_.port);
    trace(QStringLiteral("association %1 -> %2 at %3, flags %4")
              .arg(QString::fromLatin1(r_.calling_aet.c_str()), QString::fromLatin1(r_.called_aet.c_str()),
                   QString::fromStdString(peer))
              .arg(r_.flags));
    // The system's connection attempt cannot be asked whether to stop, so a
    // host that does not answer is tried in attempts of a second each, with
    // the question in between, until the connection timeout has passed.
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(t.connect);
    // The deadline covers every connection attempt plus the association negotiation after it.
    limit_waits(t.connect + t.acse);
    for (;;) {
        // Fresh parameters are made for each attempt, because a failed attempt frees them, either
        // with its association or directly below.
        T_ASC_Parameters* params = nullptr;
        c = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
        if (c.bad()) {
            trace_condition("association parameters", c);
            return fail(print_result_association_error, QString::fromLatin1(c.text()));
        }
        ASC_setAPTitles(params, r_.calling_aet.c_str(), r_.called_aet.c_str(), nullptr);
        ASC_setPresentationAddresses(params, OFStandard::getHostName().c_str(), peer.c_str());
        // Explicit little endian is listed first, so it is offered before implicit.
        const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
        if (r_.flags & print_flag_grayscale)
            ASC_addPresentationContext(params, kGreyContext, UID_BasicGrayscalePrintManagementMetaSOPClass, syntaxes,
                                       2);
        if (r_.flags & print_flag_color)
            ASC_addPresentationContext(params, kColorContext, UID_BasicColorPrintManagementMetaSOPClass, syntaxes, 2);

        // Each attempt lasts at most one second, or less when less time is left. A 5 s connection
        // timeout gives about five attempts, with the stop question between them.
        const int attempt = std::min(kConnectAttemptSeconds, seconds_until(give_up));
        // This is DCMTK's global connection timeout, so it is set again before each attempt.
        dcmConnectionTimeout.set(attempt);
        const Clock::time_point started = Clock::now();
        c = ASC_requestAssociation(net_, params, &assoc_);
        if (c.good())
            break;
        // The rejection's reasons are in the association's parameters, which go with it.
        T_ASC_RejectParameters rejection{};
        // The rejection's reasons are read before the association, and its parameters with it, are
        // destroyed.
        const bool rejected = c == DUL_ASSOCIATIONREJECTED && assoc_ &&
                              ASC_getRejectParameters(assoc_->params, &rejection).good();
        if (assoc_) {
            ASC_destroyAssociation(&assoc_);  // frees the parameters with it
            assoc_ = nullptr;
        } else {
            ASC_destroyAssociationParameters(&params);
        }
        // Only a connection that the host left unanswered for the whole
        // attempt is tried again; a refusal or a failed association is final.
        const bool unanswered = c.code() == DULC_TCPINITERROR &&
                                Clock::now() - started >= std::chrono::seconds(attempt) - kStopPollInterval;
        // A stop, a final failure or the connection timeout running out all end the attempts. The
        // cause is then chosen from the most specific information available.
        if (stop_requested() || !unanswered || Clock::now() >= give_up) {
            trace_condition("association request", c);
            if (rejected)
                return fail(print_result_association_error,
                            association_rejection_words(int(rejection.result), int(rejection.source),
                                                        int(rejection.reason) & 0xFF));
            if (unanswered)
                return fail(print_result_association_error,
                            QStringLiteral("timed out: no answer to the connection within %1 s").arg(t.connect));
            if (c.code() == DULC_TCPINITERROR)
                return fail(print_result_association_error, connection_failure_words(QString::fromLatin1(c.text())));
            if (c.code() == DULC_UNKNOWNHOST)
                return fail(print_result_association_error, QStringLiteral("unknown host"));
            return fail(print_result_association_error,
                        wait_failure(QStringLiteral("the association request"), t.acse, c));
        }
    }
    // A greyscale film when the printer takes it; colour otherwise.
    if (r_.flags & print_flag_grayscale)
        pcid_ = ASC_findAcceptedPresentationContextID(assoc_, UID_BasicGrayscalePrintManagementMetaSOPClass);
    if (pcid_ == 0 && (r_.flags & print_flag_color)) {
        pcid_ = ASC_findAcceptedPresentationContextID(assoc_, UID_BasicColorPrintManagementMetaSOPClass);
        color_ = pcid_ != 0;
    }
    // The association itself succeeded, so it is released in order before the failure is reported.
    if (pcid_ == 0) {
        trace(QStringLiteral("the printer accepted no print class that was proposed"));
        release();
        QStringList proposed;
        if (r_.flags & print_flag_grayscale)
            proposed << QStringLiteral("greyscale");
        if (r_.flags & print_flag_color)
            proposed << QStringLiteral("colour");
        return fail(print_result_association_error,
                    QStringLiteral("the printer does not take %1 print").arg(proposed.join(QStringLiteral(" or "))));
    }
    trace(QStringLiteral("association accepted, %1 print").arg(color_ ? "colour" : "greyscale"));
    return print_result_ok;
}

// The printer may send N-EVENT-REPORT requests while a response is awaited. Any data set with one
// is read and discarded within the session deadline, then a success response echoing its message
// id, UIDs and event type is sent on the context the report came on. False means the network
// failed.
bool Session::answer_event_report(const T_DIMSE_Message& rq, T_ASC_PresentationContextID pcid)
{
    const T_DIMSE_N_EventReportRQ& e = rq.msg.NEventReportRQ;
    if (e.DataSetType != DIMSE_DATASET_NULL) {
        DcmDataset* info = nullptr;
        const OFCondition c = DIMSE_receiveDataSetInMemory(assoc_, DIMSE_NONBLOCKING, seconds_until(limits_.deadline),
                                                           &pcid, &info, nullptr, nullptr);
        delete info;
        if (c.bad())
            return false;
    }
    trace(QStringLiteral("event report %1 of %2").arg(e.EventTypeID).arg(QLatin1String(e.AffectedSOPClassUID)));
    T_DIMSE_Message rsp;
    // Zeroing leaves every optional field unset before the ones used here are filled in.
    std::memset(&rsp, 0, sizeof(rsp));
    rsp.CommandField = DIMSE_N_EVENT_REPORT_RSP;
    T_DIMSE_N_EventReportRSP& a = rsp.msg.NEventReportRSP;
    a.MessageIDBeingRespondedTo = e.MessageID;
    copy_uid(a.AffectedSOPClassUID, e.AffectedSOPClassUID);
    copy_uid(a.AffectedSOPInstanceUID, e.AffectedSOPInstanceUID);
    a.DimseStatus = 0;
    a.DataSetType = DIMSE_DATASET_NULL;
    a.EventTypeID = e.EventTypeID;
    a.opts = O_NEVENTREPORT_AFFECTEDSOPCLASSUID | O_NEVENTREPORT_AFFECTEDSOPINSTANCEUID | O_NEVENTREPORT_EVENTTYPEID;
    return DIMSE_sendMessageUsingMemoryData(assoc_, pcid, &rsp, nullptr, nullptr, nullptr, nullptr).good();
}

// The request is sent, then commands are read until the expected response arrives. Event reports
// are answered along the way. Any other command, or a response to another message id, fails as an
// unexpected message. A response data set goes into rsp_data.
bool Session::request(T_DIMSE_Message& rq, DIC_US id, DcmDataset* data, T_DIMSE_Command expected,
                      T_DIMSE_Message& rsp, std::unique_ptr<DcmDataset>& rsp_data)
{
    // The answer is due within the DIMSE timeout of the request, however many
    // event reports the printer sends meanwhile.
    limit_waits(r_.timeouts.dimse);
    // A DCMTK failure while sending is kept in last_condition_ so wait_failure() can explain it.
    OFCondition c = DIMSE_sendMessageUsingMemoryData(assoc_, pcid_, &rq, nullptr, data, nullptr, nullptr);
    if (c.bad()) {
        trace_condition("send", c);
        last_condition_ = c;
        return false;
    }
    for (;;) {
        T_ASC_PresentationContextID pcid = 0;
        DcmDataset* detail = nullptr;
        std::memset(&rsp, 0, sizeof(rsp));
        // Each receive is given the seconds left to the deadline. LimitedConnection also enforces
        // the deadline and the stop question on every socket read underneath.
        c = DIMSE_receiveCommand(assoc_, DIMSE_NONBLOCKING, seconds_until(limits_.deadline), &pcid, &rsp, &detail);
        delete detail;
        if (c.bad()) {
            trace_condition("receive", c);
            last_condition_ = c;
            return false;
        }
        if (rsp.CommandField == DIMSE_N_EVENT_REPORT_RQ) {
            if (!answer_event_report(rsp, pcid))
                return false;
            continue;
        }
        const ResponseHead head = response_head(rsp);
        // Only the expected command with the matching id ends the loop. Anything else is treated
        // as a protocol failure, not skipped.
        if (rsp.CommandField != expected || head.id != id) {
            const QString text =
                QStringLiteral("unexpected message 0x%1 from the printer").arg(unsigned(rsp.CommandField), 0, 16);
            trace(text);
            // The message is turned into a condition so wait_failure() reports its text, as in
            // "unexpected message 0x... during the print request".
            last_condition_ = makeOFCondition(OFM_dcmnet, DULC_UNEXPECTEDPDU, OF_error, text.toLatin1().constData());
            return false;
        }
        if (head.data != DIMSE_DATASET_NULL) {
            DcmDataset* d = nullptr;
            c = DIMSE_receiveDataSetInMemory(assoc_, DIMSE_NONBLOCKING, seconds_until(limits_.deadline), &pcid, &d,
                                             nullptr, nullptr);
            // The data set is owned by rsp_data even when the receive failed, so it is freed
            // either way.
            rsp_data.reset(d);
            if (c.bad()) {
                trace_condition("receive data set", c);
                last_condition_ = c;
                return false;
            }
        }
        return true;
    }
}

bool Session::ok_or_trace(DIC_US status, const char* what)
{
    trace(QStringLiteral("%1: status %2").arg(QLatin1String(what), hex(status)));
    return status_ok(status);
}

bool Session::encode_picture(const PackedDib& dib, DcmItem& item, QString& why) const
{
    // A picture that cannot be read leaves its reason in why and fails the encoding.
    const QImage read = read_packed_dib(dib, &why);
    if (read.isNull())
        return false;
    // Converting to RGB32 makes every row an array of QRgb whatever the picture's own format was.
    const QImage img = read.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // n is the pixel count. Colour needs 3n bytes: for a 2×2 picture, red is at 0–3, green at 4–7
    // and blue at 8–11.
    const size_t n = size_t(w) * size_t(h);
    std::vector<Uint8> px;
    if (color_) {
        // Colour by plane: all red samples, then green, then blue.
        px.resize(3 * n);
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                px[i] = Uint8(qRed(row[x]));
                px[n + i] = Uint8(qGreen(row[x]));
                px[2 * n + i] = Uint8(qBlue(row[x]));
            }
        }
    } else {
        // Grey takes one byte per pixel, in row order, from grey_of().
        px.resize(n);
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                px[size_t(y) * size_t(w) + size_t(x)] = grey_of(row[x]);
        }
    }
    item.putAndInsertUint16(DCM_SamplesPerPixel, color_ ? 3 : 1);
    item.putAndInsertString(DCM_PhotometricInterpretation, color_ ? "RGB" : "MONOCHROME2");
    if (color_)
        item.putAndInsertUint16(DCM_PlanarConfiguration, 1);
    item.putAndInsertUint16(DCM_Rows, Uint16(h));
    item.putAndInsertUint16(DCM_Columns, Uint16(w));
    item.putAndInsertString(DCM_PixelAspectRatio, "1\\1");
    item.putAndInsertUint16(DCM_BitsAllocated, 8);
    item.putAndInsertUint16(DCM_BitsStored, 8);
    item.putAndInsertUint16(DCM_HighBit, 7);
    item.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Only greyscale follows the profile's choice of OW. Colour is always OB.
    const DcmEVR vr = (!color_ && r_.profile.use_ow_grayscale == 1) ? EVR_OW : EVR_OB;
    auto* pixels = new DcmPolymorphOBOW(DcmTag(DCM_PixelData, vr));
    pixels->putUint8Array(px.data(), Uint32(px.size()));
    // The item takes ownership of the pixel element, replacing any pixel data it already had.
    item.insert(pixels, true);
    return true;
}

// The session's result after run_steps(), with a stop reported as a stop.
int32_t Session::run()
{
    const int32_t result = run_steps();
    // A wait that the progress function stopped ends the session as a stop,
    // not as the network failure it looks like from inside; a film printed
    // already stays printed.
    if (stopped_ && result != print_result_ok) {
        // The cause from inside the stopped wait is cleared so the stop wording replaces it.
        cause_.clear();
        return fail(print_result_aborted, QStringLiteral("stopped before the film was printed"));
    }
    return result;
}

// The layout and every picture are checked before any connection, so bad input never opens an
// association. The steps then follow in a fixed order, each using UIDs the printer returned in the
// step before.
int32_t Session::run_steps()
{
    const PrintProfile& p = r_.profile;
    // A film of 2 rows and 3 columns holds 6 pictures, so 7 pictures fail here, as does a zero or
    // negative row or column count.
    if (p.rows < 1 || p.cols < 1 || int64_t(r_.pictures.size()) > int64_t(p.rows) * p.cols)
        return fail(print_result_parameter_error, QStringLiteral("%1 pictures do not fit a film of %2 rows and %3 columns")
                                                      .arg(r_.pictures.size())
                                                      .arg(p.rows)
                                                      .arg(p.cols));
    for (const PackedDib* dib : r_.pictures) {
        QString why;
        // A null picture fails here too, so later steps can dereference every entry.
        if (!dib || !dib_layout(*dib, &why))
            return fail(print_result_fatal, QStringLiteral("a picture is no readable DIB: %1").arg(why));
    }

    if (const int32_t c = connect(); c != print_result_ok)
        return c;
    // A stop aborts the association rather than releasing it, and the comma returns the aborted
    // result.
    if (!step())
        return abort(), print_result_aborted;

    // Film session.
    T_DIMSE_Message rq, rsp;
    std::unique_ptr<DcmDataset> rsp_data;
    std::memset(&rq, 0, sizeof(rq));
    rq.CommandField = DIMSE_N_CREATE_RQ;
    rq.msg.NCreateRQ.MessageID = next_id();
    copy_uid(rq.msg.NCreateRQ.AffectedSOPClassUID, UID_BasicFilmSessionSOPClass);
    rq.msg.NCreateRQ.DataSetType = DIMSE_DATASET_PRESENT;
    DcmDataset session;
    // A copy count of zero or less leaves the attribute out.
    if (p.copies > 0)
        session.putAndInsertString(DCM_NumberOfCopies, QByteArray::number(p.copies).constData());
    put_text(session, DCM_PrintPriority, p.priority);
    put_text(session, DCM_MediumType, p.medium_type);
    put_text(session, DCM_FilmDestination, p.destination);
    put_text(session, DCM_FilmSessionLabel, p.session_label);
    if (!request(rq, rq.msg.NCreateRQ.MessageID, &session, DIMSE_N_CREATE_RSP, rsp, rsp_data))
        return network_failure("film session");
    if (const DIC_US status = response_head(rsp).status; !ok_or_trace(status, "film session N-CREATE"))
        return refused(print_result_association_error, QStringLiteral("the film session"), "N-CREATE", status,
                       DU_ncreateStatusString(status));
    if (!(rsp.msg.NCreateRSP.opts & O_NCREATE_AFFECTEDSOPINSTANCEUID)) {
        release();
        return fail(print_result_association_error, QStringLiteral("the printer gave the film session no UID"));
    }
    // The UID is copied out before rsp is reused by the next request.
    const std::string session_uid = rsp.msg.NCreateRSP.AffectedSOPInstanceUID;
    if (!step())
        return abort(), print_result_aborted;

    // Film box.
    std::memset(&rq, 0, sizeof(rq));
    rq.CommandField = DIMSE_N_CREATE_RQ;
    rq.msg.NCreateRQ.MessageID = next_id();
    copy_uid(rq.msg.NCreateRQ.AffectedSOPClassUID, UID_BasicFilmBoxSOPClass);
    rq.msg.NCreateRQ.DataSetType = DIMSE_DATASET_PRESENT;
    DcmDataset box;
    const QString format = image_display_format(p.rows, p.cols);
    box.putAndInsertString(DCM_ImageDisplayFormat, format.toLatin1().constData());
    put_text(box, DCM_FilmOrientation, p.orientation);
    put_text(box, DCM_FilmSizeID, p.film_size_id);
    put_text(box, DCM_MagnificationType, p.magnification_type);
    put_text(box, DCM_SmoothingType, p.smoothing_type);
    put_text(box, DCM_BorderDensity, p.border_density);
    put_text(box, DCM_EmptyImageDensity, p.empty_image_density);
    // A negative density means unset. Trim is sent only for 0 or 1, and any other value leaves it
    // out.
    if (p.min_density >= 0)
        box.putAndInsertUint16(DCM_MinDensity, Uint16(p.min_density));
    if (p.max_density >= 0)
        box.putAndInsertUint16(DCM_MaxDensity, Uint16(p.max_density));
    if (p.trim == 0 || p.trim == 1)
        box.putAndInsertString(DCM_Trim, p.trim == 1 ? "YES" : "NO");
    DcmItem* ref = nullptr;
    // Position -2 appends a new item to the sequence. The film box refers to the film session
    // created above.
    box.findOrCreateSequenceItem(DCM_ReferencedFilmSessionSequence, ref, -2);
    ref->putAndInsertString(DCM_ReferencedSOPClassUID, UID_BasicFilmSessionSOPClass);
    ref->putAndInsertString(DCM_ReferencedSOPInstanceUID, session_uid.c_str());
    trace(QStringLiteral("film box %1").arg(format));
    // rsp_data is reset before each request, so a request without a response data set never leaves
    // the previous one in place.
    rsp_data.reset();
    if (!request(rq, rq.msg.NCreateRQ.MessageID, &box, DIMSE_N_CREATE_RSP, rsp, rsp_data))
        return network_failure("film box");
    if (const DIC_US status = response_head(rsp).status; !ok_or_trace(status, "film box N-CREATE"))
        return refused(print_result_parameter_error, QStringLiteral("the film box"), "N-CREATE", status,
                       DU_ncreateStatusString(status));
    if (!(rsp.msg.NCreateRSP.opts & O_NCREATE_AFFECTEDSOPINSTANCEUID)) {
        release();
        return fail(print_result_parameter_error, QStringLiteral("the printer gave the film box no UID"));
    }
    const std::string box_uid = rsp.msg.NCreateRSP.AffectedSOPInstanceUID;
    struct ImageBoxRef {
        std::string sop_class, instance;
    };
    std::vector<ImageBoxRef> boxes;
    // Image box references are read from the response until an item is missing. A response with no
    // data set yields none. Missing UIDs are kept as empty strings.
    for (unsigned long i = 0; rsp_data; ++i) {
        DcmItem* item = nullptr;
        if (rsp_data->findAndGetSequenceItem(DCM_ReferencedImageBoxSequence, item, long(i)).bad() || !item)
            break;
        OFString cls, inst;
        item->findAndGetOFString(DCM_ReferencedSOPClassUID, cls);
        item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, inst);
        boxes.push_back({cls.c_str(), inst.c_str()});
    }
    // More image boxes than pictures is allowed, and the rest are sent nothing.
    if (boxes.size() < r_.pictures.size()) {
        release();
        return fail(print_result_parameter_error, QStringLiteral("the film box has %1 image boxes for %2 pictures")
                                                      .arg(boxes.size())
                                                      .arg(r_.pictures.size()));
    }
    if (!step())
        return abort(), print_result_aborted;

    // Image boxes, one per picture, in the order the pictures were added.
    for (size_t k = 0; k < r_.pictures.size(); ++k) {
        DcmDataset image;
        // Image box positions are 1-based, so picture k goes to position k + 1.
        image.putAndInsertUint16(DCM_ImageBoxPosition, Uint16(k + 1));
        DcmItem* seq_item = nullptr;
        image.findOrCreateSequenceItem(color_ ? DCM_BasicColorImageSequence : DCM_BasicGrayscaleImageSequence,
                                       seq_item, -2);
        QString why;
        // A picture that fails to encode aborts the association and ends the session as fatal.
        if (!encode_picture(*r_.pictures[k], *seq_item, why)) {
            abort();
            return fail(print_result_fatal, QStringLiteral("picture %1 not readable: %2").arg(k + 1).arg(why));
        }
        std::memset(&rq, 0, sizeof(rq));
        rq.CommandField = DIMSE_N_SET_RQ;
        rq.msg.NSetRQ.MessageID = next_id();
        // Each N-SET goes to the image box the printer listed at the same index, with the SOP
        // class the printer gave for it.
        copy_uid(rq.msg.NSetRQ.RequestedSOPClassUID, boxes[k].sop_class.c_str());
        copy_uid(rq.msg.NSetRQ.RequestedSOPInstanceUID, boxes[k].instance.c_str());
        rq.msg.NSetRQ.DataSetType = DIMSE_DATASET_PRESENT;
        rsp_data.reset();
        if (!request(rq, rq.msg.NSetRQ.MessageID, &image, DIMSE_N_SET_RSP, rsp, rsp_data))
            return network_failure("image box");
        if (const DIC_US status = response_head(rsp).status; !ok_or_trace(status, "image box N-SET"))
            return refused(print_result_print_error, QStringLiteral("image box %1").arg(k + 1),
                           "N-SET", status, DU_nsetStatusString(status));
        if (!step())
            return abort(), print_result_aborted;
    }

    // Print.
    std::memset(&rq, 0, sizeof(rq));
    rq.CommandField = DIMSE_N_ACTION_RQ;
    rq.msg.NActionRQ.MessageID = next_id();
    copy_uid(rq.msg.NActionRQ.RequestedSOPClassUID, UID_BasicFilmBoxSOPClass);
    copy_uid(rq.msg.NActionRQ.RequestedSOPInstanceUID, box_uid.c_str());
    rq.msg.NActionRQ.ActionTypeID = kActionPrint;
    rq.msg.NActionRQ.DataSetType = DIMSE_DATASET_NULL;
    rsp_data.reset();
    if (!request(rq, rq.msg.NActionRQ.MessageID, nullptr, DIMSE_N_ACTION_RSP, rsp, rsp_data))
        return network_failure("print");
    if (const DIC_US status = response_head(rsp).status; !ok_or_trace(status, "film box N-ACTION print"))
        return refused(print_result_print_error, QStringLiteral("the print"), "N-ACTION", status, DU_nactionStatusString(status));
    // The return value is ignored, so the progress function still sees the final step.
    step();  // the film is printed: a stop request now changes nothing

    // The film session goes, and its film box with it. The film is printed
    // already, so a failure here is only traced.
    std::memset(&rq, 0, sizeof(rq));
    rq.CommandField = DIMSE_N_DELETE_RQ;
    rq.msg.NDeleteRQ.MessageID = next_id();
    copy_uid(rq.msg.NDeleteRQ.RequestedSOPClassUID, UID_BasicFilmSessionSOPClass);
    copy_uid(rq.msg.NDeleteRQ.RequestedSOPInstanceUID, session_uid.c_str());
    rq.msg.NDeleteRQ.DataSetType = DIMSE_DATASET_NULL;
    rsp_data.reset();
    // An unanswered delete aborts the association but still counts as a printed film.
    if (!request(rq, rq.msg.NDeleteRQ.MessageID, nullptr, DIMSE_N_DELETE_RSP, rsp, rsp_data)) {
        trace(QStringLiteral("film session N-DELETE not answered"));
        abort();
        return print_result_ok;
    }
    ok_or_trace(response_head(rsp).status, "film session N-DELETE");
    release();
    return print_result_ok;
}

}  // namespace

// The dictionary is checked before any network use. cause may be null. When it is not, it receives
// why the session failed, or an empty string after a print.
int32_t run_print_session(const PrintSessionRequest& request, EtPrintProgress progress, void* user,
                          PrintTrace& trace, QString* cause)
{
    if (!dcmDataDict.isDictionaryLoaded()) {
        const QString why = QStringLiteral("no DICOM data dictionary is loaded");
        trace.line(why);
        if (cause)
            *cause = why;
        return print_result_configuration_error;
    }
    Session s(request, progress, user, trace);
    // The trace records the numeric result after the session, and its cause line, if any, comes
    // before it.
    const int32_t result = s.run();
    trace.line(QStringLiteral("result %1").arg(result));
    if (cause)
        *cause = s.cause();
    return result;
}

}  // namespace zv
