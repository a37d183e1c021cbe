#include "app/database_backup.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

// An open file descriptor closed on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

qint64 read_some(int fd, char* buffer, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

}  // namespace

bool copy_over_backup(const QString& database, const QString& backup)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer that never comes. The kind is checked on the open descriptor,
    // so a swap between a check and the open cannot slip a device in.
    Fd in;
    in.fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in.fd < 0)
        return false;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDatabaseBackupBytes)
        return false;
    QTemporaryFile staging(backup + QStringLiteral(".XXXXXX"));
    if (!staging.open())
        return false;
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const qint64 n = read_some(in.fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        copied += n;
        // A file that grows while it is copied is not copied without end.
        if (copied > kMaxDatabaseBackupBytes)
            return false;
        if (staging.write(buffer, n) != n)
            return false;
    }
    if (!staging.flush() || ::fsync(staging.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(backup).constData()) != 0)
        return false;
    staging.setAutoRemove(false);
    return true;
}

}  // namespace zv
