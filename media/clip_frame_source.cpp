// ClipFrameSource on the program's side: it loads the clip plugin and
// forwards every call to the decoder the plugin opened.
#include "media/ffmpeg_frame_source.h"

#include "media/clip_module.h"

#include <QFileInfo>

namespace zv {

// Decides by the file name's suffix alone, compared in lower case, so "scan.AVI" counts as a clip;
// a name without a suffix matches none.
bool is_clip_file_name(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("avi") || ext == QLatin1String("mpg") || ext == QLatin1String("mpeg") ||
           ext == QLatin1String("mpv");
}

ClipFrameSource::ClipFrameSource(std::unique_ptr<ClipDecoder> decoder) : d_(std::move(decoder)) {}
ClipFrameSource::~ClipFrameSource() = default;

std::unique_ptr<ClipFrameSource> ClipFrameSource::open(const QString& path, QString* error,
                                                        const ClipSourceOptions& options, bool* too_large)
{
    // Cleared first, so a plugin that fails to load leaves it false; only the plugin's open_clip
    // may set it true.
    if (too_large)
        *too_large = false;
    QString why;
    // The plugin loads at most once per process; while it is missing, each open tries again and
    // reports why.
    const ClipModule* module = clip_module(&why);
    if (!module) {
        if (error)
            *error = why;
        return nullptr;
    }
    // The plugin fills error and too_large itself; the decoder it returns is owned from here on.
    std::unique_ptr<ClipDecoder> decoder(module->open_clip(path, options, error, too_large));
    if (!decoder)
        return nullptr;
    return std::unique_ptr<ClipFrameSource>(new ClipFrameSource(std::move(decoder)));
}

// Every call forwards to d_, which open never leaves null.
int ClipFrameSource::frame_count() const { return d_->frame_count(); }
double ClipFrameSource::frame_rate() const { return d_->frame_rate(); }
BitmapPtr ClipFrameSource::frame(int k) { return d_->frame(k); }
long long ClipFrameSource::pictures_decoded() const { return d_->pictures_decoded(); }
long long ClipFrameSource::repositionings() const { return d_->repositionings(); }
long long ClipFrameSource::rereadings() const { return d_->rereadings(); }
int ClipFrameSource::start_frame_for(int k) const { return d_->start_frame_for(k); }
size_t ClipFrameSource::cached_bytes() const { return d_->cached_bytes(); }
QString ClipFrameSource::too_large() const { return d_->too_large(); }

}  // namespace zv
