/*
 * Turns the details of a failed film print into text a user can act on: the printer's AE title,
 * host and port, system error numbers, the network library's error text, association rejection
 * codes and refused DIMSE statuses. Each lookup is a linear scan over a small constant table. An
 * unknown code falls back to its number, or to the text it was given. The functions keep no state.
 */
#include "output/print_failure.h"

#include <cerrno>
#include <cstring>

namespace zv {

namespace {

// The result, source and reason codes of an association rejection, as the
// A-ASSOCIATE-RJ carries them.
constexpr int kRejectedPermanent = 1;
constexpr int kRejectedTransient = 2;
constexpr int kSourceServiceUser = 1;
constexpr int kSourceProviderAcse = 2;
constexpr int kSourceProviderPresentation = 3;

// Reason numbers mean different things per source, so the table is keyed by the pair. Reason 2,
// for example, is a context name for the user but a protocol version for ACSE.
struct Reason {
    int source;
    int reason;
    const char* words;
};

constexpr Reason kReasons[] = {
    {kSourceServiceUser, 1, "no reason given"},
    {kSourceServiceUser, 2, "application context name not supported"},
    {kSourceServiceUser, 3, "calling AE title not recognized"},
    {kSourceServiceUser, 7, "called AE title not recognized"},
    {kSourceProviderAcse, 1, "no reason given"},
    {kSourceProviderAcse, 2, "protocol version not supported"},
    {kSourceProviderPresentation, 1, "temporary congestion"},
    {kSourceProviderPresentation, 2, "local limit exceeded"},
};

struct NetworkError {
    int number;
    const char* words;
};

// The errors a connection to a printer meets in practice.
constexpr NetworkError kNetworkErrors[] = {
    {EHOSTUNREACH, "no route to host"},
    {ENETUNREACH, "network unreachable"},
    {ECONNREFUSED, "connection refused"},
    {ETIMEDOUT, "timed out"},
    {EHOSTDOWN, "host is down"},
    {ECONNRESET, "connection reset by the printer"},
    {ECONNABORTED, "connection aborted"},
    {EADDRNOTAVAIL, "address not available"},
    {ENETDOWN, "network is down"},
};

// The network library marks a connection attempt that ran out of time so,
// after the system's text of the error in progress.
const QLatin1String kTimeoutMark("(Timeout)");

}  // namespace

QString printer_words(const PrintFailure& p)
{
    // Gives "AE at host, port 104", or just "host, port 104" when the called AE title is empty.
    const QString where = QStringLiteral("%1, port %2").arg(p.host).arg(p.port);
    return p.called_aet.isEmpty() ? where : p.called_aet + QStringLiteral(" at ") + where;
}

QString network_error_words(int error_number)
{
    // The first entry with a matching number wins. An unlisted number gives an empty string.
    for (const NetworkError& e : kNetworkErrors)
        if (e.number == error_number)
            return QString::fromLatin1(e.words);
    return {};
}

QString connection_failure_words(const QString& network_text)
{
    // Trimmed first, so trailing whitespace cannot hide the timeout mark or the system text.
    const QString text = network_text.trimmed();
    // The timeout mark is checked before the system texts and always yields "timed out".
    if (text.endsWith(kTimeoutMark))
        return network_error_words(ETIMEDOUT);
    // The library's text ends with the system's own text of the error, in
    // the language of this process.
    for (const NetworkError& e : kNetworkErrors)
        if (text.endsWith(QString::fromLocal8Bit(std::strerror(e.number)), Qt::CaseInsensitive))
            return QString::fromLatin1(e.words);
    // Text matching no known error comes back whole (trimmed) as the cause.
    return text;
}

QString association_rejection_words(int result, int source, int reason)
{
    QString how;
    switch (result) {
    case kRejectedPermanent: how = QStringLiteral("permanently"); break;
    case kRejectedTransient: how = QStringLiteral("for the time being"); break;
    // An unknown result still shows its number, for example "(result 9)".
    default: how = QStringLiteral("(result %1)").arg(result); break;
    }
    QString by;
    switch (source) {
    case kSourceServiceUser: by = QStringLiteral("the printer"); break;
    case kSourceProviderAcse: by = QStringLiteral("the printer's DICOM protocol layer"); break;
    case kSourceProviderPresentation: by = QStringLiteral("the printer's network layer"); break;
    default: by = QStringLiteral("source %1").arg(source); break;
    }
    // This number is kept unless the table names the pair. For example, (1, 1, 7) yields
    // "association rejected permanently by the printer: called AE title not recognized".
    QString why = QStringLiteral("reason %1").arg(reason);
    for (const Reason& r : kReasons)
        if (r.source == source && r.reason == reason)
            why = QString::fromLatin1(r.words);
    return QStringLiteral("association rejected %1 by %2: %3").arg(how, by, why);
}

QString refused_request_words(const QString& what, const QString& request, uint16_t status, const QString& meaning)
{
    // The first arg fills %1 and %2, and the status fills %3, zero-padded to four hex digits: 0x1a
    // becomes "001a".
    QString text = QStringLiteral("the printer refused %1 (%2 status 0x%3")
                       .arg(what, request)
                       .arg(status, 4, 16, QLatin1Char('0'));
    if (!meaning.isEmpty())
        text += QStringLiteral(": ") + meaning;
    // The closing parenthesis is added after the optional meaning, so the meaning sits inside the
    // parentheses.
    return text + QLatin1Char(')');
}

}  // namespace zv
