#pragma once
// A file read through a few bytes of the caller's own in front: `head`, then
// the file's bytes from `from` on. Qt's picture readers read one page of a
// multi-page file this way without walking to it: a TIFF whose header names
// page k's directory as its first (the rest of the file in place, so every
// offset in it holds), a GIF whose first frame is frame k (the file's header
// and colour table, then the file from frame k on).
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace zv {

class SplicedFile : public QIODevice {
public:
    SplicedFile(const QString& path, QByteArray head, qint64 from);

    // Opens the file for reading; false when it cannot be read.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    QFile file_;
    const QByteArray head_;
    const qint64 from_;
    qint64 cursor_ = 0;  // where the next read starts, in the spliced bytes
};

}  // namespace zv
