#pragma once
// The play control of a viewport: plays a multi-frame source and reports
// each position change on the user-interface thread. It lies behind the
// viewport's image control, which shows the frames it hands out. Frames are
// decoded on a thread of the control's own, a few ahead of the position;
// a ticker paces playback.
#include "imaging/bitmap.h"

#include <QWidget>
#include <memory>

namespace zv {

class FrameSource;
class FramePrefetcher;
class Ticker;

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
    // LastError() says why. The frame count is exact on return.
    QString SourceFile() const { return source_file_; }
    void SetSourceFile(const QString& path);
    // The same with a source opened already (say from a data set a load has
    // read), so the file is not read again; path is the file it plays, as
    // SourceFile() tells. A null source leaves none, as a file that does not
    // play; error says why.
    void SetSource(std::unique_ptr<FrameSource> source, const QString& path, const QString& error = QString());
    QString LastError() const { return last_error_; }
    // Exact number of frames of the source; 0 without one.
    int FrameCount() const { return count_; }

    // Speed relative to the source's own frame rate (25 fps when it gives
    // none). It holds for every source until written again.
    double Rate() const { return rate_; }
    void SetRate(double rate);
    // The source's own frame rate (0 without a source, or one that gives none).
    double SourceFrameRate() const { return source_fps_; }

    // Current frame from 0; writing it seeks (clamped to the source) and
    // reports the change once the frame is decoded.
    int CurrentFramePosition() const { return position_; }
    void SetCurrentFramePosition(int frame);

    void Run();
    void Pause();
    void Stop();
    bool IsRunning() const;

    // The frame at the current position at its native depth, waiting at most
    // timeout_ms for its decoding; null without a source, when the frame does
    // not decode or takes longer. After a position event it is there at once.
    BitmapPtr GrabFrame(int timeout_ms = 200);
    // Frame k (from 0) at its native depth, wherever the position stands:
    // the position, the frames shown and playback stay as they are. Waits at
    // most timeout_ms. True with the frame (null without a source, for a k
    // outside it or a frame that does not decode); false while it is still
    // being decoded, and asking again waits on for it.
    bool GrabFrameAt(int k, int timeout_ms, BitmapPtr* frame);
    // Changes whenever a source is set, also the same file again: frames
    // grabbed under one value all come from one source.
    unsigned long long SourceGeneration() const { return generation_; }

    // Paces playback with this ticker from now on (tests drive one by hand);
    // the control starts with a timer. Playback stops.
    void SetTicker(std::unique_ptr<Ticker> ticker);
    Ticker* ticker() const { return ticker_.get(); }
    // Milliseconds between two frames at the current rate, rounded; the
    // ticker keeps the fraction.
    int FrameInterval() const;

    // Since the source was set: position events sent, and ticks that found
    // the next frame not decoded yet (it is shown as soon as it is).
    struct PlayStats {
        long long shown = 0;
        long long late = 0;
    };
    PlayStats Stats() const { return stats_; }

signals:
    void clicked();
    void doubleClicked();
    // Queued to the user-interface thread after every position change, once
    // its frame is decoded; a seek overtaken by the next before its frame
    // was ready reports only the later position.
    void trackingPositionChanged(double position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void on_tick();
    void on_frame_ready(unsigned long long generation, int frame);
    bool next_position(int* next) const;
    void move_to(int frame);
    void report_position();
    void deliver_report();
    void catch_up();
    void update_interval();
    double frame_period_ms() const;

    std::unique_ptr<FramePrefetcher> frames_;
    std::unique_ptr<Ticker> ticker_;
    unsigned long long generation_ = 0;
    QString source_file_;
    QString last_error_;
    int count_ = 0;
    double source_fps_ = 0.0;
    double rate_ = 1.0;
    int position_ = 0;
    bool report_owed_ = false;   // a position event waits for its frame
    bool advance_owed_ = false;  // a tick came before the next frame was decoded
    PlayStats stats_;
};

}  // namespace zv
