/*
 * Reads the spliced bytes in order: what is left of the held head first, then the file's bytes
 * from from_ on, with cursor_ holding the position in the spliced sequence. open refuses writing,
 * opens the file below read-only and resets cursor_. seek moves cursor_ only, and readData turns
 * it into a file offset as it reads.
 */
#include "imaging/spliced_file.h"

#include <algorithm>
#include <cstring>

namespace zv {

SplicedFile::SplicedFile(const QString& path, QByteArray head, qint64 from)
    : file_(path), head_(std::move(head)), from_(std::max<qint64>(0, from))
{
}

bool SplicedFile::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !file_.open(QIODevice::ReadOnly))
        return false;
    cursor_ = 0;
    // Unbuffered: every read comes here at the reader's own position, and
    // the file below buffers already.
    return QIODevice::open(mode | Unbuffered);
}

void SplicedFile::close()
{
    QIODevice::close();
    file_.close();
}

qint64 SplicedFile::size() const
{
    // A from_ past the file's end adds no file bytes: a 10-byte head over a 100-byte file from 40
    // gives 110 - 40 = 70.
    return head_.size() + std::max<qint64>(0, file_.size() - from_);
}

bool SplicedFile::seek(qint64 pos)
{
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    cursor_ = pos;
    return true;
}

qint64 SplicedFile::readData(char* data, qint64 max)
{
    qint64 done = 0;
    if (cursor_ < head_.size() && max > 0) {
        done = std::min<qint64>(max, head_.size() - cursor_);
        std::memcpy(data, head_.constData() + cursor_, size_t(done));
        cursor_ += done;
    }
    if (done < max) {
        // Spliced position p past the head is file offset from_ + p - head size: head 10, from 40
        // and cursor 15 read at 45.
        const qint64 at = from_ + (cursor_ - head_.size());
        if (file_.pos() != at && !file_.seek(at))
            return done > 0 ? done : -1;
        const qint64 n = file_.read(data + done, max - done);
        if (n < 0)
            return done > 0 ? done : -1;
        cursor_ += n;
        done += n;
    }
    return done;
}

qint64 SplicedFile::writeData(const char* /*data*/, qint64 /*len*/)
{
    return -1;
}

}  // namespace zv
