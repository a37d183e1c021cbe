#pragma once
// Result codes of the image control and its pixel work. A call succeeds with
// 1; a failure is a negative code. The control either returns the code or
// throws ImageError carrying it, as its EnableMethodErrors setting says.
#include <QString>
#include <stdexcept>

namespace zv {

enum ImageResult : int {
    kSuccess = 1,
    kErrorNoMemory = -1,
    kErrorNoBitmap = -2,
    kErrorFileFormat = -9,
    kErrorFileOpen = -10,
    kErrorFileWrite = -11,
    kErrorInvalidParameter = -13,
    kErrorNotGrey = -20,
    kErrorNoBitmapList = -21,
    kErrorClipboard = -22,
};

inline QString image_error_text(int code)
{
    switch (code) {
    case kErrorNoMemory: return QStringLiteral("Not enough memory");
    case kErrorNoBitmap: return QStringLiteral("No bitmap");
    case kErrorFileFormat: return QStringLiteral("Invalid or unsupported file format");
    case kErrorFileOpen: return QStringLiteral("Cannot open file");
    case kErrorFileWrite: return QStringLiteral("Cannot write file");
    case kErrorInvalidParameter: return QStringLiteral("Invalid parameter");
    case kErrorNotGrey: return QStringLiteral("The bitmap is not greyscale");
    case kErrorNoBitmapList: return QStringLiteral("No bitmap list");
    case kErrorClipboard: return QStringLiteral("Clipboard not available");
    default: return QStringLiteral("Image error %1").arg(code);
    }
}

class ImageError : public std::runtime_error {
public:
    explicit ImageError(int code)
        : std::runtime_error(image_error_text(code).toStdString()), code_(code) {}
    // With what the system said, for a file that could not be written.
    ImageError(int code, const QString& detail)
        : std::runtime_error((detail.isEmpty() ? image_error_text(code) : image_error_text(code) + ": " + detail)
                                 .toStdString()),
          code_(code), detail_(detail) {}
    int code() const { return code_; }
    QString detail() const { return detail_; }

private:
    int code_;
    QString detail_;
};

// A code that failed as an exception, for the callers whose document returns
// its codes instead of throwing them.
inline void must(int code)
{
    if (code < 0)
        throw ImageError(code);
}

}  // namespace zv
