/*
 * Logs the exception currently being handled by rethrowing it and catching it again by type.
 */
#include "system/exception_log.h"

#include <QtGlobal>
#include <exception>

namespace zv {

void log_caught(const char* where) noexcept
{
    try {
        // With no exception in flight, this rethrow calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: an exception of unknown type", where);
    }
}

}  // namespace zv
