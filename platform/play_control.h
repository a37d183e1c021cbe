#pragma once
// The play control of a viewport: plays a multi-frame source and reports
// each position change on the user-interface thread. It lies behind the
// viewport's image control, which shows the frames it hands out.
#include "platform/bitmap.h"

#include <QWidget>
#include <memory>

class QTimer;

namespace zv {

class FrameSource;

class PlayControl : public QWidget {
    Q_OBJECT
public:
    explicit PlayControl(QWidget* parent = nullptr);
    ~PlayControl() override;

    int Tag = 0;
    bool AutoStart = true;
    int VideoWindowSizeMode = 0;
    // 1: play once and stop at the last frame; 0: endless.
    int PlayCount = 1;

    // Opening a source stops playback, seeks to frame 0 and, with AutoStart,
    // runs. A file that cannot be played leaves no source (FrameCount 0) and
    // LastError() says why.
    QString SourceFile() const { return source_file_; }
    void SetSourceFile(const QString& path);
    // The same with a source opened already (say from a data set a load has
    // read), so the file is not read again; path is the file it plays, as
    // SourceFile() tells. A null source leaves none, as a file that does not
    // play; error says why.
    void SetSource(std::unique_ptr<FrameSource> source, const QString& path, const QString& error = QString());
    QString LastError() const { return last_error_; }
    // Exact number of frames of the source; 0 without one.
    int FrameCount() const;

    // Speed relative to the source's own frame rate (25 fps when it gives none).
    double Rate() const { return rate_; }
    void SetRate(double rate);

    // Current frame from 0; writing it seeks (clamped to the source) and
    // reports the change.
    int CurrentFramePosition() const { return position_; }
    void SetCurrentFramePosition(int frame);

    void Run();
    void Pause();
    void Stop();
    bool IsRunning() const;

    // The frame shown now at its native depth; null without one. The time-out
    // is kept for the callers' sake: frames are decoded on this thread.
    BitmapPtr GrabFrame(int timeout_ms = 200);

signals:
    void clicked();
    void doubleClicked();
    // Queued to the user-interface thread after every position change.
    void trackingPositionChanged(double position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void advance();
    void report_position();
    void update_interval();

    std::unique_ptr<FrameSource> source_;
    QString source_file_;
    QString last_error_;
    double rate_ = 1.0;
    int position_ = 0;
    QTimer* timer_ = nullptr;
};

}  // namespace zv
