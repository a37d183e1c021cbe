#pragma once
// One print session of the print library on DCMTK's network layer: the
// association, the film session, the film box, one image box per picture,
// the print action, the deletion of the film session and the release.
#include "output/print_library.h"

#include <QImage>
#include <QString>
#include <string>
#include <vector>

namespace zv {

struct PrintSessionRequest {
    std::string calling_aet;
    std::string called_aet;
    std::string host;
    int32_t port = 0;
    int32_t flags = print_flags_default;
    PrintProfile profile;
    std::vector<const PackedDib*> pictures;
    PrintTimeouts timeouts;
};

// The trace of a session, one line per step. Writing it may fail: the
// session goes on without it.
class PrintTrace {
public:
    explicit PrintTrace(const QString& path);
    ~PrintTrace();
    void line(const QString& text);

private:
    struct File;
    File* file_ = nullptr;
};

// The Image Display Format of a film box: "STANDARD\columns,rows".
QString image_display_format(int32_t rows, int32_t cols);

// The 8-bit grey of a colour: ITU-R BT.601 luma, rounded; greys stay as they are.
uint8_t grey_of(QRgb colour);

// Runs the session and returns a print_result_* code; when it fails, *cause
// (when given) says why in words. Blocks the calling thread for as long as
// the printer takes, within the timeouts.
int32_t run_print_session(const PrintSessionRequest& request, EtPrintProgress progress, void* user,
                          PrintTrace& trace, QString* cause = nullptr);

}  // namespace zv
