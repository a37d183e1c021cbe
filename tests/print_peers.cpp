/*
 * Stands up DICOM print peers on loopback for tests. Dcmprscp generates a printer config, starts
 * dcmprscp on a free port and waits until the port answers; films() then reads the stored print
 * database it leaves behind. FakePrintScp runs a DCMTK acceptor on its own thread and answers
 * print requests according to its Mode, recording the display format and received images under a
 * mutex for the test thread. SilentListener and FullListener are bare sockets that complete no
 * association. printed_image_of turns a pixel item from either source into a PrintedImage whose
 * picture is a QImage.
 */
#include "tests/print_peers.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <map>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv_test {

namespace {

// Reads back the port the system picked when the socket was bound to port 0; a return of 0 means
// the lookup failed.
uint16_t bound_port(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// Binds to loopback only, and port 0 means any free port. If bind or listen fails the socket is
// closed and -1 returned, so callers only test the sign.
int listen_socket(uint16_t port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the element's whole value string, with several values still joined by backslashes, or an
// empty string when the tag is missing.
QString text_of(DcmItem& item, const DcmTagKey& tag)
{
    OFString v;
    if (item.findAndGetOFStringArray(tag, v).good())
        return QString::fromLatin1(v.c_str());
    return {};
}

// A missing element reads as 0, so an absent PlanarConfiguration is treated as interleaved
// samples.
int number_of(DcmItem& item, const DcmTagKey& tag)
{
    Uint16 v = 0;
    return item.findAndGetUint16(tag, v).good() ? int(v) : 0;
}

// A successful connect means something accepts on the port; the Dcmprscp constructor uses this to
// tell that the printer is ready.
bool port_answers(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Lets the system choose a free port by binding to port 0, then closes the socket so a peer can
// bind that number. Returns 0 when no socket could be made.
uint16_t free_port()
{
    const int fd = listen_socket(0, 1);
    if (fd < 0)
        return 0;
    const uint16_t port = bound_port(fd);
    ::close(fd);
    return port;
}

// The caller supplies the position: 0 for images read from the database, the image box position
// for images received by FakePrintScp. Without readable pixel data the sizes are still filled in
// but the picture stays null.
PrintedImage printed_image_of(DcmItem& item, int position)
{
    PrintedImage p;
    p.position = position;
    p.rows = number_of(item, DCM_Rows);
    p.columns = number_of(item, DCM_Columns);
    p.samples = number_of(item, DCM_SamplesPerPixel);
    p.planar = number_of(item, DCM_PlanarConfiguration);
    p.photometric = text_of(item, DCM_PhotometricInterpretation);
    const Uint8* px = nullptr;
    unsigned long count = 0;
    if (item.findAndGetUint8Array(DCM_PixelData, px, &count).bad() || !px)
        return p;
    // Only one-sample and three-sample images with enough bytes get a picture; any other layout
    // leaves it null.
    const size_t n = size_t(p.rows) * size_t(p.columns);
    // Rows are copied one at a time because QImage pads each scan line to four bytes; for example,
    // a three-column image has four-byte lines.
    if (p.samples == 1 && count >= n) {
        p.picture = QImage(p.columns, p.rows, QImage::Format_Grayscale8);
        for (int y = 0; y < p.rows; ++y)
            memcpy(p.picture.scanLine(y), px + size_t(y) * size_t(p.columns), size_t(p.columns));
    } else if (p.samples == 3 && count >= 3 * n) {
        p.picture = QImage(p.columns, p.rows, QImage::Format_RGB888);
        for (int y = 0; y < p.rows; ++y) {
            uchar* row = p.picture.scanLine(y);
            for (int x = 0; x < p.columns; ++x) {
                const size_t i = size_t(y) * size_t(p.columns) + size_t(x);
                // Planar configuration 1 stores all red values, then all green, then all blue;
                // otherwise the three samples of each pixel sit together. In a 2 x 2 image the
                // green of pixel 1 is px[4 + 1] in planar form and px[3 + 1] when interleaved.
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = p.planar == 1 ? px[size_t(c) * n + i] : px[3 * i + size_t(c)];
            }
        }
    }
    return p;
}

// ---- dcmprscp -------------------------------------------------------------------

Dcmprscp::Dcmprscp(const QStringList& formats)
{
    // The port is chosen before the config is written because dcmprscp takes it from that file.
    port_ = free_port();
    const QString db = dir_.path() + "/database";
    QDir().mkpath(db);
    // The display formats are joined with backslashes, the multi-value separator in this config.
    // The printer is named FILMPRINTER, which -p selects below, and the database directory is
    // where films() later looks. DeletePrintJobs is false so stored prints remain on disc to be
    // read back.
    const QString cfg = QStringLiteral(
                            "[[GENERAL]]\n"
                            "[DATABASE]\n"
                            "Directory = %1\n"
                            "[PRINT]\n"
                            "DetailedLog = false\n"
                            "BinaryLog = false\n"
                            "DeletePrintJobs = false\n"
                            "[[COMMUNICATION]]\n"
                            "[FILMPRINTER]\n"
                            "Aetitle = FILMPRINTER\n"
                            "Description = test film printer\n"
                            "Hostname = localhost\n"
                            "Port = %2\n"
                            "Type = LOCALPRINTER\n"
                            "ImplicitOnly = false\n"
                            "DisableNewVRs = false\n"
                            "MaxPDU = 32768\n"
                            "DisplayFormat = %3\n"
                            "FilmDestination = MAGAZINE\\PROCESSOR\n"
                            "FilmSizeID = 14INX17IN\\8INX10IN\n"
                            "MagnificationType = CUBIC\\REPLICATE\n"
                            "MediumType = BLUE FILM\\PAPER\n"
                            "BorderDensity = BLACK\\WHITE\n"
                            "EmptyImageDensity = BLACK\\WHITE\n"
                            "MaxDensity = 320\n"
                            "MinDensity = 20\n"
                            "SupportsPresentationLUT = false\n"
                            "Supports12Bit = true\n"
                            "SupportsImageSize = true\n"
                            "SupportsTrim = true\n")
                            .arg(db)
                            .arg(port_)
                            .arg(formats.join(QLatin1Char('\\')));
    QFile f(dir_.path() + "/printer.cfg");
    // If the config cannot be written, the constructor returns before any process starts and never
    // sets started_.
    if (!f.open(QIODevice::WriteOnly) || f.write(cfg.toLatin1()) < 0)
        return;
    f.close();
    process_.setWorkingDirectory(dir_.path());
    // Merged channels let log() return standard output and standard error as one text.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test program that crashes cannot stop its printer: the printer ends
    // with the program that started it, so no run leaves one listening.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QStringLiteral("dcmprscp"),
                   {QStringLiteral("-c"), f.fileName(), QStringLiteral("-p"), QStringLiteral("FILMPRINTER")});
    if (!process_.waitForStarted(5000))
        return;
    // Polls every 50 ms for up to five seconds until the port accepts a connection, and gives up
    // early if the process exits. started_ is set only when a connection succeeded.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        if (port_answers(port_)) {
            started_ = true;
            break;
        }
        QThread::msleep(50);
    }
}

Dcmprscp::~Dcmprscp()
{
    // The process is killed and then waited for, up to five seconds, so it has normally ended by
    // the time the destructor returns.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString Dcmprscp::log() const
{
    // readAll takes the buffered output away, so each call returns only what arrived since the
    // last one. const_cast is needed because reading changes the QProcess.
    return QString::fromLocal8Bit(const_cast<QProcess&>(process_).readAll());
}

// Loads every .dcm file under the database. Hardcopy grayscale images are keyed by SOP instance
// UID, and Stored Print objects are kept for a second pass; files that fail to load or have
// another class are skipped.
std::vector<PrintedFilm> Dcmprscp::films() const
{
    // Stored Print objects and the Hardcopy Grayscale images they refer to.
    std::map<QString, PrintedImage> images;
    struct Sp {
        QString when;
        std::unique_ptr<DcmFileFormat> file;
    };
    std::vector<Sp> prints;
    QDirIterator it(dir_.path() + "/database", {QStringLiteral("*.dcm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        auto ff = std::make_unique<DcmFileFormat>();
        if (ff->loadFile(QFile::encodeName(path).constData()).bad())
            continue;
        DcmDataset* ds = ff->getDataset();
        const QString cls = text_of(*ds, DCM_SOPClassUID);
        if (cls == QLatin1String(UID_RETIRED_HardcopyGrayscaleImageStorage)) {
            images[text_of(*ds, DCM_SOPInstanceUID)] = printed_image_of(*ds, 0);
        } else if (cls == QLatin1String(UID_RETIRED_StoredPrintStorage)) {
            // Creation date, then time, then UID are joined into one sort key, so prints come out
            // in creation order, with the UID breaking ties.
            const QString when = text_of(*ds, DCM_InstanceCreationDate) + text_of(*ds, DCM_InstanceCreationTime) +
                                 text_of(*ds, DCM_SOPInstanceUID);
            // The loaded file is moved into the list so its data set can still be read after the
            // scan.
            prints.push_back({when, std::move(ff)});
        }
    }
    std::sort(prints.begin(), prints.end(), [](const Sp& a, const Sp& b) { return a.when < b.when; });

    std::vector<PrintedFilm> films;
    for (Sp& sp : prints) {
        DcmDataset& ds = *sp.file->getDataset();
        PrintedFilm film;
        DcmItem* box = nullptr;
        // Film settings come from the first film box content item; without one they stay empty.
        if (ds.findAndGetSequenceItem(DCM_RETIRED_FilmBoxContentSequence, box, 0).good() && box) {
            film.display_format = text_of(*box, DCM_ImageDisplayFormat);
            film.film_size_id = text_of(*box, DCM_FilmSizeID);
            film.orientation = text_of(*box, DCM_FilmOrientation);
            film.magnification = text_of(*box, DCM_MagnificationType);
            film.border_density = text_of(*box, DCM_BorderDensity);
            film.empty_image_density = text_of(*box, DCM_EmptyImageDensity);
        }
        // Walks the image box items until the index runs past the end. A box with no reference, or
        // one whose image is not in the database, is skipped.
        for (long i = 0;; ++i) {
            DcmItem* ib = nullptr;
            if (ds.findAndGetSequenceItem(DCM_RETIRED_ImageBoxContentSequence, ib, i).bad() || !ib)
                break;
            DcmItem* ref = nullptr;
            if (ib->findAndGetSequenceItem(DCM_ReferencedImageSequence, ref, 0).bad() || !ref)
                continue;
            const auto found = images.find(text_of(*ref, DCM_ReferencedSOPInstanceUID));
            if (found == images.end())
                continue;
            PrintedImage img = found->second;
            // The copied image takes the box's position in place of the 0 it got when it was read.
            img.position = number_of(*ib, DCM_ImageBoxPosition);
            film.images.push_back(img);
        }
        // Sorting by position makes film.images follow box positions rather than sequence order.
        std::sort(film.images.begin(), film.images.end(),
                  [](const PrintedImage& a, const PrintedImage& b) { return a.position < b.position; });
        films.push_back(std::move(film));
    }
    return films;
}

// ---- Fake print SCP ---------------------------------------------------------------

FakePrintScp::FakePrintScp(Mode mode, bool accept_grey) : mode_(mode), accept_grey_(accept_grey)
{
    // run() starts on its own thread. The constructor then polls every 10 ms for up to five
    // seconds until listening_ is set, so a test can connect once construction is done. If the
    // network cannot be set up, it returns after the full wait with listening_ still false.
    port_ = free_port();
    thread_ = std::thread([this] { run(); });
    const QDeadlineTimer deadline(5000);
    while (!listening_ && !deadline.hasExpired())
        QThread::msleep(10);
}

FakePrintScp::~FakePrintScp()
{
    // run and the waits in serve and send_event_reports check stop_, so join returns once the
    // thread has seen it.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

QString FakePrintScp::display_format() const
{
    // The lock is needed because serve writes these fields on the acceptor thread.
    std::lock_guard<std::mutex> lock(mutex_);
    return display_format_;
}

std::vector<PrintedImage> FakePrintScp::images() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return images_;
}

void FakePrintScp::run()
{
    T_ASC_Network* net = nullptr;
    if (ASC_initializeNetwork(NET_ACCEPTOR, port_, 5, &net).bad())
        return;
    listening_ = true;
    while (!stop_) {
        T_ASC_Association* assoc = nullptr;
        // A non-blocking receive with a one-second timeout wakes the loop every second to check
        // stop_.
        const OFCondition c =
            ASC_receiveAssociation(net, &assoc, ASC_DEFAULTMAXPDU, nullptr, nullptr, OFFalse, DUL_NOBLOCK, 1);
        if (c.good()) {
            ++associations_;
            // Associations are served one at a time on this thread, so a second client waits until
            // serve returns.
            serve(assoc);
        }
        // assoc can be set even when the receive failed, so it is dropped and destroyed in either
        // case.
        if (assoc) {
            ASC_dropSCPAssociation(assoc);
            ASC_destroyAssociation(&assoc);
        }
    }
    ASC_dropNetwork(&net);
}

void FakePrintScp::serve(T_ASC_Association* assoc)
{
    // The association is rejected before any context is accepted, with the reason that the called
    // AE title is not recognised.
    if (mode_ == Mode::reject_called_aet) {
        T_ASC_RejectParameters rej{ASC_RESULT_REJECTEDPERMANENT, ASC_SOURCE_SERVICEUSER,
                                   ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED};
        ASC_rejectAssociation(assoc, &rej);
        return;
    }
    // Colour print management is always accepted and greyscale only when accept_grey_ is set.
    const char* ts[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
    std::vector<const char*> classes = {UID_BasicColorPrintManagementMetaSOPClass};
    if (accept_grey_)
        classes.push_back(UID_BasicGrayscalePrintManagementMetaSOPClass);
    ASC_acceptContextsWithPreferredTransferSyntaxes(assoc->params, classes.data(), int(classes.size()), ts, 2);
    if (ASC_acknowledgeAssociation(assoc).bad())
        return;
    // The association is aborted right after it is acknowledged, before any message is read.
    if (mode_ == Mode::abort_after_association) {
        ASC_abortAssociation(assoc);
        return;
    }
    std::string session_uid, box_uid;
    bool color = false;
    int rows = 0, cols = 0;
    // Each pass takes one request and sends one response. The loop ends on a release, on a failed
    // receive including ten seconds of silence, on an unknown command, or on a failed send.
    for (;;) {
        T_ASC_PresentationContextID pcid = 0;
        T_DIMSE_Message rq;
        DcmDataset* detail = nullptr;
        OFCondition c = DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, 10, &pcid, &rq, &detail);
        // The command's detail data set is not used, so it is freed at once.
        delete detail;
        if (c == DUL_PEERREQUESTEDRELEASE) {
            ASC_acknowledgeRelease(assoc);
            return;
        }
        if (c.bad())
            return;
        T_ASC_PresentationContext pc;
        ASC_findAcceptedPresentationContext(assoc->params, pcid, &pc);
        // Colour or grey is decided for each message by the context it came on, so an N-SET reads
        // the matching image sequence.
        color = std::string(pc.abstractSyntax) == UID_BasicColorPrintManagementMetaSOPClass;

        T_DIMSE_Message rsp;
        memset(&rsp, 0, sizeof(rsp));
        std::unique_ptr<DcmDataset> data, reply;
        auto receive_data = [&]() {
            DcmDataset* d = nullptr;
            DIMSE_receiveDataSetInMemory(assoc, DIMSE_NONBLOCKING, 10, &pcid, &d, nullptr, nullptr);
            data.reset(d);
        };
        char uid[100];
        switch (rq.CommandField) {
        case DIMSE_N_CREATE_RQ: {
            receive_data();
            // In this mode the film session create is never answered; the peer sends event reports
            // until it is stopped.
            if (mode_ == Mode::event_reports_only &&
                std::string(rq.msg.NCreateRQ.AffectedSOPClassUID) == UID_BasicFilmSessionSOPClass) {
                send_event_reports(assoc, pcid);
                return;
            }
            T_DIMSE_N_CreateRSP& r = rsp.msg.NCreateRSP;
            rsp.CommandField = DIMSE_N_CREATE_RSP;
            r.MessageIDBeingRespondedTo = rq.msg.NCreateRQ.MessageID;
            OFStandard::strlcpy(r.AffectedSOPClassUID, rq.msg.NCreateRQ.AffectedSOPClassUID, sizeof(DIC_UI));
            OFStandard::strlcpy(r.AffectedSOPInstanceUID, dcmGenerateUniqueIdentifier(uid), sizeof(DIC_UI));
            r.opts = O_NCREATE_AFFECTEDSOPCLASSUID | O_NCREATE_AFFECTEDSOPINSTANCEUID;
            r.DataSetType = DIMSE_DATASET_NULL;
            // A film session create keeps its UID, and any other create is treated as a film box.
            if (std::string(rq.msg.NCreateRQ.AffectedSOPClassUID) == UID_BasicFilmSessionSOPClass) {
                session_uid = r.AffectedSOPInstanceUID;
            } else {
                box_uid = r.AffectedSOPInstanceUID;
                const QString format = data ? text_of(*data, DCM_ImageDisplayFormat) : QString();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    display_format_ = format;
                }
                // A display format such as STANDARD\2,3 gives columns 2 and rows 3, and so six
                // image box references below. A missing or non-numeric part gives 0, which means
                // no boxes.
                const QStringList cr = format.section(u'\\', 1).split(u',');
                cols = cr.value(0).toInt();
                rows = cr.value(1).toInt();
                if (mode_ == Mode::refuse_film_box) {
                    r.DimseStatus = 0x0106;  // invalid attribute value
                    r.opts = O_NCREATE_AFFECTEDSOPCLASSUID;
                } else {
                    reply = std::make_unique<DcmDataset>();
                    for (int i = 0; i < rows * cols; ++i) {
                        DcmItem* item = nullptr;
                        // An item number of -2 appends a new item to the sequence on each pass.
                        reply->findOrCreateSequenceItem(DCM_ReferencedImageBoxSequence, item, -2);
                        item->putAndInsertString(DCM_ReferencedSOPClassUID, color ? UID_BasicColorImageBoxSOPClass
                                                                                  : UID_BasicGrayscaleImageBoxSOPClass);
                        item->putAndInsertString(DCM_ReferencedSOPInstanceUID, dcmGenerateUniqueIdentifier(uid));
                    }
                    r.DataSetType = DIMSE_DATASET_PRESENT;
                }
            }
            break;
        }
        case DIMSE_N_SET_RQ: {
            // Neither reads the data nor answers; it just waits until stopped, so the client gets
            // no response.
            if (mode_ == Mode::takes_no_image_data) {
                while (!stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return;
            }
            receive_data();
            T_DIMSE_N_SetRSP& r = rsp.msg.NSetRSP;
            rsp.CommandField = DIMSE_N_SET_RSP;
            r.MessageIDBeingRespondedTo = rq.msg.NSetRQ.MessageID;
            r.DataSetType = DIMSE_DATASET_NULL;
            // An image is recorded only when data arrived with a first item in the sequence that
            // matches the context. The position is 0 when the element is missing.
            if (data) {
                Uint16 position = 0;
                data->findAndGetUint16(DCM_ImageBoxPosition, position);
                DcmItem* item = nullptr;
                if (data->findAndGetSequenceItem(color ? DCM_BasicColorImageSequence : DCM_BasicGrayscaleImageSequence,
                                                 item, 0)
                        .good() &&
                    item) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    images_.push_back(printed_image_of(*item, position));
                }
            }
            // The status is set whether or not an image was recorded, so an N-SET without data is
            // answered the same way.
            r.DimseStatus = mode_ == Mode::refuse_image_box ? 0xC603 : 0x0000;
            break;
        }
        case DIMSE_N_ACTION_RQ: {
            T_DIMSE_N_ActionRSP& r = rsp.msg.NActionRSP;
            rsp.CommandField = DIMSE_N_ACTION_RSP;
            r.MessageIDBeingRespondedTo = rq.msg.NActionRQ.MessageID;
            r.DataSetType = DIMSE_DATASET_NULL;
            r.DimseStatus = mode_ == Mode::refuse_print ? 0xC602 : 0x0000;
            // printed_ is set only for a print action that this mode accepts.
            if (mode_ != Mode::refuse_print)
                printed_ = true;
            break;
        }
        case DIMSE_N_DELETE_RQ: {
            T_DIMSE_N_DeleteRSP& r = rsp.msg.NDeleteRSP;
            rsp.CommandField = DIMSE_N_DELETE_RSP;
            r.MessageIDBeingRespondedTo = rq.msg.NDeleteRQ.MessageID;
            r.DataSetType = DIMSE_DATASET_NULL;
            r.DimseStatus = 0x0000;
            break;
        }
        // Any other command aborts the association.
        default:
            ASC_abortAssociation(assoc);
            return;
        }
        // reply is set only for a film box create that was not refused, so every other response
        // carries no data set.
        if (DIMSE_sendMessageUsingMemoryData(assoc, pcid, &rsp, nullptr, reply.get(), nullptr, nullptr).bad())
            return;
    }
}

void FakePrintScp::send_event_reports(T_ASC_Association* assoc, T_ASC_PresentationContextID pcid)
{
    // Message IDs count up from 1. Each report waits up to five seconds for its answer, and the
    // loop stops on a send failure or any other reply.
    for (DIC_US id = 1; !stop_; ++id) {
        T_DIMSE_Message ev;
        memset(&ev, 0, sizeof(ev));
        ev.CommandField = DIMSE_N_EVENT_REPORT_RQ;
        T_DIMSE_N_EventReportRQ& e = ev.msg.NEventReportRQ;
        e.MessageID = id;
        OFStandard::strlcpy(e.AffectedSOPClassUID, UID_PrinterSOPClass, sizeof(DIC_UI));
        OFStandard::strlcpy(e.AffectedSOPInstanceUID, UID_PrinterSOPInstance, sizeof(DIC_UI));
        e.EventTypeID = 1;  // normal
        e.DataSetType = DIMSE_DATASET_NULL;
        if (DIMSE_sendMessageUsingMemoryData(assoc, pcid, &ev, nullptr, nullptr, nullptr, nullptr).bad())
            return;
        T_DIMSE_Message rsp;
        T_ASC_PresentationContextID rsp_pcid = 0;
        if (DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, 5, &rsp_pcid, &rsp, nullptr).bad() ||
            rsp.CommandField != DIMSE_N_EVENT_REPORT_RSP)
            return;
        // A report is counted only after its matching response. The loop then pauses about 300 ms
        // in 50 ms steps, checking stop_ at each step.
        ++event_reports_answered_;
        for (int i = 0; i < 6 && !stop_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---- Silent listener --------------------------------------------------------------

SilentListener::SilentListener()
{
    // The socket listens but never accepts, so connections complete at the TCP level and then hear
    // nothing.
    fd_ = listen_socket(0, 8);
    if (fd_ >= 0)
        port_ = bound_port(fd_);
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// ---- Full listener ----------------------------------------------------------------

FullListener::FullListener()
{
    // A queue of no connections holds one: two waiting ones fill it, and the
    // system drops every further connection request unanswered.
    fd_ = listen_socket(0, 0);
    // If no socket could be made, there is no port and no waiting connection.
    if (fd_ < 0)
        return;
    port_ = bound_port(fd_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    // Non-blocking sockets make connect return at once. Its result is ignored because a pending
    // connection is enough to fill the queue.
    for (int i = 0; i < 2; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (c < 0)
            continue;
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        waiting_.push_back(c);
    }
    // Gives both connections time to land in the queue before a test uses the port.
    QThread::msleep(100);
}

FullListener::~FullListener()
{
    // The waiting sockets are closed along with the listener.
    for (int c : waiting_)
        ::close(c);
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace zv_test
