#pragma once
// Why a film print failed, in words the user can act on: the printer it went
// to (called AE title, host and port) and the cause that the network or the
// printer gave. The print session finds the cause; the messages of the main
// window and of the Film Composer name both. Plain functions that the
// program and the print plugin both hold.
#include <QString>
#include <cstdint>

namespace zv {

// The printer a print went to, and why it failed; an empty cause when the
// print did not fail or the session gave none.
struct PrintFailure {
    QString called_aet;
    QString host;
    int32_t port = 0;
    QString cause;
};

// "FILMPRINTER at 10.0.0.7, port 104"; the AE title is left out when empty.
QString printer_words(const PrintFailure& printer);

// A failed connection's system error number in words ("no route to host",
// "connection refused", "timed out" ...); empty for a number not named here.
QString network_error_words(int error_number);

// The cause of a connection that failed, from the network library's text of
// it: the words of the system error that the text ends with, else the text.
QString connection_failure_words(const QString& network_text);

// An association the printer rejected, from the result, source and reason
// codes of its A-ASSOCIATE-RJ, in words.
QString association_rejection_words(int result, int source, int reason);

// A request the printer answered with a failure status: what was asked
// ("the film session"), the DIMSE request ("N-CREATE"), the status and its
// meaning as the network library knows it (empty when it does not).
QString refused_request_words(const QString& what, const QString& request, uint16_t status, const QString& meaning);

}  // namespace zv
