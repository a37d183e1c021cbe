#pragma once
// Film printers for the tests, each stopped by its destructor:
// - Dcmprscp: DCMTK's print SCP (greyscale only) run as a process on
//   127.0.0.1 with a configuration written here; it stores every printed film
//   as a Stored Print object and Hardcopy Grayscale images, read back with DCMTK.
// - FakePrintScp: a print SCP on DCMTK's network layer in a thread, taking
//   Basic Color (and optionally Grayscale) Print Management, keeping what it
//   gets, and misbehaving on request.
// - SilentListener: a socket that takes connections and never answers.
// - FullListener: a socket whose queue of connections is full, so that a
//   further connection is never answered at all, as a host that is down.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DcmItem;
struct T_ASC_Association;

namespace zv_test {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
uint16_t free_port();

// One image box of a printed film as the printer stored it.
struct PrintedImage {
    int position = 0;
    int rows = 0;
    int columns = 0;
    int samples = 0;
    QString photometric;
    int planar = 0;
    // Grey: one byte a pixel; RGB: decoded to Format_RGB888 rows.
    QImage picture;
};

// One printed film.
struct PrintedFilm {
    QString display_format;
    QString film_size_id;
    QString orientation;
    QString magnification;
    QString border_density;
    QString empty_image_density;
    std::vector<PrintedImage> images;  // by position
};

class Dcmprscp {
public:
    // formats: the display formats the printer takes, "columns,rows" each.
    explicit Dcmprscp(const QStringList& formats = {"1,1", "1,2", "2,2", "2,3"});
    ~Dcmprscp();
    bool started() const { return started_; }
    uint16_t port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    QString aetitle() const { return QStringLiteral("FILMPRINTER"); }
    // The films stored so far, oldest first.
    std::vector<PrintedFilm> films() const;
    QString log() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    uint16_t port_ = 0;
    bool started_ = false;
};

class FakePrintScp {
public:
    // event_reports_only: the film session's N-CREATE is never answered; the
    // printer sends N-EVENT-REPORTs instead, one every few hundred
    // milliseconds, for as long as the association lasts.
    // takes_no_image_data: after the first image box's N-SET command the
    // printer reads nothing more, so a large picture cannot be sent.
    // reject_called_aet: every association is rejected, permanently, as a
    // printer does that does not know the called AE title.
    enum class Mode {
        normal,
        abort_after_association,
        refuse_film_box,
        refuse_image_box,
        refuse_print,
        event_reports_only,
        takes_no_image_data,
        reject_called_aet
    };
    explicit FakePrintScp(Mode mode = Mode::normal, bool accept_grey = false);
    ~FakePrintScp();
    uint16_t port() const { return port_; }
    bool listening() const { return listening_; }

    // What it received, once the association ended.
    int associations() const { return associations_; }
    // Event reports the viewer answered.
    int event_reports_answered() const { return event_reports_answered_; }
    bool printed() const { return printed_; }
    QString display_format() const;
    std::vector<PrintedImage> images() const;

private:
    void run();
    void serve(T_ASC_Association* assoc);
    void send_event_reports(T_ASC_Association* assoc, unsigned char pcid);
    Mode mode_;
    bool accept_grey_;
    uint16_t port_ = 0;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> associations_{0};
    std::atomic<int> event_reports_answered_{0};
    std::atomic<bool> printed_{false};
    mutable std::mutex mutex_;
    QString display_format_;
    std::vector<PrintedImage> images_;
    std::thread thread_;
};

class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    uint16_t port() const { return port_; }
    bool listening() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class FullListener {
public:
    FullListener();
    ~FullListener();
    uint16_t port() const { return port_; }
    bool listening() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> waiting_;
};

// The picture of one image item (Basic Grayscale or Color Image Sequence item,
// or a stored Hardcopy Grayscale image), decoded by its own attributes.
PrintedImage printed_image_of(DcmItem& item, int position);

}  // namespace zv_test
