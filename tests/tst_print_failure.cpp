// The words of a failed film print: the network's error of a connection
// (here also the ones no test printer on this machine can cause, a host
// without a route above all), an association rejection's codes, a refused
// request's status, and the message that names the printer and the cause.
#include "output/film_print_job.h"
#include "output/print_failure.h"

#include <QtTest>
#include <cerrno>
#include <cstring>

namespace {

// The network library's text of a connection that failed with error e: its
// own words, then the system's text of the error.
QString connection_text(int e)
{
    // The cause is the network library's prefix followed by this machine's own strerror text, so
    // rows built from it match whatever wording the local C library uses for that errno.
    return QStringLiteral("TCP Initialization Error: ") + QString::fromLocal8Bit(std::strerror(e));
}

// Builds the failure record that film_print_message reads; the messages test always passes port
// 104, which is why every expected text there says "port 104".
zv::PrintFailure printer(const QString& aet, const QString& host, int port, const QString& cause)
{
    zv::PrintFailure f;
    f.called_aet = aet;
    f.host = host;
    f.port = port;
    f.cause = cause;
    return f;
}

}  // namespace

class TestPrintFailure : public QObject {
    Q_OBJECT

private slots:
    void connection_failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cause");
        // Each row pairs a connection text with the short cause expected for it; the literal row
        // ending in "(Timeout)" shows that an attempt that ran out of time maps to "timed out"
        // just as ETIMEDOUT does.
        QTest::newRow("no route") << connection_text(EHOSTUNREACH) << "no route to host";
        QTest::newRow("network unreachable") << connection_text(ENETUNREACH) << "network unreachable";
        QTest::newRow("refused") << connection_text(ECONNREFUSED) << "connection refused";
        QTest::newRow("system time-out") << connection_text(ETIMEDOUT) << "timed out";
        QTest::newRow("attempt ran out of time")
            << "TCP Initialization Error: Operation now in progress (Timeout)" << "timed out";
        // A text with no mapped errno is returned unchanged, so the expected cause is the input
        // itself.
        QTest::newRow("an error named nowhere keeps its text")
            << connection_text(EPERM) << connection_text(EPERM);
        QTest::newRow("unknown host keeps its text")
            << "Attempt to connect to unknown host: filmprinter.example"
            << "Attempt to connect to unknown host: filmprinter.example";
    }
    void connection_failures()
    {
        QFETCH(QString, text);
        QFETCH(QString, cause);
        QCOMPARE(zv::connection_failure_words(text), cause);
    }

    void association_rejections_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("words");
        // The result code picks "permanently" (1) or "for the time being" (2), the source picks
        // who rejected, and the reason is read against the source: reason 1 is "no reason given"
        // from source 1 but "temporary congestion" from source 3.
        QTest::newRow("called AE title") << 1 << 1 << 7
                                         << "association rejected permanently by the printer: called AE title not "
                                            "recognized";
        QTest::newRow("calling AE title") << 1 << 1 << 3
                                          << "association rejected permanently by the printer: calling AE title "
                                             "not recognized";
        QTest::newRow("no reason") << 2 << 1 << 1
                                   << "association rejected for the time being by the printer: no reason given";
        QTest::newRow("protocol version")
            << 1 << 2 << 2
            << "association rejected permanently by the printer's DICOM protocol layer: protocol version not "
               "supported";
        QTest::newRow("congestion") << 2 << 3 << 1
                                    << "association rejected for the time being by the printer's network layer: "
                                       "temporary congestion";
        // Codes with no name fall back to their numbers: result 9, source 8 and reason 6 give
        // "(result 9) by source 8: reason 6".
        QTest::newRow("codes named nowhere") << 9 << 8 << 6
                                             << "association rejected (result 9) by source 8: reason 6";
    }
    void association_rejections()
    {
        QFETCH(int, result);
        QFETCH(int, source);
        QFETCH(int, reason);
        QFETCH(QString, words);
        QCOMPARE(zv::association_rejection_words(result, source, reason), words);
    }

    void refused_requests_data()
    {
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("words");
        QTest::newRow("meaning known") << "Failure: ProcessingFailure"
                                       << "the printer refused the print (N-ACTION status 0x0110: Failure: "
                                          "ProcessingFailure)";
        // An empty meaning drops the ": meaning" part, leaving only the request name and the
        // status written as four hex digits.
        QTest::newRow("meaning unknown") << "" << "the printer refused the print (N-ACTION status 0x0110)";
    }
    void refused_requests()
    {
        QFETCH(QString, meaning);
        QFETCH(QString, words);
        // The arguments are what was refused, the request name, the status and its meaning, in the
        // order they appear in the expected words.
        QCOMPARE(zv::refused_request_words(QStringLiteral("the print"), QStringLiteral("N-ACTION"), 0x0110, meaning),
                 words);
    }

    // A failure names the printer and the cause after the result's text; a
    // printed film says only that.
    void messages_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("aet");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        // Result 3 heads the text "Film Association Error", 5 "Film Print Error", 0 "Film Printed
        // Ok" with error false; an empty AE title leaves "printer host, port", no host and no AE
        // title drop the parentheses, and an empty cause drops the colon.
        QTest::newRow("no route") << 3 << "FILMPRINTER" << "10.0.0.7" << connection_text(EHOSTUNREACH) << true
                                  << "Film Association Error (printer FILMPRINTER at 10.0.0.7, port 104): no route "
                                     "to host";
        QTest::newRow("refused print") << 5 << "DRY" << "printer.local"
                                       << "the printer refused the print (N-ACTION status 0xc600)" << true
                                       << "Film Print Error (printer DRY at printer.local, port 104): the printer "
                                          "refused the print (N-ACTION status 0xc600)";
        QTest::newRow("no AE title, no cause") << 3 << "" << "10.0.0.7" << "" << true
                                               << "Film Association Error (printer 10.0.0.7, port 104)";
        QTest::newRow("no printer") << 3 << "" << "" << "no valid printer is set" << true
                                    << "Film Association Error: no valid printer is set";
        QTest::newRow("printed") << 0 << "FILMPRINTER" << "10.0.0.7" << "" << false << "Film Printed Ok";
    }
    void messages()
    {
        QFETCH(int, result);
        QFETCH(QString, aet);
        QFETCH(QString, host);
        QFETCH(QString, cause);
        QFETCH(bool, error);
        QFETCH(QString, text);
        // Causes in the network library's form go through connection_failure_words first, so the
        // "no route" row expects the short "no route to host"; other causes are passed as given.
        const QString words = cause.startsWith(QLatin1String("TCP")) ? zv::connection_failure_words(cause) : cause;
        const zv::FilmPrintMessage m = zv::film_print_message(result, printer(aet, host, 104, words));
        QCOMPARE(m.error, error);
        QCOMPARE(m.text, text);
    }
};

QTEST_GUILESS_MAIN(TestPrintFailure)
#include "tst_print_failure.moc"
