// The DICOM data set: loading (and refusing) files, the cursor walk and the
// searches, values as text, raw dates and times, image descriptions and
// frames in every transfer syntax, on pydicom's real files and on small files
// the tests write with DCMTK.
#include "dicom/dicom_dataset.h"
#include "imaging/frame_buffers.h"
#include "tests/address_space_limit.h"
#include "tests/dicom_fixtures.h"
#include "tests/test_support.h"

#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmimage/diregist.h>  // colour images for the JPEG-LS encoder
#include <dcmtk/dcmdata/dcrlerp.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrploss.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;
using zv_test::ImageAttributes;

// These declarations let the _data functions use DicomStatus and Bitmap::Format as column types,
// and let QFETCH read them back.
Q_DECLARE_METATYPE(zv::DicomStatus)
Q_DECLARE_METATYPE(zv::Bitmap::Format)

namespace QTest {
// With this specialisation, a failed QCOMPARE of two statuses prints each one as its number
// followed by dicom_status_text in parentheses, instead of a bare number.
template <>
char* toString(const zv::DicomStatus& s)
{
    return QTest::toString(QStringLiteral("%1 (%2)").arg(int(s)).arg(dicom_status_text(s)));
}
}  // namespace QTest

namespace {

// Pixel Spacing's tag. pixelDataWithIconImage searches for it to leave the cursor where the
// data-set reader leaves it before looking for Pixel Data.
constexpr uint32_t kPixelSpacing = dicom_tag(0x0028, 0x0030);

// Loads the file and moves the cursor to the Pixel Data found from the start. A failed load's
// status comes back unchanged, so one comparison covers both steps. The calls that follow
// (GetImageInformation, GetBitmapValue, FrameCount) act on the element under the cursor, so this
// search must come first.
DicomStatus open_image(DicomDataSet& ds, const QString& path)
{
    const DicomStatus s = ds.LoadDS(path);
    if (s != DicomStatus::Success)
        return s;
    return ds.FindFirstElement(kTagPixelData);
}

// One colour pixel as plain ints, so tests can subtract channels and take std::abs without
// unsigned wrap-around.
struct Rgb {
    int r, g, b;
};

// Reads one pixel of an Rgb24 bitmap: three bytes per pixel, rows of width pixels, no row padding.
// At x 5, y 2 of an 8-wide bitmap the red byte is at 3 * (2 * 8 + 5) = 63. Callers must pass an
// Rgb24 bitmap and a pixel inside it.
Rgb rgb_at(const Bitmap& b, int x, int y)
{
    // The index is worked out in size_t, so the product of row and width cannot overflow int on a
    // large bitmap.
    const size_t i = 3 * (size_t(y) * size_t(b.width) + size_t(x));
    return {b.data[i], b.data[i + 1], b.data[i + 2]};
}

// Walks the whole data set the way the readers do (element, what it holds,
// next sibling, back up at a level's end) and lists tag and level.
QList<QPair<uint32_t, int>> walk(DicomDataSet& ds)
{
    QList<QPair<uint32_t, int>> seen;
    // With no data set (a failed or missing load), the result is an empty list.
    if (ds.MoveRootElement() != DicomStatus::Success)
        return seen;
    // Each pass records one element. A child move goes into a sequence or item. Failing that,
    // MoveNextElement(true) goes to the next element at the same level, and at the end of a level
    // MoveParentElement climbs until some level has a next element. The walk ends when the climb
    // fails at the top level, after the last top-level element.
    for (;;) {
        seen.append({ds.ElementTag(), ds.ElementLevel()});
        if (ds.MoveChildElement() == DicomStatus::Success)
            continue;
        // cursorWalk shows that this order equals the flat order of MoveNextElement(false), which
        // moves in file order through every level. Because this loop climbs by itself, it relies
        // on true staying at the current level.
        while (ds.MoveNextElement(true) != DicomStatus::Success)
            if (ds.MoveParentElement() != DicomStatus::Success)
                return seen;
    }
}

// A data set holding one image (with the identity attributes) and native pixels.
template <typename T>
void build_native(DcmFileFormat& file, const ImageAttributes& a, const std::vector<T>& pixels)
{
    // The pixel byte count is the element count times sizeof(T), so T must match a.bits_allocated:
    // uint8_t for 8 bits and uint16_t for 16.
    DcmDataset* ds = file.getDataset();
    zv_test::put_identity(ds);
    zv_test::put_image_attributes(ds, a);
    zv_test::put_native_pixels(ds, pixels.data(), pixels.size() * sizeof(T), a.bits_allocated);
}

// 30 frames of 32 x 24, every pixel of frame k is k.
template <typename T>
std::vector<T> counting_frames(int frames, int pixels)
{
    // frames * pixels is computed in size_t; multiFrame's 30 frames of 768 pixels make 23040
    // samples.
    std::vector<T> v(size_t(frames) * size_t(pixels));
    // Frame k is the span from k * pixels up to (k + 1) * pixels, all set to k. With uint8_t, the
    // frame numbers 0 to 29 still fit.
    for (int k = 0; k < frames; ++k)
        std::fill(v.begin() + ptrdiff_t(k) * pixels, v.begin() + ptrdiff_t(k + 1) * pixels, T(k));
    return v;
}

// Switches the data set's Pixel Data to the encapsulated form of xfer, giving each codec the
// parameter object it takes. It succeeds only if DCMTK accepted the change and can now write the
// data set in xfer. Any other syntax (the native and deflated ones in multiFrame) returns true
// with the pixels left native, and the save then writes that syntax.
bool compress(DcmFileFormat& file, E_TransferSyntax xfer)
{
    DcmDataset* ds = file.getDataset();
    if (xfer == EXS_JPEGProcess1) {
        // Quality 95 is lossy, so rows that decode baseline JPEG compare within a tolerance.
        DJ_RPLossy param(95);
        return ds->chooseRepresentation(xfer, &param).good() && ds->canWriteXfer(xfer);
    }
    if (xfer == EXS_JPEGProcess14SV1) {
        // Predictor 1 with no point transform is lossless, so rows using it compare exactly.
        DJ_RPLossless param(1, 0);
        return ds->chooseRepresentation(xfer, &param).good() && ds->canWriteXfer(xfer);
    }
    if (xfer == EXS_JPEGLSLossless) {
        // A near-lossless deviation of 0 with the lossless process, so decoded samples equal the
        // originals.
        DJLSRepresentationParameter param(0, OFTrue);
        return ds->chooseRepresentation(xfer, &param).good() && ds->canWriteXfer(xfer);
    }
    if (xfer == EXS_RLELossless) {
        // RLE takes a parameter object with no settings.
        DcmRLERepresentationParameter param;
        return ds->chooseRepresentation(xfer, &param).good() && ds->canWriteXfer(xfer);
    }
    return true;
}

// Counts the fragments of a saved file's encapsulated Pixel Data. It returns 0 when the file does
// not load or the pixels are not encapsulated.
unsigned long fragment_count(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return 0;
    DcmElement* e = nullptr;
    file.getDataset()->findAndGetElement(DCM_PixelData, e);
    auto* pd = static_cast<DcmPixelData*>(e);
    DcmPixelSequence* seq = nullptr;
    E_TransferSyntax rep;
    const DcmRepresentationParameter* param = nullptr;
    // Asks which representation the pixel data holds now, so the encapsulated sequence fetched is
    // the one read from the file.
    pd->getCurrentRepresentationKey(rep, param);
    if (pd->getEncapsulatedRepresentation(rep, param, seq).bad() || !seq)
        return 0;
    // Item 0 of the pixel sequence is the offset table (fragmentedFrames empties it as item 0), so
    // it is left out of the count. Four frames of three fragments make 13 items and a count of 12.
    return seq->card() - 1;
}

// Expected pixels: "x,y=v" for grey or "x,y=r,g,b" for colour, joined by ";".
struct PixelCheck {
    // x and y name the pixel. v holds one value for grey or three for colour, and callers choose
    // sample or rgb_at by its size.
    int x, y;
    QList<int> v;
};

// For example, "0,37=255,224,0" gives x 0, y 37 and v {255, 224, 0}. SkipEmptyParts lets the text
// end with a semicolon.
QList<PixelCheck> parse_checks(const QString& text)
{
    QList<PixelCheck> out;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList xy_v = part.split('=');
        const QStringList xy = xy_v[0].split(',');
        PixelCheck c{xy[0].toInt(), xy[1].toInt(), {}};
        for (const QString& n : xy_v[1].split(','))
            c.v.append(n.toInt());
        out.append(c);
    }
    return out;
}

// A status as a child's exit code.
int exit_code(DicomStatus s)
{
    // deflatedLengthBeyondData compares a child's exit code with exit_code(expected), so both
    // sides pass through this one mapping. Statuses stay distinct only while int(s) + 64 stays
    // within 0 to 255, the range an exit status carries.
    return int(s) + 64;
}

}  // namespace

// Each test builds its own DicomDataSet. Files the tests write go under env_'s temporary folder
// through tmp, and pydicom's files are reached through real.
class TstDicomDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<zv_test::IsolatedEnv> env_;
    // pydicom's test folder, set once in initTestCase; if it is empty there, the whole test case
    // fails.
    QString files_;

    // Valid only between initTestCase and cleanupTestCase, which create and release env_.
    QString tmp(const QString& name) const { return env_->tmp() + "/" + name; }
    QString real(const QString& name) const { return files_ + "/" + name; }

    // Both writers take a kind named by their _data rows and write a file of that kind at path. A
    // step that does not work records a failure through QVERIFY.
    void make_hostile(const QString& kind, const QString& path);
    void make_photometric(const QString& kind, const QString& path);

private slots:
    void initTestCase();
    void cleanupTestCase();

    void realImages_data();
    void realImages();
    void everyImageFileIsCovered();
    void losslessVariantsMatch_data();
    void losslessVariantsMatch();
    void pixelsMatchFileBytes_data();
    void pixelsMatchFileBytes();
    void colourStripes_data();
    void colourStripes();
    void jpeg2000ColourTransformUndone();
    void deflatedFileReads();
    void deepSamples();

    void loadErrors_data();
    void loadErrors();
    void failedLoadEmptiesDataSet();
    void methodErrorsRaise();

    void multiFrame_data();
    void multiFrame();
    void fragmentedFrames_data();
    void fragmentedFrames();
    void j2kPrecisionAgainstBitsStored_data();
    void j2kPrecisionAgainstBitsStored();
    void compressedHeaderAgainstFrame_data();
    void compressedHeaderAgainstFrame();
    void j2kYbr422IsFullResolution_data();
    void j2kYbr422IsFullResolution();
    void cursorSurvivesColourDecode();

    void cursorWalk();
    void searchScopes();
    void pixelDataWithIconImage();
    void dicomdirKeepsFileOrder();

    void values();
    void rawDates_data();
    void rawDates();
    void rawTimes_data();
    void rawTimes();

    void photometricFixtures_data();
    void photometricFixtures();
    void imageInformation();

    void hostileFiles_data();
    void hostileFiles();
    void deflatedLengthBeyondData_data();
    void deflatedLengthBeyondData();
    void dicomdirRecordTypes_data();
    void dicomdirRecordTypes();
    void dicomdirEncodingAsDcmtkReadsIt_data();
    void dicomdirEncodingAsDcmtkReadsIt();
    void longMetaHeaders_data();
    void longMetaHeaders();
    void elementsBeyondFirstBytes_data();
    void elementsBeyondFirstBytes();

    void damagedCopies_data();
    void damagedCopies();

    void largeImageLoadsFast();
    void framePixelsUsedAgain_data();
    void framePixelsUsedAgain();
};

// Creates env_ first, because every tmp path depends on it.
void TstDicomDataSet::initTestCase()
{
    env_ = std::make_unique<zv_test::IsolatedEnv>();
    files_ = zv_test::pydicom_test_files();
    // A failure in initTestCase makes Qt Test skip every test function, so a missing pydicom
    // folder stops the run here with one message.
    QVERIFY2(!files_.isEmpty(), "pydicom's test files are missing (python3-pydicom)");
    // Encoders for the fixtures; JPEG in fragments of 1 KiB with offset tables.
    DJEncoderRegistration::registerCodecs(ECC_lossyYCbCr, EUC_never, OFFalse, 0, 0, 1, OFTrue);
    // The JPEG-LS and RLE encoders let compress produce those syntaxes. register_codecs comes from
    // the zv library and runs before any test loads a file.
    DJLSEncoderRegistration::registerCodecs();
    DcmRLEEncoderRegistration::registerCodecs();
    register_codecs();
    register_codecs();  // harmless a second time
}

void TstDicomDataSet::cleanupTestCase()
{
    // Unregisters the three encoder families registered in initTestCase, then releases env_.
    DJEncoderRegistration::cleanup();
    DJLSEncoderRegistration::cleanup();
    DcmRLEEncoderRegistration::cleanup();
    env_.reset();
}

// ---- Real files

namespace {

// Rows, Columns, Number of Frames and Photometric Interpretation as dcmdump
// shows them; the format follows from Bits Allocated, Pixel Representation
// and the photometric interpretation.
struct RealImage {
    // file is the name within pydicom's folder; pi is the photometric interpretation text that
    // GetImageInformation must report.
    const char* file;
    int rows, cols, frames;
    const char* pi;
    Bitmap::Format format;
};

// Function-static, so the table is built once and shared by realImages_data and
// everyImageFileIsCovered.
const std::vector<RealImage>& real_images()
{
    const auto g8 = Bitmap::Format::Gray8;
    const auto g16 = Bitmap::Format::Gray16;
    const auto rgb = Bitmap::Format::Rgb24;
    // Every colour file here decodes to Rgb24, the 16- and 32-bit RLE RGB files included. The RT
    // dose files with frames hold 15 and the two-frame RGB files hold 2; all others hold one.
    static const std::vector<RealImage> rows = {
        {"693_J2KI.dcm", 512, 512, 1, "MONOCHROME2", g16},
        {"CT_small.dcm", 128, 128, 1, "MONOCHROME2", g16},
        {"ExplVR_BigEnd.dcm", 60, 80, 1, "RGB", rgb},
        {"GDCMJ2K_TextGBR.dcm", 400, 400, 1, "YBR_RCT", rgb},
        {"J2K_pixelrep_mismatch.dcm", 512, 512, 1, "MONOCHROME2", g16},
        {"JPEG-lossy.dcm", 1024, 256, 1, "MONOCHROME2", g16},
        {"JPEG2000.dcm", 1024, 256, 1, "MONOCHROME2", g16},
        {"JPGExtended.dcm", 1024, 256, 1, "MONOCHROME2", g16},
        {"MR_small.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_RLE.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_bigendian.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_expb.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_implicit.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_jp2klossless.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_jpeg_ls_lossless.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"MR_small_padded.dcm", 64, 64, 1, "MONOCHROME2", g16},
        {"SC_jpeg_no_color_transform.dcm", 256, 256, 1, "RGB", rgb},
        {"SC_jpeg_no_color_transform_2.dcm", 256, 256, 1, "RGB", rgb},
        {"SC_rgb_dcmtk_+eb+cr.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_dcmtk_+eb+cy+n1.dcm", 100, 100, 1, "YBR_FULL", rgb},
        {"SC_rgb_dcmtk_+eb+cy+n2.dcm", 100, 100, 1, "YBR_FULL", rgb},
        {"SC_rgb_dcmtk_+eb+cy+np.dcm", 100, 100, 1, "YBR_FULL_422", rgb},
        {"SC_rgb_dcmtk_+eb+cy+s2.dcm", 100, 100, 1, "YBR_FULL_422", rgb},
        {"SC_rgb_dcmtk_+eb+cy+s4.dcm", 100, 100, 1, "YBR_FULL", rgb},
        {"SC_rgb_gdcm_KY.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_jpeg_app14_dcmd.dcm", 256, 256, 1, "RGB", rgb},
        {"SC_rgb_jpeg_dcmd.dcm", 256, 256, 1, "RGB", rgb},
        {"SC_rgb_jpeg_dcmtk.dcm", 100, 100, 1, "YBR_FULL", rgb},
        {"SC_rgb_jpeg_gdcm.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_jpeg_lossy_gdcm.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_rle.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_rle_16bit.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_rle_16bit_2frame.dcm", 100, 100, 2, "RGB", rgb},
        {"SC_rgb_rle_2frame.dcm", 100, 100, 2, "RGB", rgb},
        {"SC_rgb_rle_32bit.dcm", 100, 100, 1, "RGB", rgb},
        {"SC_rgb_rle_32bit_2frame.dcm", 100, 100, 2, "RGB", rgb},
        {"SC_rgb_small_odd.dcm", 3, 3, 1, "RGB", rgb},
        {"SC_rgb_small_odd_jpeg.dcm", 3, 3, 1, "YBR_FULL", rgb},
        {"SC_ybr_full_422_uncompressed.dcm", 100, 100, 1, "YBR_FULL_422", rgb},
        {"badVR.dcm", 10, 10, 1, "MONOCHROME2", g16},
        {"image_dfl.dcm", 512, 512, 1, "MONOCHROME2", g8},
        {"liver_1frame.dcm", 512, 512, 1, "MONOCHROME2", g8},
        {"liver_expb_1frame.dcm", 512, 512, 1, "MONOCHROME2", g8},
        {"rtdose.dcm", 10, 10, 15, "MONOCHROME2", g16},
        {"rtdose_1frame.dcm", 10, 10, 1, "MONOCHROME2", g16},
        {"rtdose_expb.dcm", 10, 10, 15, "MONOCHROME2", g16},
        {"rtdose_expb_1frame.dcm", 10, 10, 1, "MONOCHROME2", g16},
        {"rtdose_rle.dcm", 10, 10, 15, "MONOCHROME2", g16},
        {"rtdose_rle_1frame.dcm", 10, 10, 1, "MONOCHROME2", g16},
    };
    return rows;
}

}  // namespace

void TstDicomDataSet::realImages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("photometric");
    QTest::addColumn<Bitmap::Format>("format");
    // Each row is named after its file, so a failure names the file.
    for (const RealImage& r : real_images())
        QTest::newRow(r.file) << QString(r.file) << r.rows << r.cols << r.frames << QString(r.pi) << r.format;
}

// For each listed file, the description, the first frame and the whole frame list must all agree
// with the dimensions in the table.
void TstDicomDataSet::realImages()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, frames);
    QFETCH(QString, photometric);
    QFETCH(Bitmap::Format, format);

    DicomDataSet ds;
    QCOMPARE(open_image(ds, real(file)), DicomStatus::Success);
    // open_image leaves the cursor on the image's own Pixel Data at the top level.
    QCOMPARE(ds.ElementLevel(), 0);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    const DicomImageInfo& info = ds.ImageInformation();
    QCOMPARE(info.rows, rows);
    QCOMPARE(info.columns, columns);
    QCOMPARE(int(info.frames), frames);
    QCOMPARE(info.photometric_name, photometric);
    // FrameCount must agree with the description's frame count.
    QCOMPARE(ds.FrameCount(), frames);

    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    BitmapPtr b = ds.Bitmap();
    QVERIFY(b);
    QCOMPARE(b->width, columns);
    QCOMPARE(b->height, rows);
    QCOMPARE(b->format, format);
    // Rows have no padding: the size is rows * columns * bytes_per_pixel, e.g. 8192 bytes for a 64
    // x 64 Gray16 frame.
    QCOMPARE(b->data.size(), size_t(rows) * size_t(columns) * size_t(b->bytes_per_pixel()));
    // Every file here is MONOCHROME2 or colour, so none carries the MONOCHROME1 flag.
    QVERIFY(!b->monochrome1);

    BitmapList list;
    // Without a range, the list holds every frame.
    QCOMPARE(ds.GetBitmapListValue(list), DicomStatus::Success);
    QCOMPARE(int(list.size()), frames);
    for (const BitmapPtr& f : list) {
        QCOMPARE(f->width, columns);
        QCOMPARE(f->height, rows);
        QCOMPARE(f->format, format);
    }
    // Valid frames run from 0 to frames - 1; both one past the end and -1 are refused.
    QCOMPARE(ds.GetBitmapValue(frames), DicomStatus::FrameOutOfRange);
    QCOMPARE(ds.GetBitmapValue(-1), DicomStatus::FrameOutOfRange);
    QCOMPARE(ds.Bitmap(), b);  // a failed decode keeps the bitmap
}

// Every file of the folder loads but for the damaged ones dcmdump cannot read
// either; every one with a top-level Pixel Data element decodes (and is in
// the table above) or is one of the known damaged ones.
void TstDicomDataSet::everyImageFileIsCovered()
{
    QStringList listed;
    for (const RealImage& r : real_images())
        listed << r.file;
    // Known damaged: a Pixel Data element without any image attributes, and a
    // codestream whose size header was overwritten by a delimiter.
    const QMap<QString, DicomStatus> damaged = {
        {"meta_missing_tsyntax.dcm", DicomStatus::BadImageDescription},
        {"nested_priv_SQ.dcm", DicomStatus::BadImageDescription},
        {"JPEG2000-embedded-sequence-delimiter.dcm", DicomStatus::DecodeFailed},
    };
    // Cut short, or (no_meta.dcm) one stray byte before the first element.
    const QMap<QString, DicomStatus> unreadable = {
        {"MR_truncated.dcm", DicomStatus::Truncated},
        {"rtplan_truncated.dcm", DicomStatus::Truncated},
        {"SC_rgb_jpeg.dcm", DicomStatus::Truncated},
        {"no_meta.dcm", DicomStatus::NotDicom},
    };
    // Only *.dcm files directly in the folder are listed, so the DICOMDIRs in dicomdirtests are
    // left out.
    const QStringList all = QDir(files_).entryList({"*.dcm"}, QDir::Files);
    // Guards against an almost empty folder passing with nothing checked.
    QVERIFY(all.size() > 50);
    for (const QString& name : all) {
        DicomDataSet ds;
        const DicomStatus load = ds.LoadDS(real(name));
        // A file absent from unreadable must load; a file in it must fail with the status given
        // there.
        QCOMPARE(load, unreadable.value(name, DicomStatus::Success));
        // Files without Pixel Data are checked only for loading.
        if (load != DicomStatus::Success || ds.FindFirstElement(kTagPixelData) != DicomStatus::Success)
            continue;
        if (listed.contains(name))
            continue;
        // A file with Pixel Data that is in neither table fails here under its own name, so each
        // new image file must be added to one of them.
        QVERIFY2(damaged.contains(name), qPrintable(name + " has pixel data but is in no table"));
        // The damaged files must fail decoding with exactly the status listed for them.
        const DicomStatus s = ds.GetBitmapValue(0);
        QCOMPARE(s, damaged.value(name));
    }
}

void TstDicomDataSet::losslessVariantsMatch_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("variant");
    // Each MR_small variant is compared with the plain MR_small.dcm.
    const char* mr[] = {"MR_small_RLE.dcm", "MR_small_jpeg_ls_lossless.dcm", "MR_small_jp2klossless.dcm",
                        "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm",
                        "MR_small_padded.dcm"};
    for (const char* v : mr)
        QTest::newRow(v) << "MR_small.dcm" << v;
    // The same colour picture stored lossless in other ways; the 16- and
    // 32-bit ones repeat each 8-bit value in every byte.
    QTest::newRow("SC_rgb_jpeg_gdcm") << "SC_rgb_rle.dcm" << "SC_rgb_jpeg_gdcm.dcm";
    QTest::newRow("SC_rgb_rle_16bit") << "SC_rgb_rle.dcm" << "SC_rgb_rle_16bit.dcm";
    QTest::newRow("SC_rgb_rle_32bit") << "SC_rgb_rle.dcm" << "SC_rgb_rle_32bit.dcm";
    QTest::newRow("SC_rgb_rle_32bit_2frame") << "SC_rgb_rle_2frame.dcm" << "SC_rgb_rle_32bit_2frame.dcm";
    QTest::newRow("rtdose_expb") << "rtdose.dcm" << "rtdose_expb.dcm";
    QTest::newRow("rtdose_rle") << "rtdose.dcm" << "rtdose_rle.dcm";
    QTest::newRow("rtdose_expb_1frame") << "rtdose_1frame.dcm" << "rtdose_expb_1frame.dcm";
    QTest::newRow("rtdose_rle_1frame") << "rtdose_1frame.dcm" << "rtdose_rle_1frame.dcm";
    QTest::newRow("liver_expb_1frame") << "liver_1frame.dcm" << "liver_expb_1frame.dcm";
}

// Reference and variant must decode to the same frames: the same format, size, signedness and
// bytes.
void TstDicomDataSet::losslessVariantsMatch()
{
    QFETCH(QString, reference);
    QFETCH(QString, variant);
    DicomDataSet a, b;
    BitmapList fa, fb;
    QCOMPARE(open_image(a, real(reference)), DicomStatus::Success);
    QCOMPARE(open_image(b, real(variant)), DicomStatus::Success);
    QCOMPARE(a.GetBitmapListValue(fa), DicomStatus::Success);
    QCOMPARE(b.GetBitmapListValue(fb), DicomStatus::Success);
    // Frame counts are compared first, so the loop can index both lists safely.
    QCOMPARE(fb.size(), fa.size());
    for (size_t k = 0; k < fa.size(); ++k) {
        QCOMPARE(fb[k]->format, fa[k]->format);
        QCOMPARE(fb[k]->width, fa[k]->width);
        QCOMPARE(fb[k]->height, fa[k]->height);
        QCOMPARE(fb[k]->is_signed, fa[k]->is_signed);
        // Exact byte equality: lossless storage in any byte order or encoding must decode to the
        // same samples.
        QVERIFY2(fb[k]->data == fa[k]->data, qPrintable(QStringLiteral("frame %1 differs").arg(k)));
    }
}

void TstDicomDataSet::pixelsMatchFileBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("checks");
    // Values read off dcmdump's listing of the Pixel Data bytes.
    QTest::newRow("MR_small") << "MR_small.dcm" << "0,0=905;1,0=1019;2,0=1227;3,0=1259";
    // The big-endian copy must give the same values as the little-endian one.
    QTest::newRow("MR_small_bigendian") << "MR_small_bigendian.dcm" << "0,0=905;1,0=1019;2,0=1227;3,0=1259";
    QTest::newRow("CT_small") << "CT_small.dcm" << "0,0=175;1,0=180;2,0=166";
    QTest::newRow("image_dfl") << "image_dfl.dcm" << "0,0=213;1,0=213";
    // Colour by plane: red, green and blue planes of 60 x 80 bytes each.
    QTest::newRow("ExplVR_BigEnd") << "ExplVR_BigEnd.dcm" << "0,0=171,171,171;1,0=173,173,173;0,37=255,224,0";
    QTest::newRow("SC_rgb_small_odd") << "SC_rgb_small_odd.dcm"
                                      << "0,0=166,141,52;2,0=166,141,52;0,1=63,87,176;2,2=158,158,158";
}

// Compares single decoded pixels of the first frame with values known from the file's own bytes.
void TstDicomDataSet::pixelsMatchFileBytes()
{
    QFETCH(QString, file);
    QFETCH(QString, checks);
    DicomDataSet ds;
    QCOMPARE(open_image(ds, real(file)), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    for (const PixelCheck& c : parse_checks(checks)) {
        // One value is a grey sample read with Bitmap::sample; three values are a colour pixel
        // read with rgb_at.
        if (c.v.size() == 1) {
            QCOMPARE(b.sample(c.x, c.y), c.v[0]);
        } else {
            const Rgb p = rgb_at(b, c.x, c.y);
            QCOMPARE(QList<int>({p.r, p.g, p.b}), c.v);
        }
    }
}

void TstDicomDataSet::colourStripes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("tolerance");
    // Lossless files exactly (the second frame of the two-frame files is the
    // first one's complement); lossy JPEG (also the YCbCr ones) and JPEG 2000
    // within a few levels.
    QTest::newRow("rle") << "SC_rgb_rle.dcm" << 0 << 0;
    QTest::newRow("rle 2nd frame") << "SC_rgb_rle_2frame.dcm" << 1 << 0;
    QTest::newRow("rle 16 bit 2nd frame") << "SC_rgb_rle_16bit_2frame.dcm" << 1 << 0;
    QTest::newRow("jpeg lossless") << "SC_rgb_jpeg_gdcm.dcm" << 0 << 0;
    QTest::newRow("jpeg rgb") << "SC_rgb_dcmtk_+eb+cr.dcm" << 0 << 8;
    QTest::newRow("jpeg ybr n1") << "SC_rgb_dcmtk_+eb+cy+n1.dcm" << 0 << 8;
    QTest::newRow("jpeg ybr n2") << "SC_rgb_dcmtk_+eb+cy+n2.dcm" << 0 << 8;
    QTest::newRow("jpeg ybr 422 np") << "SC_rgb_dcmtk_+eb+cy+np.dcm" << 0 << 8;
    QTest::newRow("jpeg ybr 422 s2") << "SC_rgb_dcmtk_+eb+cy+s2.dcm" << 0 << 8;
    QTest::newRow("jpeg ybr s4") << "SC_rgb_dcmtk_+eb+cy+s4.dcm" << 0 << 8;
    QTest::newRow("jpeg dcmtk") << "SC_rgb_jpeg_dcmtk.dcm" << 0 << 8;
    QTest::newRow("j2k") << "SC_rgb_gdcm_KY.dcm" << 0 << 8;
    QTest::newRow("native ybr 422") << "SC_ybr_full_422_uncompressed.dcm" << 0 << 8;
}

// Decodes one frame of a striped picture and checks the middle of each stripe within the row's
// tolerance.
void TstDicomDataSet::colourStripes()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(int, tolerance);
    // Ten stripes of ten rows, as DCMTK's own RLE decoder gives SC_rgb_rle.
    const Rgb stripes[10] = {{255, 0, 0}, {255, 128, 128}, {0, 255, 0}, {128, 255, 128}, {0, 0, 255},
                             {128, 128, 255}, {0, 0, 0}, {64, 64, 64}, {192, 192, 192}, {255, 255, 255}};
    DicomDataSet ds;
    QCOMPARE(open_image(ds, real(file)), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(frame), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, Bitmap::Format::Rgb24);
    // Sampled at column 50 and row 10 * s + 5, the middle of stripe s (row 35 for stripe 3), away
    // from the stripe edges where lossy codecs blur.
    for (int s = 0; s < 10; ++s) {
        const Rgb p = rgb_at(b, 50, 10 * s + 5);
        Rgb e = stripes[s];
        // The second frame holds the complement, so red 255, 0, 0 becomes 0, 255, 255.
        if (frame == 1)
            e = {255 - e.r, 255 - e.g, 255 - e.b};
        // tolerance 0 asks for exact values; 8 allows for lossy coding and YCbCr conversion.
        QVERIFY2(std::abs(p.r - e.r) <= tolerance && std::abs(p.g - e.g) <= tolerance
                     && std::abs(p.b - e.b) <= tolerance,
                 qPrintable(QStringLiteral("stripe %1: %2 %3 %4").arg(s).arg(p.r).arg(p.g).arg(p.b)));
    }
}

// The picture shows the words red, green and blue in those colours on grey;
// the file stores them with the reversible colour transform of JPEG 2000.
void TstDicomDataSet::jpeg2000ColourTransformUndone()
{
    DicomDataSet ds;
    QCOMPARE(open_image(ds, real("GDCMJ2K_TextGBR.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    // Counts pixels that are exactly pure red, green or blue. More than 1000 of each among the 400
    // x 400 pixels shows the three words came out in those colours.
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const Rgb p = rgb_at(b, x, y);
            red += p.r == 255 && p.g == 0 && p.b == 0;
            green += p.r == 0 && p.g == 255 && p.b == 0;
            blue += p.r == 0 && p.g == 0 && p.b == 255;
        }
    QVERIFY(red > 1000);
    QVERIFY(green > 1000);
    QVERIFY(blue > 1000);
    // The corner is background, so its channels are equal: grey.
    const Rgb corner = rgb_at(b, 0, 0);
    QCOMPARE(corner.g, corner.r);
    QCOMPARE(corner.b, corner.r);
}

void TstDicomDataSet::deflatedFileReads()
{
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(real("image_dfl.dcm")), DicomStatus::Success);
    // Reading Modality from inside the deflated data set shows it was inflated and parsed.
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0008, 0x0060)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("OT"));
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    // The transfer syntax is the deflated one, yet the compression code is none, because the
    // pixels are native once the data set is inflated.
    QCOMPARE(ds.ImageInformation().transfer_syntax_uid, QStringLiteral("1.2.840.10008.1.2.1.99"));
    QCOMPARE(ds.ImageInformation().compression, int(kCompressionNone));
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    QCOMPARE(ds.Bitmap()->format, Bitmap::Format::Gray8);
    QCOMPARE(ds.Bitmap()->width, 512);
}

// RT dose: 32-bit samples, brought to 16 bits by a right shift.
void TstDicomDataSet::deepSamples()
{
    DicomDataSet ds;
    QCOMPARE(open_image(ds, real("rtdose_1frame.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, Bitmap::Format::Gray16);
    QCOMPARE(b.is_signed, false);
    // The shift is the number of low bits dropped to bring the samples into 16 bits.
    const int shift = ds.BitmapValueShift();
    QVERIFY(shift > 0 && shift <= 16);
    // dcmdump: the first words are 0ee8\0013 (0x00130EE8) and, two pixels on,
    // 12d0\0013 (0x001312D0).
    const qint64 first = qint64(b.sample(0, 0)) << shift;
    const qint64 third = qint64(b.sample(2, 0)) << shift;
    // Both checks say each sample is the file's value with its lowest shift bits dropped: sample
    // << shift is at most the value and less than 2^shift below it.
    QVERIFY(first <= 0x00130EE8 && 0x00130EE8 - first < (qint64(1) << shift));
    QVERIFY(third <= 0x001312D0 && 0x001312D0 - third < (qint64(1) << shift));

    // Signed 32-bit samples: +-100000 need a shift of 2 to fit int16.
    DcmFileFormat file;
    ImageAttributes a;
    a.rows = 1;
    a.columns = 3;
    a.bits_allocated = a.bits_stored = 32;
    a.pixel_representation = 1;
    // 100000 is larger than int16's 32767. A shift of 1 gives 50000, still too large; a shift of 2
    // gives 25000, which fits.
    const std::vector<int32_t> v = {-100000, 0, 100000};
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    zv_test::put_image_attributes(d, a);
    // The three 32-bit values go in as six 16-bit words, the same 12 bytes.
    d->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(v.data()), 6);
    QVERIFY(zv_test::save(file, tmp("signed32.dcm")));
    QCOMPARE(open_image(ds, tmp("signed32.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    QCOMPARE(ds.BitmapValueShift(), 2);
    QCOMPARE(ds.Bitmap()->sample(0, 0), -25000);
    QCOMPARE(ds.Bitmap()->sample(1, 0), 0);
    QCOMPARE(ds.Bitmap()->sample(2, 0), 25000);
    QVERIFY(ds.Bitmap()->is_signed);
}

// ---- Loading errors

void TstDicomDataSet::loadErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DicomStatus>("expected");
    QTest::newRow("missing") << "missing" << DicomStatus::FileNotFound;
    QTest::newRow("folder") << "folder" << DicomStatus::FileUnreadable;
    QTest::newRow("named pipe, nobody writing") << "fifo" << DicomStatus::FileUnreadable;
    QTest::newRow("zero length") << "empty" << DicomStatus::NotDicom;
    QTest::newRow("text") << "text" << DicomStatus::NotDicom;
    QTest::newRow("wrong magic") << "wrongmagic" << DicomStatus::NotDicom;
    QTest::newRow("zeros") << "zeros" << DicomStatus::NotDicom;
    QTest::newRow("cut after the meta header") << "cut" << DicomStatus::Truncated;
    QTest::newRow("MR_truncated") << "MR_truncated" << DicomStatus::Truncated;
    QTest::newRow("rtplan_truncated") << "rtplan_truncated" << DicomStatus::Truncated;
}

// Each kind prepares a path that must fail to load with the row's status and leave the data set
// empty.
void TstDicomDataSet::loadErrors()
{
    QFETCH(QString, kind);
    QFETCH(DicomStatus, expected);
    // By default the path is a temporary file named after the kind; the branches below create it
    // or point elsewhere.
    QString path = tmp(kind + ".dcm");
    if (kind == "missing") {
        // This file is never created, so the load reports FileNotFound.
        path = tmp("no-such-file.dcm");
    } else if (kind == "folder") {
        // A directory at a path ending in .dcm must be refused as unreadable, not reported as
        // missing.
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        // A FIFO left by an earlier run would make mkfifo fail, so the path is removed first.
        QFile::remove(path);
        // A blocking open of a FIFO for reading waits for a writer, so the expected FileUnreadable
        // also shows that the load returns instead of waiting.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "empty") {
        QVERIFY(zv_test::write_bytes(path, QByteArray()));
    } else if (kind == "text") {
        QVERIFY(zv_test::write_bytes(path, "This is a plain text file, not an image.\n"));
    } else if (kind == "wrongmagic") {
        // The magic DICM sits at offset 128, after the 128-byte preamble. Changing one letter
        // keeps every other byte valid.
        QByteArray bytes = zv_test::read_bytes(real("MR_small.dcm"));
        QVERIFY(bytes.mid(128, 4) == "DICM");
        bytes.replace(128, 4, "DICX");
        QVERIFY(zv_test::write_bytes(path, bytes));
    } else if (kind == "zeros") {
        // 1000 zero bytes are long enough to hold a preamble, but there is no DICM at offset 128.
        QVERIFY(zv_test::write_bytes(path, QByteArray(1000, '\0')));
    } else if (kind == "cut") {
        // The first 400 bytes of MR_small: the meta header is whole and the data set is cut short.
        QVERIFY(zv_test::write_bytes(path, zv_test::read_bytes(real("MR_small.dcm")).left(400)));
    } else {
        // The remaining kinds are pydicom's own truncated files.
        path = real(kind + ".dcm");
    }
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), expected);
    // After any failed load nothing is loaded, and cursor moves report NoDataSet.
    QVERIFY(!ds.IsLoaded());
    QCOMPARE(ds.MoveRootElement(), DicomStatus::NoDataSet);
}

void TstDicomDataSet::failedLoadEmptiesDataSet()
{
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(real("CT_small.dcm")), DicomStatus::Success);
    QVERIFY(ds.IsLoaded());
    // A failed load discards the data set loaded before it instead of keeping it.
    QCOMPARE(ds.LoadDS(real("MR_truncated.dcm")), DicomStatus::Truncated);
    QVERIFY(!ds.IsLoaded());
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::NoDataSet);
    // With no data set, the cursor's tag reads 0 and the frame count is 0.
    QCOMPARE(ds.ElementTag(), 0u);
    QCOMPARE(ds.FrameCount(), 0);
}

void TstDicomDataSet::methodErrorsRaise()
{
    DicomDataSet ds;
    // With EnableMethodErrors set, failures throw a DicomException carrying the status instead of
    // returning it.
    ds.EnableMethodErrors = true;
    try {
        ds.LoadDS(tmp("nothing-here.dcm"));
        QFAIL("no exception");
    } catch (const DicomException& e) {
        QCOMPARE(e.status(), DicomStatus::FileNotFound);
    }
    // Successful calls still return Success and do not throw.
    QCOMPARE(ds.LoadDS(real("CT_small.dcm")), DicomStatus::Success);
    // At the top level there is no parent, so the move fails and throws.
    QVERIFY_THROWS_EXCEPTION(DicomException, ds.MoveParentElement());
    QVERIFY_THROWS_EXCEPTION(DicomException, ds.MoveChildElement());  // first element is not a sequence
    // The flag can be switched on the same object, and the same failure then returns NoElement.
    ds.EnableMethodErrors = false;
    QCOMPARE(ds.MoveParentElement(), DicomStatus::NoElement);
}

// ---- Frames

void TstDicomDataSet::multiFrame_data()
{
    // The syntax is stored as an int because E_TransferSyntax is not a registered type; multiFrame
    // converts it back.
    QTest::addColumn<int>("xfer");
    QTest::addColumn<int>("bits");
    QTest::newRow("explicit little 8") << int(EXS_LittleEndianExplicit) << 8;
    QTest::newRow("explicit little 16") << int(EXS_LittleEndianExplicit) << 16;
    QTest::newRow("implicit little 16") << int(EXS_LittleEndianImplicit) << 16;
    QTest::newRow("explicit big 8") << int(EXS_BigEndianExplicit) << 8;
    QTest::newRow("explicit big 16") << int(EXS_BigEndianExplicit) << 16;
    QTest::newRow("deflated 8") << int(EXS_DeflatedLittleEndianExplicit) << 8;
    QTest::newRow("rle 8") << int(EXS_RLELossless) << 8;
    QTest::newRow("rle 16") << int(EXS_RLELossless) << 16;
    QTest::newRow("jpeg lossless 8") << int(EXS_JPEGProcess14SV1) << 8;
    QTest::newRow("jpeg lossless 16") << int(EXS_JPEGProcess14SV1) << 16;
    QTest::newRow("jpeg-ls 16") << int(EXS_JPEGLSLossless) << 16;
}

// Writes 30 counting frames in the row's syntax and depth, then reads single frames, all frames
// and a range.
void TstDicomDataSet::multiFrame()
{
    QFETCH(int, xfer);
    QFETCH(int, bits);
    // Thirty frames of 32 x 24, with frame k holding k in every pixel.
    constexpr int kFrames = 30, kW = 32, kH = 24;
    ImageAttributes a;
    a.rows = kH;
    a.columns = kW;
    a.frames = kFrames;
    a.bits_allocated = a.bits_stored = bits;
    DcmFileFormat file;
    if (bits == 8)
        build_native(file, a, counting_frames<uint8_t>(kFrames, kW * kH));
    else
        build_native(file, a, counting_frames<uint16_t>(kFrames, kW * kH));
    // For the native and deflated syntaxes compress changes nothing, and the save writes the
    // syntax.
    QVERIFY(compress(file, E_TransferSyntax(xfer)));
    // One file per syntax and depth, so the rows do not overwrite each other's files.
    const QString path = tmp(QStringLiteral("frames-%1-%2.dcm").arg(xfer).arg(bits));
    QVERIFY(zv_test::save(file, path, E_TransferSyntax(xfer)));

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.FrameCount(), kFrames);
    // Describing the last frame, 29, succeeds.
    QCOMPARE(ds.GetImageInformation(kFrames - 1), DicomStatus::Success);
    QCOMPARE(int(ds.ImageInformation().frames), kFrames);
    // Out of order first, as a cine slider may ask.
    for (int k : {29, 0, 17, 3}) {
        QCOMPARE(ds.GetBitmapValue(k), DicomStatus::Success);
        const Bitmap& b = *ds.Bitmap();
        QCOMPARE(b.format, bits == 8 ? Bitmap::Format::Gray8 : Bitmap::Format::Gray16);
        // Both corners hold k, which shows the decoded frame is the one asked for.
        QCOMPARE(b.sample(0, 0), k);
        QCOMPARE(b.sample(kW - 1, kH - 1), k);
    }
    BitmapList list;
    QCOMPARE(ds.GetBitmapListValue(list), DicomStatus::Success);
    QCOMPARE(int(list.size()), kFrames);
    for (int k = 0; k < kFrames; ++k) {
        const Bitmap& b = *list[size_t(k)];
        bool all = true;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                all = all && b.sample(x, y) == k;
        QVERIFY2(all, qPrintable(QStringLiteral("frame %1").arg(k)));
    }
    // Start 10 with count 5 gives frames 10 to 14. The list is replaced, not appended to, so its
    // size is 5.
    QCOMPARE(ds.GetBitmapListValue(list, 10, 5), DicomStatus::Success);
    QCOMPARE(int(list.size()), 5);
    QCOMPARE(list[0]->sample(0, 0), 10);
    // Frames 28 to 32 would be needed but only 0 to 29 exist, so the whole request is refused
    // rather than shortened.
    QCOMPARE(ds.GetBitmapListValue(list, 28, 5), DicomStatus::FrameOutOfRange);
}

void TstDicomDataSet::fragmentedFrames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("jpeg, offset table") << "jpeg-table";
    QTest::newRow("jpeg, no offset table") << "jpeg-notable";
    QTest::newRow("j2k, offset table") << "j2k-table";
    QTest::newRow("j2k, no offset table") << "j2k-notable";
    QTest::newRow("j2k, one odd-length fragment a frame") << "j2k-odd";
}

// Frames of noise, so that each frame takes several fragments.
void TstDicomDataSet::fragmentedFrames()
{
    // Builds four noise frames that each span several fragments, with and without offset tables,
    // then checks every frame decodes to its own samples.
    QFETCH(QString, kind);
    constexpr int kFrames = 4, kW = 64, kH = 48;
    const int pixels = kW * kH;
    // Noise below 4096 fits in 12 bits stored, and the fixed seed gives the same frames every run.
    std::vector<uint16_t> noise(size_t(kFrames) * size_t(pixels));
    QRandomGenerator rng(1234);
    for (uint16_t& v : noise)
        v = uint16_t(rng.bounded(4096));
    ImageAttributes a;
    a.rows = kH;
    a.columns = kW;
    a.frames = kFrames;
    a.bits_allocated = 16;
    a.bits_stored = 12;
    const QString path = tmp(kind + ".dcm");

    if (kind.startsWith("jpeg")) {
        DcmFileFormat file;
        build_native(file, a, noise);
        QVERIFY(compress(file, EXS_JPEGProcess14SV1));
        // In the no-table row, the offset table item stays in place but is emptied.
        if (kind == "jpeg-notable") {
            DcmElement* e = nullptr;
            file.getDataset()->findAndGetElement(DCM_PixelData, e);
            auto* pd = static_cast<DcmPixelData*>(e);
            E_TransferSyntax rep;
            const DcmRepresentationParameter* param = nullptr;
            pd->getCurrentRepresentationKey(rep, param);
            DcmPixelSequence* seq = nullptr;
            pd->getEncapsulatedRepresentation(rep, param, seq);
            QVERIFY(seq);
            DcmPixelItem* table = nullptr;
            // Item 0 is the offset table; emptying its value leaves no offsets for the reader.
            seq->getItem(table, 0);
            table->putUint8Array(nullptr, 0);
        }
        QVERIFY(zv_test::save(file, path, EXS_JPEGProcess14SV1));
    } else {
        // The JPEG 2000 rows build their fragments by hand, from one codestream per frame.
        std::vector<std::vector<uint8_t>> fragments;
        std::vector<uint32_t> offsets;
        uint32_t offset = 0;
        for (int k = 0; k < kFrames; ++k) {
            std::vector<int32_t> samples(noise.begin() + ptrdiff_t(k) * pixels,
                                         noise.begin() + ptrdiff_t(k + 1) * pixels);
            std::vector<uint8_t> cs = zv_test::encode_j2k_grey(samples, kW, kH, 12, false);
            QVERIFY(!cs.empty());
            // Each frame's offset is where its first fragment item starts, counted from the first
            // fragment.
            offsets.push_back(offset);
            if (kind == "j2k-odd") {
                if (cs.size() % 2 == 0)
                    cs.push_back(0);  // a trailing byte after the end marker
                QVERIFY(cs.size() % 2 == 1);
                fragments.push_back(cs);
                offset += 8 + uint32_t(cs.size() + 1);
                continue;
            }
            // Three fragments of even length.
            const size_t third = (cs.size() / 3) & ~size_t(1);
            // third is a third of the codestream rounded down to an even number. For example, 1001
            // bytes give 333, then 332, so the fragments are 332, 332 and 337 bytes.
            std::vector<uint8_t> p1(cs.begin(), cs.begin() + ptrdiff_t(third));
            std::vector<uint8_t> p2(cs.begin() + ptrdiff_t(third), cs.begin() + ptrdiff_t(2 * third));
            std::vector<uint8_t> p3(cs.begin() + ptrdiff_t(2 * third), cs.end());
            // Odd fragments get a padding byte, and each item adds 8 bytes of header to its
            // length. Fragments of 332, 332 and 338 bytes move the next frame's offset on by 1026.
            for (auto* p : {&p1, &p2, &p3}) {
                if (p->size() % 2)
                    p->push_back(0);
                offset += 8 + uint32_t(p->size());
                fragments.push_back(*p);
            }
        }
        DcmFileFormat file;
        DcmDataset* ds = file.getDataset();
        zv_test::put_identity(ds);
        zv_test::put_image_attributes(ds, a);
        // Only the table row passes the offsets; the others get an empty offset table.
        zv_test::put_encapsulated_pixels(ds, fragments, kind == "j2k-table" ? offsets : std::vector<uint32_t>(),
                                         EXS_JPEG2000LosslessOnly);
        QVERIFY(zv_test::save(file, path, EXS_JPEG2000LosslessOnly));
    }
    // Three fragments per frame give 12 fragments for 4 frames. The odd row keeps one fragment per
    // frame and is exempt.
    if (kind != "j2k-odd")
        QVERIFY2(fragment_count(path) > kFrames, "the fixture should spread frames over fragments");

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.FrameCount(), kFrames);
    // Frames are asked for out of order, so none depends on the one decoded before.
    for (int k : {3, 1, 0, 2}) {
        QCOMPARE(ds.GetBitmapValue(k), DicomStatus::Success);
        const Bitmap& b = *ds.Bitmap();
        QCOMPARE(b.format, Bitmap::Format::Gray16);
        QCOMPARE(b.bits_stored, 12);
        // The decoded 16-bit samples must equal the noise written for frame k.
        const auto* got = reinterpret_cast<const uint16_t*>(b.data.data());
        QVERIFY2(std::equal(got, got + pixels, noise.begin() + ptrdiff_t(k) * pixels),
                 qPrintable(QStringLiteral("frame %1 differs").arg(k)));
    }
}

// A JPEG 2000 codestream whose precision or signedness is not what Bits
// Stored and Pixel Representation say: the samples are the coded values; the
// picture is described as the header does when they fit it.
void TstDicomDataSet::j2kPrecisionAgainstBitsStored_data()
{
    QTest::addColumn<int>("precision");  // of the codestream
    QTest::addColumn<bool>("coded_signed");
    QTest::addColumn<int>("bits_stored");  // of the header
    QTest::addColumn<bool>("header_signed");
    QTest::addColumn<int>("lowest");  // coded values, lowest to highest along the picture
    QTest::addColumn<int>("highest");
    QTest::addColumn<QList<int>>("want");  // first, middle and last decoded value
    QTest::addColumn<int>("bits");         // of the picture
    QTest::addColumn<bool>("is_signed");
    // A head CT's samples, coded in 16 signed bits under Bits Stored 14: the
    // negative values stay negative and fit the header's 14 bits.
    QTest::newRow("16 signed under 14 signed") << 16 << true << 14 << true << -2016 << 2836
                                               << QList<int>{-2016, 410, 2836} << 14 << true;
    // Values beyond the header's bits keep the codestream's.
    QTest::newRow("16 signed under 12 signed, beyond 12 bits") << 16 << true << 12 << true << -3000 << 3000
                                                               << QList<int>{-3000, 0, 3000} << 16 << true;
    QTest::newRow("16 unsigned under 12 unsigned, beyond 12 bits") << 16 << false << 12 << false << 0 << 5000
                                                                   << QList<int>{0, 2500, 5000} << 16 << false;
    // A signed codestream under an unsigned header of more bits: the coded
    // negative values, not their bit patterns read as large positive ones.
    QTest::newRow("12 signed under 16 unsigned") << 12 << true << 16 << false << -500 << 500
                                                 << QList<int>{-500, 0, 500} << 12 << true;
    // Same precision: the header says how to read the pattern (a 13-bit
    // unsigned codestream under a signed header, as pydicom reads it).
    QTest::newRow("13 unsigned under 13 signed") << 13 << false << 13 << true << 3000 << 5000
                                                 << QList<int>{3000, 4000, -3192} << 13 << true;
}

// Encodes a ramp at the row's precision and signedness under the row's header, then checks the
// decoded values, bits and sign.
void TstDicomDataSet::j2kPrecisionAgainstBitsStored()
{
    QFETCH(int, precision);
    QFETCH(bool, coded_signed);
    QFETCH(int, bits_stored);
    QFETCH(bool, header_signed);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(QList<int>, want);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    // With 17 columns, x / 16 runs from 0 to 1 in 16 even steps.
    constexpr int kW = 17, kH = 4;
    std::vector<int32_t> coded(size_t(kW) * kH);
    // Each row runs from lowest to highest as x goes from 0 to 16. For -2016 to 2836, x 8 gives
    // -2016 + 4852 * 8 / 16 = 410, the row's middle want.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            coded[size_t(y * kW + x)] = lowest + (highest - lowest) * x / (kW - 1);
    const std::vector<uint8_t> cs = zv_test::encode_j2k_grey(coded, kW, kH, precision, coded_signed);
    QVERIFY(!cs.empty());
    std::vector<uint8_t> fragment = cs;
    // Fragments must have an even length, so an odd codestream gets a padding byte.
    if (fragment.size() % 2)
        fragment.push_back(0);
    ImageAttributes a;
    a.rows = kH;
    a.columns = kW;
    a.bits_allocated = 16;
    a.bits_stored = bits_stored;
    a.pixel_representation = header_signed ? 1 : 0;
    a.frames = 0;
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    zv_test::put_image_attributes(d, a);
    zv_test::put_encapsulated_pixels(d, {fragment}, {}, EXS_JPEG2000LosslessOnly);
    // The path includes the row's tag with blanks replaced, so each row writes its own file.
    const QString path = tmp(QString("j2k-%1-%2-%3.dcm").arg(precision).arg(bits_stored).arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(zv_test::save(file, path, EXS_JPEG2000LosslessOnly));

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, Bitmap::Format::Gray16);
    // The first, middle and last samples of row 1. For 13 unsigned under 13 signed, 5000 has bit
    // 12 set and reads as 5000 - 8192 = -3192, while 3000 and 4000 stay as they are.
    QCOMPARE((QList<int>{b.sample(0, 1), b.sample(kW / 2, 1), b.sample(kW - 1, 1)}), want);
    QCOMPARE(b.bits_stored, bits);
    QCOMPARE(b.is_signed, is_signed);
    // The image description stays the header's.
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    // The bitmap's bits and sign may follow the codestream, but the description keeps the header's
    // Bits Stored.
    QCOMPARE(int(ds.ImageInformation().bits_stored), bits_stored);
}

// A 16 x 16 grey frame compressed by DCMTK, then the header edited: every
// JPEG family decoder gives one byte a sample for an 8-bit frame, whatever
// Bits Allocated says. A header that does not describe the frame the decoder
// gives (bits, rows, columns) is refused, never read with its own layout.
void TstDicomDataSet::compressedHeaderAgainstFrame_data()
{
    QTest::addColumn<int>("xfer");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<DicomStatus>("expected");
    const auto ok = DicomStatus::Success;
    const auto refused = DicomStatus::BadImageDescription;
    // The three JPEG family codecs; each gets an as-encoded row and a Bits Allocated 1 row.
    const struct {
        const char* name;
        E_TransferSyntax xfer;
    } codecs[] = {{"JPEG baseline", EXS_JPEGProcess1},
                  {"JPEG lossless", EXS_JPEGProcess14SV1},
                  {"JPEG-LS", EXS_JPEGLSLossless}};
    for (const auto& c : codecs) {
        QTest::addRow("%s as encoded", c.name) << int(c.xfer) << "none" << ok;
        QTest::addRow("%s under Bits Allocated 1", c.name) << int(c.xfer) << "bits1" << refused;
    }
    QTest::newRow("JPEG baseline under Bits Allocated 16") << int(EXS_JPEGProcess1) << "bits16" << refused;
    QTest::newRow("JPEG baseline under Bits Allocated 32") << int(EXS_JPEGProcess1) << "bits32" << refused;
    QTest::newRow("JPEG lossless under 12 columns") << int(EXS_JPEGProcess14SV1) << "columns12" << refused;
    QTest::newRow("JPEG-LS under 20 rows") << int(EXS_JPEGLSLossless) << "rows20" << refused;
}

// Compresses a 16 x 16 gradient, edits the header as the row says, and checks that the frame
// decodes or is refused as the row expects.
void TstDicomDataSet::compressedHeaderAgainstFrame()
{
    QFETCH(int, xfer);
    QFETCH(QString, edit);
    QFETCH(DicomStatus, expected);
    constexpr int kSide = 16;
    DcmFileFormat file;
    ImageAttributes a;
    a.rows = a.columns = kSide;
    // 15x + y gives each pixel a distinct value, at most 15 * 15 + 15 = 240, which fits in a byte.
    std::vector<uint8_t> v(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            v[size_t(y * kSide + x)] = uint8_t(15 * x + y);
    build_native(file, a, v);
    const auto syntax = E_TransferSyntax(xfer);
    QVERIFY(compress(file, syntax));
    DcmDataset* d = file.getDataset();
    // Bits Allocated, Bits Stored and High Bit change together, so the header stays consistent by
    // itself and only its fit with the frame is wrong.
    if (edit == "bits1") {
        d->putAndInsertUint16(DCM_BitsAllocated, 1);
        d->putAndInsertUint16(DCM_BitsStored, 1);
        d->putAndInsertUint16(DCM_HighBit, 0);
    } else if (edit == "bits16" || edit == "bits32") {
        // Only Bits Allocated changes, while the frame still decodes to one byte per sample.
        d->putAndInsertUint16(DCM_BitsAllocated, edit == "bits16" ? 16 : 32);
    } else if (edit == "columns12") {
        d->putAndInsertUint16(DCM_Columns, 12);
    } else if (edit == "rows20") {
        d->putAndInsertUint16(DCM_Rows, 20);
    }
    const QString path = tmp("header-" + edit + "-" + QString::number(xfer) + ".dcm");
    QVERIFY(zv_test::save(file, path, syntax));

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);  // the header alone is consistent
    QCOMPARE(ds.GetBitmapValue(0), expected);
    BitmapList list;
    QCOMPARE(ds.GetBitmapListValue(list), expected);
    if (expected != DicomStatus::Success) {
        // A refused frame leaves no bitmap and an empty list.
        QVERIFY(!ds.Bitmap());
        QVERIFY(list.empty());
        return;
    }
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, Bitmap::Format::Gray8);
    QCOMPARE(b.width, kSide);
    QCOMPARE(b.height, kSide);
    // Baseline JPEG is lossy, so ±6 is allowed; the lossless codecs must match exactly.
    const int tolerance = syntax == EXS_JPEGProcess1 ? 6 : 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            QVERIFY2(std::abs(b.sample(x, y) - (15 * x + y)) <= tolerance,
                     qPrintable(QStringLiteral("pixel %1,%2: %3").arg(x).arg(y).arg(b.sample(x, y))));
}

// OpenJPEG hands out every component at full resolution, so a JPEG 2000
// frame labelled YBR_FULL_422 holds one Y, Cb and Cr a pixel, not pairs of
// pixels sharing their chroma. Column 0 is grey, the others pure red.
void TstDicomDataSet::j2kYbr422IsFullResolution_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("odd width") << 5;
    QTest::newRow("even width") << 4;
}

// Encodes full-resolution Y, Cb and Cr planes as JPEG 2000 under a YBR_FULL_422 label and checks
// every pixel converts on its own.
void TstDicomDataSet::j2kYbr422IsFullResolution()
{
    QFETCH(int, columns);
    constexpr int kRows = 3;
    // Three planes (Y, Cb and Cr) of columns * 3 values each.
    std::vector<std::vector<int32_t>> planes(3, std::vector<int32_t>(size_t(columns * kRows)));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < columns; ++x) {
            const size_t i = size_t(y * columns + x);
            // Full-range YCbCr: grey 128; red is Y 76, Cb 85, Cr 255.
            planes[0][i] = x == 0 ? 128 : 76;
            planes[1][i] = x == 0 ? 128 : 85;
            planes[2][i] = x == 0 ? 128 : 255;
        }
    const std::vector<uint8_t> cs = zv_test::encode_j2k(planes, columns, kRows, 8, false);
    QVERIFY(!cs.empty());
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    ImageAttributes a;
    a.rows = kRows;
    a.columns = columns;
    a.samples = 3;
    // Labelled YBR_FULL_422, although the codestream holds every component at full resolution.
    a.photometric = "YBR_FULL_422";
    a.planar = 0;
    zv_test::put_image_attributes(d, a);
    zv_test::put_encapsulated_pixels(d, {cs}, {}, EXS_JPEG2000LosslessOnly);
    const QString path = tmp(QStringLiteral("j2k-ybr422-%1.dcm").arg(columns));
    QVERIFY(zv_test::save(file, path, EXS_JPEG2000LosslessOnly));

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, Bitmap::Format::Rgb24);
    QCOMPARE(b.width, columns);
    QCOMPARE(b.height, kRows);
    // Three bytes for each pixel: 45 bytes for 5 columns by 3 rows.
    QCOMPARE(b.data.size(), size_t(columns * kRows * 3));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < columns; ++x) {
            const Rgb p = rgb_at(b, x, y);
            // Full-range YCbCr 76, 85, 255 converts back to about 254, 0, 0; ±2 allows for
            // rounding.
            const Rgb e = x == 0 ? Rgb{128, 128, 128} : Rgb{254, 0, 0};
            QVERIFY2(std::abs(p.r - e.r) <= 2 && std::abs(p.g - e.g) <= 2 && std::abs(p.b - e.b) <= 2,
                     qPrintable(QStringLiteral("pixel %1,%2: %3 %4 %5").arg(x).arg(y).arg(p.r).arg(p.g).arg(p.b)));
        }
}

// DCMTK's JPEG-LS decoder writes Planar Configuration into the item it
// decodes from, replacing the element. The cursor's elements must outlive any
// decode and keep what the file says.
void TstDicomDataSet::cursorSurvivesColourDecode()
{
    constexpr int kSide = 8;
    DcmFileFormat file;
    ImageAttributes a;
    a.rows = a.columns = kSide;
    a.samples = 3;
    a.photometric = "RGB";
    a.planar = 0;
    std::vector<uint8_t> v(kSide * kSide * 3);
    // Red is 200, green is 4i (at most 252 for i 63) and blue is 30, so each pixel's green shows
    // where it is.
    for (int i = 0; i < kSide * kSide; ++i) {
        v[size_t(3 * i)] = 200;
        v[size_t(3 * i + 1)] = uint8_t(4 * i);
        v[size_t(3 * i + 2)] = 30;
    }
    build_native(file, a, v);
    QVERIFY(compress(file, EXS_JPEGLSLossless));
    // The header says colour by plane; the decoder gives colour by pixel
    // either way and says so in the item it decodes from.
    file.getDataset()->putAndInsertUint16(DCM_PlanarConfiguration, 1);
    const QString path = tmp("jpegls-rgb.dcm");
    QVERIFY(zv_test::save(file, path, EXS_JPEGLSLossless));

    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);
    // The walk taken before any decode is the reference for both rounds.
    const QList<QPair<uint32_t, int>> before = walk(ds);
    // Two rounds: a second decode must still find the elements and give the same pixels.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(ds.MoveRootElement(), DicomStatus::Success);
        QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
        QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
        const Rgb p = rgb_at(*ds.Bitmap(), 5, 2);
        QCOMPARE(p.r, 200);
        // Pixel (5, 2) is i = 2 * 8 + 5 = 21, so its green is 84.
        QCOMPARE(p.g, 4 * (2 * kSide + 5));
        QCOMPARE(p.b, 30);
        // Every element read through the cursor, after the decode.
        QCOMPARE(walk(ds), before);
        QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
        do {
            // The length, VR and text of every element are read, touching each element after the
            // decode.
            ds.ElementLength();
            ds.ElementVR();
            ds.ValueText();
        } while (ds.MoveNextElement(false) == DicomStatus::Success);
        QCOMPARE(ds.MoveRootElement(), DicomStatus::Success);
        // Planar Configuration must still read back as the file's 1, not a value written during
        // decoding.
        QCOMPARE(ds.FindFirstElement(dicom_tag(0x0028, 0x0006)), DicomStatus::Success);
        QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
        QCOMPARE(ds.GetStringValues(0), QStringLiteral("1"));
    }
}

// ---- Cursor and searching

namespace {

// Study Date; a sequence of two items, the second holding a sequence of one
// item; Patient's Name; Study Instance UID.
void build_nested(DcmDataset* ds)
{
    // The elements are put in no particular order. DCMTK keeps elements sorted by tag, which gives
    // the order named in the comment above.
    ds->putAndInsertString(DCM_StudyDate, "20040105");
    DcmItem* a = nullptr;
    // Item number -2 makes DCMTK create a new item at the end, so the two calls give two items.
    ds->findOrCreateSequenceItem(DCM_ReferencedStudySequence, a, -2);
    a->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.3");
    a->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3.4");
    DcmItem* b = nullptr;
    ds->findOrCreateSequenceItem(DCM_ReferencedStudySequence, b, -2);
    b->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.5");
    DcmItem* c = nullptr;
    // The second item holds a Content Sequence of one item.
    b->findOrCreateSequenceItem(DCM_ContentSequence, c, -2);
    c->putAndInsertString(DCM_ValueType, "TEXT");
    ds->putAndInsertString(DCM_PatientName, "Doe^John");
    ds->putAndInsertString(DCM_StudyInstanceUID, "1.2.9");
}

}  // namespace

// Checks the tree walk and the flat walk on the same nested data set, then the single moves and
// what they leave behind when they fail.
void TstDicomDataSet::cursorWalk()
{
    DcmFileFormat file;
    build_nested(file.getDataset());
    const QString path = tmp("nested.dcm");
    QVERIFY(zv_test::save(file, path));

    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);
    // The level grows by one for each item and again for that item's elements: top-level elements
    // are 0, items 1, their elements 2, the nested item 3 and its element 4.
    const QList<QPair<uint32_t, int>> expected = {
        {0x00080020, 0}, {0x00081110, 0}, {kTagItem, 1}, {0x00081150, 2}, {0x00081155, 2},
        {kTagItem, 1},   {0x00081150, 2}, {0x0040A730, 2}, {kTagItem, 3}, {0x0040A040, 4},
        {0x00100010, 0}, {0x0020000D, 0},
    };
    QCOMPARE(walk(ds), expected);

    // The flat order is the same.
    QList<QPair<uint32_t, int>> flat;
    // MoveNextElement(false) goes through every level in file order and gives the same list as the
    // tree walk.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    do
        flat.append({ds.ElementTag(), ds.ElementLevel()});
    while (ds.MoveNextElement(false) == DicomStatus::Success);
    QCOMPARE(flat, expected);
    // The failed move leaves the cursor on the last element.
    QCOMPARE(ds.ElementTag(), 0x0020000Du);  // stays on the last element

    // Element properties and failed moves that leave the cursor in place.
    QCOMPARE(ds.MoveRootElement(), DicomStatus::Success);
    QCOMPARE(ds.ElementVR(), QStringLiteral("DA"));
    // 8 bytes, the date's YYYYMMDD digits.
    QCOMPARE(ds.ElementLength(), 8u);
    // Study Date has no children, and the failed move leaves the cursor where it was.
    QCOMPARE(ds.MoveChildElement(), DicomStatus::NoElement);
    QCOMPARE(ds.ElementTag(), 0x00080020u);
    QCOMPARE(ds.MoveParentElement(), DicomStatus::NoElement);
    QCOMPARE(ds.MoveNextElement(), DicomStatus::Success);
    QVERIFY(ds.IsSequence());
    QCOMPARE(ds.ElementVR(), QStringLiteral("SQ"));
    // A sequence has no values of its own.
    QCOMPARE(ds.ValueCount(), 0);
    QCOMPARE(ds.MoveChildElement(), DicomStatus::Success);
    QVERIFY(ds.IsItem());
    QCOMPARE(ds.ElementTag(), kTagItem);
    // An item has no VR.
    QCOMPARE(ds.ElementVR(), QString());
    QCOMPARE(ds.MoveNextElement(), DicomStatus::Success);  // second item
    // Past the last item the move fails, and the cursor stays on that item.
    QCOMPARE(ds.MoveNextElement(), DicomStatus::NoElement);
    QVERIFY(ds.IsItem());
    QCOMPARE(ds.MoveParentElement(), DicomStatus::Success);
    // The parent of an item is its sequence.
    QCOMPARE(ds.ElementTag(), 0x00081110u);
}

// Checks the two searches. FindFirstElement goes forward from the cursor through the rest of the
// data set. FindFirstElementInItem searches the innermost item around the cursor from its start.
void TstDicomDataSet::searchScopes()
{
    DcmFileFormat file;
    build_nested(file.getDataset());
    const QString path = tmp("nested-search.dcm");
    QVERIFY(zv_test::save(file, path));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);

    // From the start: nested elements are found, the first in file order.
    QCOMPARE(ds.FindFirstElement(0x00081150), DicomStatus::Success);
    // Level 2: the element inside the first item, found before the second item's element with the
    // same tag.
    QCOMPARE(ds.ElementLevel(), 2);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("1.2.3"));
    // The element at the cursor itself counts.
    QCOMPARE(ds.FindFirstElement(0x00081150), DicomStatus::Success);
    // Searching again from the found element finds that same element, not the second item's
    // (0008,1150).
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("1.2.3"));
    // From inside an item the search goes on to the end of the data set.
    QCOMPARE(ds.FindFirstElement(0x00100010), DicomStatus::Success);
    // FindFirstElement leaves the item and goes on through the rest of the data set to Patient's
    // Name.
    QCOMPARE(ds.ElementLevel(), 0);
    // Nothing after the cursor: it stays.
    QCOMPARE(ds.FindFirstElement(0x00080020), DicomStatus::NoElement);
    // Study Date lies before the cursor and the search only goes forward, so it fails and the
    // cursor stays.
    QCOMPARE(ds.ElementTag(), 0x00100010u);

    // Within an item: the innermost item holding the cursor.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    // (0040,A040) is inside the nested item, at level 4.
    QCOMPARE(ds.FindFirstElement(0x0040A040), DicomStatus::Success);
    // The innermost item holding the cursor is the Content Sequence's item, which has no
    // (0008,1150).
    QCOMPARE(ds.FindFirstElementInItem(0x00081150), DicomStatus::NoElement);
    QCOMPARE(ds.ElementTag(), 0x0040A040u);
    QCOMPARE(ds.MoveParentElement(), DicomStatus::Success);  // its item
    QCOMPARE(ds.MoveParentElement(), DicomStatus::Success);  // Content Sequence
    QCOMPARE(ds.MoveParentElement(), DicomStatus::Success);  // the second item
    QVERIFY(ds.IsItem());
    // With the cursor on an item, that item is the one searched, from its start, so the result is
    // the second item's own (0008,1150), value 1.2.5.
    QCOMPARE(ds.FindFirstElementInItem(0x00081150), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("1.2.5"));
    QCOMPARE(ds.FindFirstElementInItem(0x0040A040), DicomStatus::Success);  // nested in it
    QCOMPARE(ds.ElementLevel(), 4);
    // At the top level the item is the data set itself, searched from its start.
    QCOMPARE(ds.FindFirstElement(0x0020000D), DicomStatus::Success);
    // At the top level the item is the whole data set, searched from its start, so the Study Date
    // before the cursor is found where a forward search would not find it.
    QCOMPARE(ds.FindFirstElementInItem(0x00080020), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 0);
}

// An Icon Image Sequence lies between Pixel Spacing and the image's Pixel
// Data; the image's own Pixel Data is the top-level one.
void TstDicomDataSet::pixelDataWithIconImage()
{
    // Builds an image with an Icon Image Sequence of its own and checks which Pixel Data each
    // search, walk and description reaches.
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    ImageAttributes image;
    image.bits_allocated = image.bits_stored = 16;
    image.frames = 0;
    zv_test::put_image_attributes(d, image);
    // Put after the other attributes, but DCMTK keeps elements in tag order, so the file holds
    // Pixel Spacing, then the icon sequence, then Pixel Data.
    d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
    const std::vector<uint16_t> pixels(64, 1000);
    zv_test::put_native_pixels(d, pixels.data(), pixels.size() * 2, 16);
    DcmItem* icon = nullptr;
    // -2 appends a new item to the Icon Image Sequence.
    d->findOrCreateSequenceItem(DCM_IconImageSequence, icon, -2);
    ImageAttributes small;
    small.rows = small.columns = 4;
    small.frames = 0;
    zv_test::put_image_attributes(icon, small);
    const std::vector<uint8_t> icon_pixels(16, 7);
    // The icon is 4 x 4 at 8 bits with every sample 7, so its pixels differ from the image's 1000.
    zv_test::put_native_pixels(icon, icon_pixels.data(), icon_pixels.size(), 8);
    const QString path = tmp("icon.dcm");
    QVERIFY(zv_test::save(file, path));

    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 0);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    // 8 rows are the image's, not the icon's 4, so the description is of the top-level Pixel Data.
    QCOMPARE(ds.ImageInformation().rows, 8);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    QCOMPARE(ds.Bitmap()->sample(3, 3), 1000);

    // After Pixel Spacing, as the data-set reader leaves the cursor.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(kPixelSpacing), DicomStatus::Success);
    // Searching from Pixel Spacing lands on the image's Pixel Data at level 0.
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 0);

    // The walk meets both, the icon's first.
    QList<int> levels;
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    do
        if (ds.ElementTag() == kTagPixelData)
            levels.append(ds.ElementLevel());
    while (ds.MoveNextElement(false) == DicomStatus::Success);
    // In file order the icon's Pixel Data (level 2) comes first. Yet the search above ends on the
    // level-0 one, unlike the nested (0008,1150) that searchScopes finds.
    QCOMPARE(levels, QList<int>({2, 0}));

    // Asked inside the icon item, the icon's own.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0088, 0x0200)), DicomStatus::Success);
    // The child of the icon sequence is its item.
    QCOMPARE(ds.MoveChildElement(), DicomStatus::Success);
    // Searching within the item finds the icon's own Pixel Data.
    QCOMPARE(ds.FindFirstElementInItem(kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 2);
    QCOMPARE(ds.FrameCount(), 1);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    QCOMPARE(ds.ImageInformation().rows, 4);
    // Describing and decoding now use the icon's attributes: 4 rows and 8 bits.
    QCOMPARE(ds.ImageInformation().bits_allocated, 8u);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    QCOMPARE(ds.Bitmap()->format, Bitmap::Format::Gray8);
    QCOMPARE(ds.Bitmap()->sample(0, 0), 7);
    // From there the data-set search passes over it to the image's.
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 0);

    // A description that fails keeps the last good one.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    // The first element is not Pixel Data, so the description fails.
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::NotPixelData);
    QCOMPARE(ds.ImageInformation().rows, 4);
    // The old description stays, but the frame count drops to 0 and decoding fails.
    QCOMPARE(ds.FrameCount(), 0);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::NotPixelData);
}

// DcmFileFormat keeps directory records in the order the file holds them.
void TstDicomDataSet::dicomdirKeepsFileOrder()
{
    // Collects up to count Directory Record Type values from the Directory Record Sequence, in the
    // order the records come in the file.
    auto record_types = [](DicomDataSet& ds, int count) {
        QStringList types;
        if (ds.MoveFirstElement() != DicomStatus::Success
            || ds.FindFirstElement(dicom_tag(0x0004, 0x1220)) != DicomStatus::Success
            || ds.MoveChildElement() != DicomStatus::Success)
            return types;
        do {
            // The type is searched for within the record under the cursor.
            if (ds.FindFirstElementInItem(dicom_tag(0x0004, 0x1430)) == DicomStatus::Success) {
                if (ds.GetConvertValue() == DicomStatus::Success)
                    types << ds.GetStringValues(0).trimmed();
                // Returning to the record makes MoveNextElement go to the next record. When no
                // type is found, the cursor never left the record.
                ds.MoveParentElement();  // back to the record
            }
        } while (types.size() < count && ds.MoveNextElement() == DicomStatus::Success);
        return types;
    };
    const QString dir = files_ + "/dicomdirtests/";
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(dir + "DICOMDIR-reordered"), DicomStatus::Success);
    // The folder's README: the first four records reordered IMAGE, SERIES, STUDY, PATIENT.
    QCOMPARE(record_types(ds, 4), QStringList({"IMAGE", "SERIES", "STUDY", "PATIENT"}));

    QCOMPARE(ds.LoadDS(dir + "DICOMDIR"), DicomStatus::Success);
    // Asking for 100 lets the loop run to the end of the sequence, which holds 52 records.
    QCOMPARE(record_types(ds, 100).size(), 52);  // dcmdump: 52 records
    QCOMPARE(record_types(ds, 4), QStringList({"PATIENT", "STUDY", "SERIES", "IMAGE"}));
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0004, 0x1500)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    // Referenced File ID with three values.
    QCOMPARE(ds.ValueCount(), 3);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("77654033"));
    QCOMPARE(ds.GetStringValues(1), QStringLiteral("CR1"));
    QCOMPARE(ds.GetStringValues(2), QStringLiteral("6154"));

    // Other byte orders and encodings, and a directory in a subfolder, also begin with a PATIENT
    // record.
    for (const char* other : {"DICOMDIR-bigEnd", "DICOMDIR-implicit", "TINY_ALPHA/DICOMDIR"}) {
        QCOMPARE(ds.LoadDS(dir + other), DicomStatus::Success);
        QCOMPARE(record_types(ds, 1).value(0), QStringLiteral("PATIENT"));
    }
    QCOMPARE(ds.LoadDS(dir + "DICOMDIR-empty.dcm"), DicomStatus::Success);
    // An empty directory gives no types.
    QCOMPARE(record_types(ds, 1), QStringList());

    // A directory whose IMAGE record carries an icon: the walk meets the
    // icon's Pixel Data, which describes and decodes from its own item.
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_FileSetID, "ICONS");
    DcmItem* patient = nullptr;
    // -2 appends each record as a new item.
    d->findOrCreateSequenceItem(DCM_DirectoryRecordSequence, patient, -2);
    patient->putAndInsertString(DCM_DirectoryRecordType, "PATIENT");
    DcmItem* image = nullptr;
    d->findOrCreateSequenceItem(DCM_DirectoryRecordSequence, image, -2);
    image->putAndInsertString(DCM_DirectoryRecordType, "IMAGE");
    image->putAndInsertString(DCM_ReferencedFileID, "DICOM\\ST000001\\IM000001");
    DcmItem* icon = nullptr;
    image->findOrCreateSequenceItem(DCM_IconImageSequence, icon, -2);
    ImageAttributes a;
    a.rows = a.columns = 4;
    a.frames = 0;
    zv_test::put_image_attributes(icon, a);
    const std::vector<uint8_t> pixels(16, 42);
    zv_test::put_native_pixels(icon, pixels.data(), pixels.size(), 8);
    // The Media Storage SOP Class marks the file as a DICOMDIR.
    file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, UID_MediaStorageDirectoryStorage);
    QVERIFY(zv_test::save(file, tmp("DICOMDIR")));
    QCOMPARE(ds.LoadDS(tmp("DICOMDIR")), DicomStatus::Success);
    QCOMPARE(record_types(ds, 2), QStringList({"PATIENT", "IMAGE"}));
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    int icons = 0;
    do {
        if (ds.ElementTag() != kTagPixelData)
            continue;
        ++icons;
        // Level 4: record sequence 0, record item 1, icon sequence 2, icon item 3, Pixel Data 4.
        QCOMPARE(ds.ElementLevel(), 4);
        QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
        QCOMPARE(ds.ImageInformation().rows, 4);
        QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
        QCOMPARE(ds.Bitmap()->sample(3, 3), 42);
    } while (ds.MoveNextElement(false) == DicomStatus::Success);
    QCOMPARE(icons, 1);
}

// ---- Values

void TstDicomDataSet::values()
{
    // Each read below goes through GetConvertValue first; GetStringValues then indexes the
    // converted values, and an index at or past ValueCount throws.
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    d->putAndInsertString(DCM_SOPInstanceUID, "1.2.3");  // odd: padded with a NUL
    d->putAndInsertString(DCM_AccessionNumber, "");
    d->putAndInsertString(DCM_PatientName, " M\xC3\xBCller^Hans ");
    // A binary double whose text must parse back to 0.25.
    d->putAndInsertFloat64(DCM_PhysicalDeltaX, 0.25);
    d->putAndInsertString(DCM_ImageComments, "a\\b");
    d->putAndInsertString(DCM_WindowCenter, "40.5\\60");
    zv_test::put_uint16_values(d, DCM_RedPaletteColorLookupTableDescriptor, {256, 0, 16});
    const QString path = tmp("values.dcm");
    QVERIFY(zv_test::save(file, path));

    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);

    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0028, 0x1050)), DicomStatus::Success);
    // ValueCount is known before any conversion.
    QCOMPARE(ds.ValueCount(), 2);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("40.5"));
    QCOMPARE(ds.GetStringValues(1), QStringLiteral("60"));
    // Index 2 is past the two values, so it throws.
    QVERIFY_THROWS_EXCEPTION(DicomException, ds.GetStringValues(2));
    // ValueText joins the values with backslashes.
    QCOMPARE(ds.ValueText(), QStringLiteral("40.5\\60"));

    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0028, 0x1101)), DicomStatus::Success);
    QCOMPARE(ds.ValueCount(), 3);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("256"));
    QCOMPARE(ds.GetStringValues(2), QStringLiteral("16"));
    // A 16-bit binary value holding three numbers gives three texts.
    QCOMPARE(ds.ValueText(), QStringLiteral("256\\0\\16"));

    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0018, 0x602C)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0).toDouble(), 0.25);

    // Leading blanks kept (a last blank cannot be told from the padding and
    // goes), UTF-8 by the character set, one value despite backslashes in LT.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0010, 0x0010)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QString::fromUtf8(" M\xC3\xBCller^Hans"));
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0020, 0x4000)), DicomStatus::Success);
    // LT holds one value, and its backslash is part of the text.
    QCOMPARE(ds.ValueCount(), 1);
    QCOMPARE(ds.ValueText(), QStringLiteral("a\\b"));

    // A UID's padding NUL is not part of it.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0008, 0x0018)), DicomStatus::Success);
    // Length 6: the five characters of 1.2.3 plus the padding NUL.
    QCOMPARE(ds.ElementLength(), 6u);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("1.2.3"));

    // An empty element has no value.
    QCOMPARE(ds.MoveFirstElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0008, 0x0050)), DicomStatus::Success);
    QCOMPARE(ds.ValueCount(), 0);
    // An empty element has no value to convert, and reading index 0 throws.
    QCOMPARE(ds.GetConvertValue(), DicomStatus::NoValue);
    QVERIFY_THROWS_EXCEPTION(DicomException, ds.GetStringValues(0));
    QCOMPARE(ds.ValueText(), QString());

    // Binary values and sequences are not texts.
    QCOMPARE(open_image(ds, real("CT_small.dcm")), DicomStatus::Success);
    // open_image left the cursor on CT_small's Pixel Data, which is one binary value but has no
    // text.
    QCOMPARE(ds.ValueCount(), 1);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::NoValue);
    QCOMPARE(ds.ValueText(), QString());
    DcmFileFormat nested;
    build_nested(nested.getDataset());
    QVERIFY(zv_test::save(nested, tmp("nested-values.dcm")));
    QCOMPARE(ds.LoadDS(tmp("nested-values.dcm")), DicomStatus::Success);
    // A sequence has no text either.
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0008, 0x1110)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::NoValue);
}

void TstDicomDataSet::rawDates_data()
{
    QTest::addColumn<QString>("vr");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<DicomStatus>("status");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("plain") << "DA" << "19991231" << 0 << DicomStatus::Success << 1999 << 12 << 31;
    QTest::newRow("month 13 kept") << "DA" << "20041305" << 0 << DicomStatus::Success << 2004 << 13 << 5;
    QTest::newRow("30 February kept") << "DA" << "20040230" << 0 << DicomStatus::Success << 2004 << 2 << 30;
    QTest::newRow("old form") << "DA" << "2004.01.05" << 0 << DicomStatus::Success << 2004 << 1 << 5;
    QTest::newRow("second value") << "DA" << "20040101\\20050202" << 1 << DicomStatus::Success << 2005 << 2 << 2;
    QTest::newRow("date time") << "DT" << "20040105123000.5+0100" << 0 << DicomStatus::Success << 2004 << 1 << 5;
    QTest::newRow("dashes") << "DA" << "2004-1-5" << 0 << DicomStatus::BadValue << 0 << 0 << 0;
    QTest::newRow("no value") << "DA" << "" << 0 << DicomStatus::NoValue << 0 << 0 << 0;
    QTest::newRow("past the last") << "DA" << "20040101" << 1 << DicomStatus::NoValue << 0 << 0 << 0;
    QTest::newRow("not a date") << "LO" << "20040101" << 0 << DicomStatus::NoValue << 0 << 0 << 0;
}

// Writes one element with the row's VR and value, then converts it as a date and checks either the
// parts or the failure.
void TstDicomDataSet::rawDates()
{
    QFETCH(QString, vr);
    QFETCH(QString, value);
    QFETCH(int, index);
    QFETCH(DicomStatus, status);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    // DA goes into Study Date, DT into Acquisition DateTime, and the not-a-date row into Study
    // Description, an LO.
    const DcmTagKey key = vr == "DA" ? DCM_StudyDate : vr == "DT" ? DCM_AcquisitionDateTime : DCM_StudyDescription;
    DcmFileFormat file;
    file.getDataset()->putAndInsertString(key, value.toLatin1().constData());
    // Every row writes the same file, overwriting the previous row's.
    const QString path = tmp("date.dcm");
    QVERIFY(zv_test::save(file, path));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);
    // GetDateValue converts the value at index, and the date lands at DateValues(0), as the
    // second-value row shows: index 1 gives year 2005, month 2, day 2.
    QCOMPARE(ds.GetDateValue(index, 1), status);
    if (status == DicomStatus::Success) {
        const DicomDate d = ds.DateValues(0);
        QCOMPARE(d.year, year);
        QCOMPARE(d.month, month);
        QCOMPARE(d.day, day);
    } else {
        // After a failed conversion there is no date at 0 to read.
        QVERIFY_THROWS_EXCEPTION(DicomException, ds.DateValues(0));
    }
}

void TstDicomDataSet::rawTimes_data()
{
    QTest::addColumn<QString>("vr");
    QTest::addColumn<QString>("value");
    QTest::addColumn<DicomStatus>("status");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<int>("microseconds");
    // The fraction is kept as its digits and also scaled to microseconds: 123 gives 123000, 5
    // gives 500000 and 25 gives 250000.
    QTest::newRow("full") << "TM" << "123045.123" << DicomStatus::Success << 12 << 30 << 45 << "123" << 123000;
    QTest::newRow("hours only") << "TM" << "07" << DicomStatus::Success << 7 << 0 << 0 << "" << 0;
    // No range check is made, so 25 hours and 61 minutes are kept.
    QTest::newRow("out of range kept") << "TM" << "2561" << DicomStatus::Success << 25 << 61 << 0 << "" << 0;
    QTest::newRow("old form") << "TM" << "07:05:09.5" << DicomStatus::Success << 7 << 5 << 9 << "5" << 500000;
    QTest::newRow("date time") << "DT" << "20040105123000.25+0100" << DicomStatus::Success << 12 << 30 << 0
                               << "25" << 250000;
    // Seven digits cannot split into pairs, so the value is refused.
    QTest::newRow("odd digits") << "TM" << "1230456" << DicomStatus::BadValue << 0 << 0 << 0 << "" << 0;
    QTest::newRow("letters") << "TM" << "12a0" << DicomStatus::BadValue << 0 << 0 << 0 << "" << 0;
}

// Writes one time or date-time value and checks the parts GetTimeValue gives, or only its status
// when the conversion fails.
void TstDicomDataSet::rawTimes()
{
    QFETCH(QString, vr);
    QFETCH(QString, value);
    QFETCH(DicomStatus, status);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, fraction);
    QFETCH(int, microseconds);
    DcmFileFormat file;
    // TM rows use Study Time, the DT row Acquisition DateTime.
    file.getDataset()->putAndInsertString(vr == "TM" ? DCM_StudyTime : DCM_AcquisitionDateTime,
                                          value.toLatin1().constData());
    const QString path = tmp("time.dcm");
    QVERIFY(zv_test::save(file, path));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), DicomStatus::Success);
    QCOMPARE(ds.GetTimeValue(0, 1), status);
    if (status != DicomStatus::Success)
        return;
    const DicomTime t = ds.TimeValues(0);
    QCOMPARE(t.hours, hours);
    QCOMPARE(t.minutes, minutes);
    QCOMPARE(t.seconds, seconds);
    QCOMPARE(t.fraction, fraction);
    QCOMPARE(t.microseconds, microseconds);
}

// ---- Photometric interpretations and sample layouts

void TstDicomDataSet::make_photometric(const QString& kind, const QString& path)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    ImageAttributes a;
    a.frames = 0;
    if (kind == "monochrome1") {
        a.rows = a.columns = 4;
        a.photometric = "MONOCHROME1";
        std::vector<uint8_t> v(16);
        // Stored values 0 to 15 in row order.
        for (int i = 0; i < 16; ++i)
            v[size_t(i)] = uint8_t(i);
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "signed8") {
        a.rows = 1;
        a.columns = 2;
        a.pixel_representation = 1;
        const std::vector<uint8_t> v = {0xFB, 0x05};  // -5, 5
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "signed12") {
        a.rows = 1;
        a.columns = 2;
        a.bits_allocated = 16;
        a.bits_stored = 12;
        a.pixel_representation = 1;
        const std::vector<uint16_t> v = {0xAFFF, 0x07FF};  // junk above bit 11: -1, 2047
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size() * 2, 16);
    } else if (kind == "highbit15") {
        a.rows = 1;
        a.columns = 1;
        a.bits_allocated = 16;
        a.bits_stored = 12;
        a.high_bit = 15;
        const std::vector<uint16_t> v = {0x1234};  // bits 15..4 hold 0x123
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size() * 2, 16);
    } else if (kind.startsWith("palette")) {
        a.rows = 1;
        a.columns = 4;
        a.photometric = "PALETTE COLOR";
        zv_test::put_image_attributes(d, a);
        // palette8 packs two 8-bit entries into each 16-bit word. paletteFirst100 has 16 entries
        // starting at value 100. palette16 has 256 16-bit entries from 0.
        const bool packed = kind == "palette8";
        const bool offset = kind == "paletteFirst100";
        const int entries = offset ? 16 : 256;
        const int first = offset ? 100 : 0;
        const DcmTagKey desc[3] = {DCM_RedPaletteColorLookupTableDescriptor,
                                   DCM_GreenPaletteColorLookupTableDescriptor,
                                   DCM_BluePaletteColorLookupTableDescriptor};
        const DcmTagKey data[3] = {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                                   DCM_BluePaletteColorLookupTableData};
        for (int c = 0; c < 3; ++c) {
            // Each descriptor holds the number of entries, the first mapped value and the bits per
            // entry.
            zv_test::put_uint16_values(d, desc[c], {Uint16(entries), Uint16(first), Uint16(packed ? 8 : 16)});
            std::vector<uint8_t> e8(static_cast<size_t>(entries));
            std::vector<uint16_t> e16(static_cast<size_t>(entries));
            for (int i = 0; i < entries; ++i) {
                // Red is i, green is 255 - i and blue is 128. The 16-bit entries are level * 257,
                // so their high byte is the level: 200 * 257 = 51400.
                const int level = c == 0 ? i : c == 1 ? 255 - i : 128;
                e8[size_t(i)] = uint8_t(level);
                e16[size_t(i)] = uint16_t(level * 257);
            }
            // Packed entries go in as entries / 2 words, e.g. 128 words for 256 entries.
            if (packed)
                d->putAndInsertUint16Array(data[c], reinterpret_cast<const Uint16*>(e8.data()),
                                           unsigned(entries / 2));
            else
                d->putAndInsertUint16Array(data[c], e16.data(), unsigned(entries));
        }
        // The plain palettes use pixels 0, 10, 200 and 255; the offset palette uses 105, 50, 200
        // and 100.
        const std::vector<uint8_t> v = offset ? std::vector<uint8_t>{105, 50, 200, 100}
                                              : std::vector<uint8_t>{0, 10, 200, 255};
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "ybrFull") {
        a.rows = 1;
        a.columns = 2;
        a.samples = 3;
        a.photometric = "YBR_FULL";
        a.planar = 0;
        // Grey 128; and pure red in full-range YCbCr (Y 76, Cb 85, Cr 255).
        const std::vector<uint8_t> v = {128, 128, 128, 76, 85, 255};
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "ybr422") {
        a.rows = 1;
        a.columns = 2;
        a.samples = 3;
        a.photometric = "YBR_FULL_422";
        a.planar = 0;
        const std::vector<uint8_t> v = {200, 50, 128, 128};  // Y1 Y2 Cb Cr
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "rgbPlanar") {
        a.rows = 2;
        a.columns = 2;
        a.samples = 3;
        a.photometric = "RGB";
        a.planar = 1;
        // Colour by plane: the four red samples, then the four green, then the four blue, so pixel
        // 1,1 is 10, 20, 30.
        const std::vector<uint8_t> v = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30};
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
    } else if (kind == "rgb16") {
        a.rows = 1;
        a.columns = 1;
        a.samples = 3;
        a.bits_allocated = a.bits_stored = 16;
        a.photometric = "RGB";
        a.planar = 0;
        // The expected 255, 128, 1 is each value's high byte; for example, 0x01FF gives 1.
        const std::vector<uint16_t> v = {0xFFFF, 0x8000, 0x01FF};
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size() * 2, 16);
    } else if (kind == "monochrome1Jpeg") {
        a.rows = a.columns = 8;
        a.photometric = "MONOCHROME1";
        a.frames = 1;
        std::vector<uint8_t> v(64);
        for (int i = 0; i < 64; ++i)
            v[size_t(i)] = uint8_t(3 * i);
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
        // This kind is compressed to JPEG-LS and saved in that syntax here, so it skips the native
        // save at the end.
        QVERIFY(compress(file, EXS_JPEGLSLossless));
        QVERIFY(zv_test::save(file, path, EXS_JPEGLSLossless));
        return;
    }
    // The other kinds save in the default syntax.
    QVERIFY(zv_test::save(file, path));
}

void TstDicomDataSet::photometricFixtures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Bitmap::Format>("format");
    QTest::addColumn<bool>("monochrome1");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("checks");
    const auto g8 = Bitmap::Format::Gray8;
    const auto g16 = Bitmap::Format::Gray16;
    const auto rgb = Bitmap::Format::Rgb24;
    // MONOCHROME1 keeps the stored values and sets the flag, so pixel 0,0 stays 0.
    QTest::newRow("MONOCHROME1") << "monochrome1" << g8 << true << false << 0 << "0,0=0;1,0=1;3,3=15";
    QTest::newRow("MONOCHROME1 JPEG-LS") << "monochrome1Jpeg" << g8 << true << false << 0 << "0,0=0;1,0=3;7,7=189";
    // Signed 8-bit samples come out as Gray16 with is_signed set.
    QTest::newRow("signed 8-bit") << "signed8" << g16 << false << true << 0 << "0,0=-5;1,0=5";
    QTest::newRow("signed 12 in 16") << "signed12" << g16 << false << true << 0 << "0,0=-1;1,0=2047";
    // With high bit 15 and 12 bits stored, 0x1234 >> 4 = 0x123 = 291.
    QTest::newRow("high bit 15") << "highbit15" << g16 << false << false << 0 << "0,0=291";
    // Pixels 0, 10, 200 and 255 map through red i, green 255 - i and blue 128.
    QTest::newRow("palette 16-bit entries") << "palette16" << rgb << false << false << 0
                                            << "0,0=0,255,128;1,0=10,245,128;2,0=200,55,128;3,0=255,0,128";
    QTest::newRow("palette 8-bit packed") << "palette8" << rgb << false << false << 0
                                          << "0,0=0,255,128;1,0=10,245,128;3,0=255,0,128";
    // 16 entries from value 100: 105 is entry 5, 50 and 200 fall outside.
    QTest::newRow("palette first mapped 100") << "paletteFirst100" << rgb << false << false << 0
                                              << "0,0=5,250,128;1,0=0,255,128;2,0=15,240,128;3,0=0,255,128";
    // Under YBR_FULL, grey stays 128 and the red pixel comes out at about 254, 0, 0.
    QTest::newRow("YBR_FULL") << "ybrFull" << rgb << false << false << 2 << "0,0=128,128,128;1,0=254,0,0";
    // With Cb and Cr at 128, both pixels are grey at their own Y: 200 and 50.
    QTest::newRow("YBR_FULL_422") << "ybr422" << rgb << false << false << 0 << "0,0=200,200,200;1,0=50,50,50";
    QTest::newRow("RGB planar") << "rgbPlanar" << rgb << false << false << 0
                                << "0,0=255,0,0;1,0=0,255,0;0,1=0,0,255;1,1=10,20,30";
    QTest::newRow("RGB 16-bit") << "rgb16" << rgb << false << false << 0 << "0,0=255,128,1";
}

// Writes the row's fixture, decodes frame 0, and checks format, flags and the listed pixels within
// the tolerance.
void TstDicomDataSet::photometricFixtures()
{
    QFETCH(QString, kind);
    QFETCH(Bitmap::Format, format);
    QFETCH(bool, monochrome1);
    QFETCH(bool, is_signed);
    QFETCH(int, tolerance);
    QFETCH(QString, checks);
    const QString path = tmp("photometric-" + kind + ".dcm");
    make_photometric(kind, path);
    DicomDataSet ds;
    QCOMPARE(open_image(ds, path), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    QCOMPARE(b.format, format);
    QCOMPARE(b.monochrome1, monochrome1);
    QCOMPARE(b.is_signed, is_signed);
    for (const PixelCheck& c : parse_checks(checks)) {
        QList<int> got;
        if (c.v.size() == 1) {
            got = {b.sample(c.x, c.y)};
        } else {
            const Rgb p = rgb_at(b, c.x, c.y);
            got = {p.r, p.g, p.b};
        }
        // The tolerance applies to each channel separately.
        for (int i = 0; i < c.v.size(); ++i)
            QVERIFY2(std::abs(got[i] - c.v[i]) <= tolerance,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(c.x).arg(c.y)));
    }
}

// Checks the description fields of a real CT, a written 512 x 512 image, the compression codes and
// the colour and palette descriptions.
void TstDicomDataSet::imageInformation()
{
    DicomDataSet ds;
    QCOMPARE(open_image(ds, real("CT_small.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    DicomImageInfo info = ds.ImageInformation();
    QCOMPARE(info.compression, int(kCompressionNone));
    QCOMPARE(info.photometric, int(kPhotometricMonochrome2));
    QCOMPARE(info.photometric_name, QStringLiteral("MONOCHROME2"));
    QCOMPARE(info.rows, 128);
    QCOMPARE(info.columns, 128);
    QCOMPARE(info.bits_allocated, 16u);
    QCOMPARE(info.bits_stored, 16u);
    QCOMPARE(info.high_bit, 15u);
    // CT_small's samples are signed.
    QCOMPARE(info.pixel_representation, 1);
    QCOMPARE(info.samples_per_pixel, 1);
    QCOMPARE(info.planar_configuration, 0);
    QCOMPARE(info.resolution_x, 38);  // 25.4 mm / 0.661468 mm
    QCOMPARE(info.resolution_y, 38);
    QCOMPARE(info.smallest_pixel_value_flag, 0);
    // 16 bits per pixel for this grey image; the RGB file below gives 24.
    QCOMPARE(info.bits_per_pixel, 16);
    QCOMPARE(info.gray, 1);
    QCOMPARE(info.frames, 1u);
    QCOMPARE(info.transfer_syntax_uid, QStringLiteral("1.2.840.10008.1.2.1"));
    // A single-frame image has only frame 0.
    QCOMPARE(ds.GetImageInformation(1), DicomStatus::FrameOutOfRange);

    // 512 x 512, 16 bits allocated, 12 stored, one frame, with its range.
    DcmFileFormat file;
    ImageAttributes a;
    a.rows = a.columns = 512;
    a.bits_allocated = 16;
    a.bits_stored = 12;
    a.frames = 0;
    // Every pixel is 100, and Smallest and Largest Image Pixel Value are added below.
    build_native(file, a, std::vector<uint16_t>(512 * 512, 100));
    file.getDataset()->putAndInsertUint16(DCM_SmallestImagePixelValue, 0);
    file.getDataset()->putAndInsertUint16(DCM_LargestImagePixelValue, 4095);
    QVERIFY(zv_test::save(file, tmp("info-512.dcm")));
    QCOMPARE(open_image(ds, tmp("info-512.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    info = ds.ImageInformation();
    QCOMPARE(info.rows, 512);
    QCOMPARE(info.columns, 512);
    QCOMPARE(info.bits_allocated, 16u);
    QCOMPARE(info.bits_stored, 12u);
    QCOMPARE(info.frames, 1u);
    // The flags are 1 when the elements are present, and the largest value reads as 4095.
    QCOMPARE(info.smallest_pixel_value_flag, 1);
    QCOMPARE(info.largest_pixel_value, 4095);
    QCOMPARE(info.largest_pixel_value_flag, 1);
    QCOMPARE(info.resolution_x, 0);

    // Compression codes by transfer syntax; colour descriptions.
    const QList<QPair<QString, int>> codes = {
        {"MR_small_RLE.dcm", kCompressionRle},
        {"SC_rgb_jpeg_gdcm.dcm", kCompressionJpegLossless},
        {"JPGExtended.dcm", kCompressionJpegLossy},
        {"MR_small_jpeg_ls_lossless.dcm", kCompressionJpegLsLossless},
        {"MR_small_jp2klossless.dcm", kCompressionJ2kLossless},
        {"JPEG2000.dcm", kCompressionJ2k},
    };
    // Each compressed file reports its own compression code.
    for (const auto& [name, code] : codes) {
        QCOMPARE(open_image(ds, real(name)), DicomStatus::Success);
        QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
        QCOMPARE(ds.ImageInformation().compression, code);
    }
    QCOMPARE(open_image(ds, real("SC_rgb_rle.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    QCOMPARE(ds.ImageInformation().photometric, int(kPhotometricRgb));
    QCOMPARE(ds.ImageInformation().gray, 0);
    QCOMPARE(ds.ImageInformation().samples_per_pixel, 3);
    QCOMPARE(ds.ImageInformation().bits_per_pixel, 24);

    make_photometric("palette16", tmp("info-palette.dcm"));
    QCOMPARE(open_image(ds, tmp("info-palette.dcm")), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    QCOMPARE(ds.ImageInformation().photometric, int(kPhotometricPaletteColor));
    // Palette descriptors of 256 entries of 16 bits, starting at 0.
    QCOMPARE(ds.ImageInformation().red_entries, 256u);
    QCOMPARE(ds.ImageInformation().green_bits, 16u);
    QCOMPARE(ds.ImageInformation().palette_entries, 256u);
    QCOMPARE(ds.ImageInformation().palette_first, 0u);
}

// ---- Hostile files

void TstDicomDataSet::make_hostile(const QString& kind, const QString& path)
{
    // Kinds that only change attributes fall through to the end, which writes 64 bytes of native
    // pixels in explicit little endian. The other kinds write their own file and return.
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    zv_test::put_identity(d);
    ImageAttributes a;
    // 64 bytes of 1, used as the pixel data of the fall-through kinds.
    std::vector<uint8_t> small(64, 1);
    E_TransferSyntax xfer = EXS_LittleEndianExplicit;

    if (kind == "hugeRowsColumns") {
        // 65535 * 65535 samples of 2 bytes, about 8 GiB: too large to decode.
        a.rows = a.columns = 65535;
        a.bits_allocated = a.bits_stored = 16;
    } else if (kind == "bigClaimShortData") {
        // 16384 * 16384 = 268435456 bytes are claimed, but only 64 are present.
        a.rows = a.columns = 16384;
    } else if (kind == "frames2pow31") {
        a.frames = 0;
        // Number of Frames is written directly as text. 2147483648 is 2^31, one past the largest
        // 32-bit signed value.
        d->putAndInsertString(DCM_NumberOfFrames, "2147483648");
    } else if (kind == "framesBeyondData") {
        // 2^31 - 1 frames are claimed over 64 bytes of data.
        a.frames = 2147483647;
    } else if (kind == "noRows") {
        zv_test::put_image_attributes(d, a);
        // Rows is removed after the other attributes are written.
        d->findAndDeleteElement(DCM_Rows);
        zv_test::put_native_pixels(d, small.data(), small.size(), 8);
        QVERIFY(zv_test::save(file, path));
        return;
    } else if (kind == "bitsAllocated12") {
        // 12 bits allocated is not a supported container.
        a.bits_allocated = 12;
        a.bits_stored = 12;
    } else if (kind == "rgbOneSample") {
        // The photometric interpretation is RGB while samples per pixel stays 1.
        a.photometric = "RGB";
    } else if (kind == "emptyPixelData") {
        // The Pixel Data holds no bytes at all.
        small.clear();
    } else if (kind == "unsupportedSyntax") {
        zv_test::put_image_attributes(d, a);
        // 64 zero bytes under the MPEG-2 syntax, which is not decoded.
        zv_test::put_encapsulated_pixels(d, {std::vector<uint8_t>(64, 0)}, {}, EXS_MPEG2MainProfileAtMainLevel);
        QVERIFY(zv_test::save(file, path, EXS_MPEG2MainProfileAtMainLevel));
        return;
    } else if (kind == "j2kSizeLie") {
        a.rows = a.columns = 16;
        a.bits_allocated = 16;
        a.bits_stored = 12;
        zv_test::put_image_attributes(d, a);
        // An 8 x 8 codestream under a 16 x 16 header.
        const std::vector<uint8_t> cs = zv_test::encode_j2k_grey(std::vector<int32_t>(64, 5), 8, 8, 12, false);
        QVERIFY(!cs.empty());
        zv_test::put_encapsulated_pixels(d, {cs}, {}, EXS_JPEG2000LosslessOnly);
        QVERIFY(zv_test::save(file, path, EXS_JPEG2000LosslessOnly));
        return;
    } else if (kind == "j2kNotACodestream") {
        a.bits_allocated = 16;
        a.bits_stored = 12;
        zv_test::put_image_attributes(d, a);
        // 128 bytes of 0x5A in place of a codestream.
        zv_test::put_encapsulated_pixels(d, {std::vector<uint8_t>(128, 0x5A)}, {}, EXS_JPEG2000);
        QVERIFY(zv_test::save(file, path, EXS_JPEG2000));
        return;
    } else if (kind == "moreFramesThanFragments" || kind == "hugeCompressedClaim" || kind == "jpegHeaderGarbage"
               || kind == "jpegBodyGarbage" || kind == "rleHeaderGarbage" || kind == "truncatedEncapsulated") {
        a.rows = a.columns = 32;
        std::vector<uint8_t> v(32 * 32);
        // A mixed byte pattern, so the compressed fragment has real content; jpegBodyGarbage needs
        // more than 400 bytes of it.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t((i * 7) ^ (i >> 3));
        a.frames = 1;
        zv_test::put_image_attributes(d, a);
        zv_test::put_native_pixels(d, v.data(), v.size(), 8);
        // RLE for the RLE row, lossless JPEG for the jpeg rows, and JPEG-LS for the rest.
        xfer = kind == "rleHeaderGarbage" ? EXS_RLELossless
            : kind.startsWith("jpeg")    ? EXS_JPEGProcess14SV1
                                         : EXS_JPEGLSLossless;
        QVERIFY(compress(file, xfer));
        // Five frames are claimed for one fragment.
        if (kind == "moreFramesThanFragments")
            d->putAndInsertString(DCM_NumberOfFrames, "5");
        // Rows and Columns are raised after compressing, so the header claims 16384 x 16384 over a
        // 32 x 32 frame.
        if (kind == "hugeCompressedClaim") {
            d->putAndInsertUint16(DCM_Rows, 16384);
            d->putAndInsertUint16(DCM_Columns, 16384);
        }
        QVERIFY(zv_test::save(file, path, xfer));
        if (kind == "jpegHeaderGarbage" || kind == "jpegBodyGarbage" || kind == "rleHeaderGarbage"
            || kind == "truncatedEncapsulated") {
            QByteArray bytes = zv_test::read_bytes(path);
            // The frame's fragment: the item after the empty offset table.
            const QByteArray item("\xFE\xFF\x00\xE0", 4);
            // The first item tag is the empty offset table, 8 bytes of header. The next item after
            // it is the fragment, and + 8 skips that item's header to reach its data.
            const int table = bytes.indexOf(item);
            const int fragment = bytes.indexOf(item, table + 8) + 8;
            QVERIFY(table > 0 && fragment > table);
            // The file is cut 40 bytes into the fragment.
            if (kind == "truncatedEncapsulated")
                bytes.truncate(fragment + 40);
            else if (kind == "jpegBodyGarbage") {
                // 64 bytes of 0xA5 are written 300 bytes into the fragment, past its headers.
                QVERIFY(bytes.size() > fragment + 400);
                bytes.replace(fragment + 300, 64, QByteArray(64, char(0xA5)));
            }
            else
                bytes.replace(fragment, 16, QByteArray(16, char(0x5A)));
            QVERIFY(zv_test::write_bytes(path, bytes));
        }
        return;
    } else if (kind == "dicomdirRecordTypeLength") {
        // A directory record type whose length runs far past its value: DCMTK
        // throws from its string handling while it reads the record.
        QByteArray bytes = zv_test::read_bytes(files_ + "/dicomdirtests/DICOMDIR");
        const QByteArray type("\x04\x00\x30\x14" "CS\x06\x00" "IMAGE ", 14);
        const int at = bytes.indexOf(type);
        QVERIFY(at > 0);
        // The low byte of the 2-byte length after CS becomes 0xE9 (233), while the value holds 6
        // bytes.
        bytes[at + 6] = char(0xE9);
        QVERIFY(zv_test::write_bytes(path, bytes));
        return;
    } else if (kind == "deepNesting") {
        // 20000 sequences, each inside the item of the one before.
        QByteArray bytes(128, '\0');
        bytes += "DICM";
        // The UID with a NUL pad to 20 bytes, an even length.
        const QByteArray ts("1.2.840.10008.1.2.1\0", 20);
        QByteArray meta;
        // Tag, VR and a 2-byte length of 20, then the UID.
        meta += QByteArray("\x02\x00\x10\x00UI", 6) + char(ts.size()) + '\0' + ts;
        bytes += QByteArray("\x02\x00\x00\x00UL\x04\x00", 8);
        // The group length is the meta elements' size.
        const quint32 len = quint32(meta.size());
        bytes += QByteArray(reinterpret_cast<const char*>(&len), 4);
        bytes += meta;
        // One top-level element comes before the nesting.
        bytes += QByteArray("\x08\x00\x60\x00" "CS\x02\x00" "OT", 10);
        const QByteArray open = QByteArray("\x40\x00\x75\x02" "SQ\x00\x00\xFF\xFF\xFF\xFF", 12)
            + QByteArray("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8);
        const QByteArray close = QByteArray("\xFE\xFF\x0D\xE0\x00\x00\x00\x00", 8)
            + QByteArray("\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 8);
        // Opening 20000 times before closing puts each sequence inside the previous item, 20000
        // levels deep.
        bytes += open.repeated(20000);
        bytes += close.repeated(20000);
        QVERIFY(zv_test::write_bytes(path, bytes));
        return;
    }
    // The fall-through kinds: the attributes and the 64 bytes, saved in xfer.
    zv_test::put_image_attributes(d, a);
    zv_test::put_native_pixels(d, small.data(), small.size(), 8);
    QVERIFY(zv_test::save(file, path, xfer));
}

void TstDicomDataSet::hostileFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DicomStatus>("load");
    QTest::addColumn<DicomStatus>("image");
    QTest::addColumn<bool>("mayDecode");  // damage the decoder may paint over
    QTest::addColumn<bool>("described");  // the description reads; decoding fails
    const auto ok = DicomStatus::Success;
    const auto tooLarge = DicomStatus::TooLarge;
    const auto truncated = DicomStatus::Truncated;
    const auto failed = DicomStatus::DecodeFailed;
    QTest::newRow("65535 x 65535") << "hugeRowsColumns" << ok << tooLarge << false << false;
    QTest::newRow("16384 x 16384 in 64 bytes") << "bigClaimShortData" << ok << truncated << false << false;
    QTest::newRow("2^31 frames") << "frames2pow31" << ok << tooLarge << false << false;
    QTest::newRow("2^31-1 frames in 64 bytes") << "framesBeyondData" << ok << truncated << false << false;
    QTest::newRow("5 frames in one fragment") << "moreFramesThanFragments" << ok << truncated << false << false;
    // The description reads, but the size it claims is too large to decode.
    QTest::newRow("16384 x 16384 from a small JPEG-LS") << "hugeCompressedClaim" << ok << tooLarge << false << true;
    // The load itself reports Truncated, so the cut encapsulated data never reaches decoding.
    QTest::newRow("truncated encapsulated data") << "truncatedEncapsulated" << truncated << ok << false << true;
    QTest::newRow("garbage over a JPEG header") << "jpegHeaderGarbage" << ok << failed << false << true;
    QTest::newRow("garbage inside JPEG data") << "jpegBodyGarbage" << ok << failed << true << true;
    QTest::newRow("garbage over an RLE header") << "rleHeaderGarbage" << ok << failed << false << true;
    QTest::newRow("J2K smaller than Rows x Columns") << "j2kSizeLie" << ok << failed << false << true;
    QTest::newRow("J2K fragment without a codestream") << "j2kNotACodestream" << ok << failed << false << true;
    QTest::newRow("no Rows") << "noRows" << ok << DicomStatus::BadImageDescription << false << false;
    QTest::newRow("12 bits allocated") << "bitsAllocated12" << ok << DicomStatus::UnsupportedImage << false << false;
    QTest::newRow("RGB with one sample") << "rgbOneSample" << ok << DicomStatus::BadImageDescription << false << false;
    QTest::newRow("empty Pixel Data") << "emptyPixelData" << ok << truncated << false << false;
    QTest::newRow("MPEG-2") << "unsupportedSyntax" << ok << DicomStatus::UnsupportedTransferSyntax << false << false;
    QTest::newRow("20000 nested sequences") << "deepNesting" << DicomStatus::Corrupt << ok << false << true;
    QTest::newRow("DICOMDIR record type overlong")
        << "dicomdirRecordTypeLength" << DicomStatus::Corrupt << ok << false << true;
}

// Loads the row's hostile file and checks load status, decode status, frame list and description.
// Rows whose load fails stop after the first check.
void TstDicomDataSet::hostileFiles()
{
    QFETCH(QString, kind);
    QFETCH(DicomStatus, load);
    QFETCH(DicomStatus, image);
    QFETCH(bool, mayDecode);
    QFETCH(bool, described);
    const QString path = tmp("hostile-" + kind + ".dcm");
    make_hostile(kind, path);
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), load);
    if (load != DicomStatus::Success)
        return;
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
    const DicomStatus s = ds.GetBitmapValue(0);
    // Garbage inside JPEG data may still decode, and then the bitmap must have the right size.
    if (mayDecode && s == DicomStatus::Success) {
        QCOMPARE(ds.Bitmap()->width, 32);  // decoded with damaged pixels, right size
        QCOMPARE(ds.Bitmap()->height, 32);
    } else {
        QCOMPARE(s, image);
        // A failed decode leaves no bitmap.
        QVERIFY(!ds.Bitmap());
    }
    BitmapList list;
    const DicomStatus ls = ds.GetBitmapListValue(list);
    // The list fails the same way, or succeeds where the damage may decode.
    QVERIFY(ls == s || (mayDecode && ls == DicomStatus::Success));
    // For described rows, the description reads and gives one frame. Otherwise it fails with the
    // image status and gives no frames.
    if (described) {
        QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
        QCOMPARE(ds.FrameCount(), 1);
    } else {
        QCOMPARE(ds.GetImageInformation(0), image);
        QCOMPARE(ds.FrameCount(), 0);
    }
}

namespace {

// Little-endian bytes whatever the host: 0x12345678 gives 78 56 34 12.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Preamble, "DICM", the group length element and the elements.
QByteArray file_meta(const QByteArray& elements, quint32 group_length)
{
    // The caller passes the group length, so it may differ from the elements' size, as
    // long_group_meta needs.
    return QByteArray(128, '\0') + "DICM" + zv_test::explicit_element(0x0002, 0x0000, "UL", 4, le32(group_length))
        + elements;
}

// A DICOMDIR of the given number of records, the second of the given type
// and the others PATIENT, saved in xfer; false when DCMTK refuses a step.
bool write_dicomdir(const QString& path, const QByteArray& type, int records, E_TransferSyntax xfer,
                    bool meta_header = true)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_FileSetID, "TYPES");
    for (int r = 0; r < records; ++r) {
        DcmItem* record = nullptr;
        // -2 appends a new record.
        if (d->findOrCreateSequenceItem(DCM_DirectoryRecordSequence, record, -2).bad())
            return false;
        // A DcmCodeString built here takes the type at its exact length, NUL bytes included,
        // through putString with a length.
        auto* cs = new DcmCodeString(DCM_DirectoryRecordType);
        const OFCondition put = r == 1 ? cs->putString(type.constData(), Uint32(type.size())) : cs->putString("PATIENT");
        // The element is inserted with replace set; on failure the record has not taken it.
        if (put.bad() || record->insert(cs, OFTrue).bad()) {
            delete cs;  // not taken by the record
            return false;
        }
        // Patient ID is r, so the 60th record written by dicomdirEncodingAsDcmtkReadsIt holds 59.
        record->putAndInsertString(DCM_PatientID, QByteArray::number(r).constData());
    }
    file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, UID_MediaStorageDirectoryStorage);
    // Without a meta header, only the data set is written.
    if (!meta_header)
        return d->saveFile(QFile::encodeName(path).constData(), xfer).good();
    return zv_test::save(file, path, xfer);
}

}  // namespace

// A deflated data set is inflated as it is read, so DCMTK cannot leave a
// large value in the file: it allocates the length an element claims before
// reading it. A claim beyond what the inflated data set holds is refused
// before DCMTK sees it - also in a process that could not afford the claim -
// and a whole one still reads, with the values written.
//
// Where DCMTK's data set starts depends on how it reads the meta header: a
// value representation it does not know still has a length field it can
// follow, and the group length may take in elements beyond group 0002. The
// deflated data set is checked from where DCMTK starts inflating, so such
// meta headers are refused or read the same way.
void TstDicomDataSet::deflatedLengthBeyondData_data()
{
    QTest::addColumn<QByteArray>("meta");  // empty: the one DCMTK writes
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<DicomStatus>("expected");
    // The 32 bytes actually present.
    const QByteArray data(32, char(0x55));
    const QByteArray none;
    // 0xF0000000 bytes (3.75 GiB) are claimed over 32.
    QTest::newRow("OB claiming 3.75 GiB")
        << none << zv_test::explicit_element(0x0042, 0x0011, "OB", 0xF0000000u, data) << DicomStatus::Truncated;
    // Inside an item of a sequence of undefined length.
    QTest::newRow("UT claiming 3.75 GiB in an item")
        << none
        << (zv_test::explicit_element(0x0040, 0x0275, "SQ", 0xFFFFFFFFu, QByteArray())
            + QByteArray("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8)
            + zv_test::explicit_element(0x0040, 0x0280, "UT", 0xF0000000u, data))
        << DicomStatus::Truncated;
    // Inside an implicitly encoded sequence held by a UN element.
    QTest::newRow("claim of 3.75 GiB inside UN")
        << none
        << (zv_test::explicit_element(0x0041, 0x0010, "LO", 4, "ACME")
            + zv_test::explicit_element(0x0041, 0x1001, "UN", 0xFFFFFFFFu, QByteArray())
            + QByteArray("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8)
            + QByteArray("\x08\x00\x70\x00\x00\x00\x00\xF0", 8) + data)
        << DicomStatus::Truncated;
    // 64 bytes claimed, 32 present.
    QTest::newRow("a few bytes short") << none << zv_test::explicit_element(0x0042, 0x0011, "OB", 64, data)
                                       << DicomStatus::Truncated;
    // 32 bytes claimed and 32 present, so it reads.
    QTest::newRow("whole") << none << zv_test::explicit_element(0x0042, 0x0011, "OB", 32, data) << DicomStatus::Success;

    // Meta elements shared by both variants: version, SOP class, instance UID and the deflated
    // transfer syntax.
    const QByteArray common = zv_test::explicit_element(0x0002, 0x0001, "OB", 2, QByteArray("\x00\x01", 2))
        + zv_test::explicit_element(0x0002, 0x0002, "UI", 26, QByteArray(UID_SecondaryCaptureImageStorage, 25) + '\0')
        + zv_test::explicit_element(0x0002, 0x0003, "UI", 8, QByteArray("1.2.3.4", 7) + '\0')
        + zv_test::explicit_element(0x0002, 0x0010, "UI", 22, "1.2.840.10008.1.2.1.99");
    // (0002,0012) with the letters "A" and 0xC8 for its VR: DCMTK reads a
    // 2-byte length and goes on to (0002,0013).
    const QByteArray odd_vr = common + QByteArray("\x02\x00\x12\x00" "A\xC8\x08\x00" "1.2.3.4", 15) + '\0'
        + zv_test::explicit_element(0x0002, 0x0013, "SH", 4, "ZV  ");
    // The group length matches the meta elements exactly.
    const QByteArray odd_vr_meta = file_meta(odd_vr, quint32(odd_vr.size()));
    // A group length that takes in a plain (0008,0005) element after the group.
    const QByteArray charset = zv_test::explicit_element(0x0008, 0x0005, "CS", 10, "ISO_IR 100");
    // The group length also covers the charset element after the group.
    const QByteArray long_group_meta = file_meta(common, quint32(common.size() + charset.size())) + charset;
    const QByteArray huge_claim = zv_test::explicit_element(0x0042, 0x0011, "OB", 0xF0000000u, data);
    const QByteArray whole = zv_test::explicit_element(0x0042, 0x0011, "OB", 32, data);
    QTest::newRow("VR unknown to DCMTK, 3.75 GiB claimed") << odd_vr_meta << huge_claim << DicomStatus::Truncated;
    QTest::newRow("VR unknown to DCMTK, whole") << odd_vr_meta << whole << DicomStatus::Success;
    QTest::newRow("group length past the group, 3.75 GiB claimed")
        << long_group_meta << huge_claim << DicomStatus::Truncated;
    QTest::newRow("group length past the group, whole") << long_group_meta << whole << DicomStatus::Success;
}

// Writes a deflated file from the row's meta header and data set tail, loads it under an address
// limit and then without one, and checks both give the row's status.
void TstDicomDataSet::deflatedLengthBeyondData()
{
    QFETCH(QByteArray, meta);
    QFETCH(QByteArray, tail);
    QFETCH(DicomStatus, expected);
    // The head of the deflated data set: SOP Class UID and Modality OT, read back below.
    const QByteArray head = zv_test::explicit_element(0x0008, 0x0016, "UI", 26, QByteArray(UID_SecondaryCaptureImageStorage, 25) + '\0')
        + zv_test::explicit_element(0x0008, 0x0060, "CS", 2, "OT");
    const QString path = tmp("deflated-claim.dcm");
    // With an empty meta, the helper writes the whole deflated file. Otherwise, the raw-deflated
    // data set follows the hand-built meta header.
    if (meta.isEmpty()) {
        QVERIFY(zv_test::write_deflated(path, head + tail));
    } else {
        const QByteArray deflated = zv_test::deflate_raw(head + tail);
        QVERIFY(!deflated.isEmpty());
        QVERIFY(zv_test::write_bytes(path, meta + deflated));
    }

    // 256 MiB of room: enough for reading, not for the claim.
    const int code = zv_test::run_with_address_limit(uint64_t(256) << 20, [&] {
        // Runs in a child limited to 256 MiB of address space, and the status comes back through
        // exit_code.
        DicomDataSet ds;
        return exit_code(ds.LoadDS(path));
    });
    // The limited child must give the same status as the unlimited load below.
    QCOMPARE(code, exit_code(expected));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), expected);
    if (expected != DicomStatus::Success)
        return;
    // The values DCMTK read are the ones written: the data set was found where it starts.
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0008, 0x0060)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("OT"));
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0042, 0x0011)), DicomStatus::Success);
    // The value's 32 bytes were read whole.
    QCOMPARE(ds.ElementLength(), 32u);
}

// DCMTK reads the Directory Record Type of each record with a check that
// throws on a value part longer than a code string may be, leaving the
// half-read record behind. Such a DICOMDIR is refused before DCMTK reads it;
// a record type that is a code string, NUL bytes or not, still reads.
void TstDicomDataSet::dicomdirRecordTypes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<DicomStatus>("expected");
    QTest::newRow("IMAGE") << QByteArray("IMAGE ") << DicomStatus::Success;
    // 6 NUL bytes fit a code string's length and read.
    QTest::newRow("6 NUL bytes") << QByteArray(6, '\0') << DicomStatus::Success;
    // 40 NUL bytes are too long and are refused as Corrupt.
    QTest::newRow("40 NUL bytes") << QByteArray(40, '\0') << DicomStatus::Corrupt;
    QTest::newRow("IMAGE and 34 NUL bytes") << QByteArray("IMAGE ") + QByteArray(34, '\0') << DicomStatus::Corrupt;
    // DCMTK shortens a value part of 18 characters without trouble.
    QTest::newRow("second value of 18") << QByteArray("IMAGE\\ABCDEFGHIJKLMNOPQR") << DicomStatus::Success;
    // An empty type reads.
    QTest::newRow("empty") << QByteArray() << DicomStatus::Success;
}

// Writes a three-record DICOMDIR with the row's type in the second record, in two encodings, and
// checks load status and, on success, every record.
void TstDicomDataSet::dicomdirRecordTypes()
{
    QFETCH(QByteArray, type);
    QFETCH(DicomStatus, expected);
    // Both little-endian encodings, reusing one path.
    for (const E_TransferSyntax xfer : {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit}) {
        const QString path = tmp("DICOMDIR-types");
        // Three records, the second of the row's type.
        QVERIFY(write_dicomdir(path, type, 3, xfer));
        DicomDataSet ds;
        QCOMPARE(ds.LoadDS(path), expected);
        if (expected != DicomStatus::Success)
            continue;
        QCOMPARE(ds.FindFirstElement(dicom_tag(0x0004, 0x1220)), DicomStatus::Success);
        QCOMPARE(ds.MoveChildElement(), DicomStatus::Success);
        // The second record, whose type is the row's.
        QCOMPARE(ds.MoveNextElement(), DicomStatus::Success);
        QCOMPARE(ds.FindFirstElementInItem(dicom_tag(0x0004, 0x1430)), DicomStatus::Success);
        QCOMPARE(ds.MoveParentElement(), DicomStatus::Success);
        // Exactly three records: the third is there and nothing follows it.
        QCOMPARE(ds.MoveNextElement(), DicomStatus::Success);  // the third record
        QCOMPARE(ds.MoveNextElement(), DicomStatus::NoElement);
    }
}

namespace {

// Replaces the Transfer Syntax UID's value by one of the same length that no
// transfer syntax has.
bool unname_transfer_syntax(const QString& path)
{
    QByteArray bytes = zv_test::read_bytes(path);
    // The Transfer Syntax UID element in explicit VR.
    const int at = bytes.indexOf(QByteArray("\x02\x00\x10\x00UI", 6));
    if (at < 0)
        return false;
    // The 2-byte little-endian length after the VR.
    const int length = int(quint8(bytes[at + 6])) | (int(quint8(bytes[at + 7])) << 8);
    const int known = bytes.indexOf("10008", at + 8);
    // 10008 must lie within the value; otherwise nothing changes and false is returned.
    if (known < 0 || known + 5 > at + 8 + length)
        return false;
    // The replacement has the same length, so no length field changes.
    bytes.replace(known, 5, "99999");
    return zv_test::write_bytes(path, bytes);
}

}  // namespace

// DCMTK reads a data set whose transfer syntax the meta header does not name
// (an unknown UID, or no meta header) in the encoding its first element
// shows. The walk before DCMTK reads it the same way, so a directory record
// type DCMTK would throw on (leaving the half-read records behind) is found
// in every encoding, and a good DICOMDIR reads in every encoding.
void TstDicomDataSet::dicomdirEncodingAsDcmtkReadsIt_data()
{
    QTest::addColumn<int>("xfer");
    QTest::addColumn<bool>("unnamed");  // the meta header's UID replaced by an unknown one
    QTest::addColumn<bool>("meta");     // with a meta header
    QTest::addColumn<bool>("bad");
    struct Encoding {
        const char* name;
        E_TransferSyntax xfer;
        bool unnamed;
        bool meta;
    };
    // Explicit big endian with its UID named, with an unknown UID and with no meta header, and the
    // two little-endian encodings with an unknown UID.
    const Encoding encodings[] = {
        {"explicit big endian", EXS_BigEndianExplicit, false, true},
        {"explicit big endian, unknown UID", EXS_BigEndianExplicit, true, true},
        {"explicit little endian, unknown UID", EXS_LittleEndianExplicit, true, true},
        {"implicit little endian, unknown UID", EXS_LittleEndianImplicit, true, true},
        {"explicit big endian, no meta header", EXS_BigEndianExplicit, false, false},
    };
    for (const Encoding& e : encodings)
        for (const bool bad : {true, false})
            QTest::newRow(qPrintable(QString::fromLatin1(e.name) + (bad ? ", bad type" : ", good types")))
                << int(e.xfer) << e.unnamed << e.meta << bad;
}

// Writes 60 records in the row's encoding, with the bad type or good types, and checks the load
// and, for good ones, every record.
void TstDicomDataSet::dicomdirEncodingAsDcmtkReadsIt()
{
    QFETCH(int, xfer);
    QFETCH(bool, unnamed);
    QFETCH(bool, meta);
    QFETCH(bool, bad);
    // The bad type is IMAGE, a blank and 34 NUL bytes, 40 bytes in all, like the Corrupt row of
    // dicomdirRecordTypes.
    const QByteArray type = bad ? QByteArray("IMAGE ") + QByteArray(34, '\0') : QByteArray("IMAGE");
    const QString path = tmp("DICOMDIR-encoding");
    // 60 records in the row's encoding, with or without a meta header.
    QVERIFY(write_dicomdir(path, type, 60, E_TransferSyntax(xfer), meta));
    if (unnamed)
        QVERIFY(unname_transfer_syntax(path));
    // Had DCMTK thrown in its reader, the load would say so.
    QTest::failOnWarning(QRegularExpression("run_load"));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), bad ? DicomStatus::Corrupt : DicomStatus::Success);
    if (bad)
        return;
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0004, 0x1220)), DicomStatus::Success);
    QCOMPARE(ds.MoveChildElement(), DicomStatus::Success);
    int records = 1;
    // Counts records by moving on from the first.
    while (ds.MoveNextElement() == DicomStatus::Success)
        ++records;
    QCOMPARE(records, 60);
    // The failed move left the cursor on the last record.
    QCOMPARE(ds.MoveChildElement(), DicomStatus::Success);
    QCOMPARE(ds.FindFirstElementInItem(dicom_tag(0x0010, 0x0020)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    // The last record is number 59, counting from 0.
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("59"));
}


// Meta headers that end on the first page and beyond it, with and without an
// item tag among their bytes: where the meta header ends has to be found the
// same way wherever it ends, and one that runs into an item tag is refused.
void TstDicomDataSet::longMetaHeaders_data()
{
    QTest::addColumn<int>("privateBytes");  // Private Information in the meta header
    QTest::addColumn<int>("itemTagAt");     // file offset of an item tag in its value; -1: none
    QTest::addColumn<DicomStatus>("load");
    const auto ok = DicomStatus::Success;
    const auto corrupt = DicomStatus::Corrupt;
    QTest::newRow("short") << 100 << -1 << ok;
    QTest::newRow("ends near the first page's end") << 3700 << -1 << ok;
    QTest::newRow("across the first page's end") << 4000 << -1 << ok;
    QTest::newRow("several pages") << 20000 << -1 << ok;
    QTest::newRow("item tag on the first page") << 20000 << 2000 << corrupt;
    // 4092 to 4095 are the last four bytes of a 4096-byte page.
    QTest::newRow("item tag ending the first page") << 20000 << 4092 << corrupt;
    // 4094 to 4097 run across the page's end.
    QTest::newRow("item tag across the first page's end") << 20000 << 4094 << corrupt;
    QTest::newRow("item tag beyond the first page") << 20000 << 10000 << corrupt;
}

// Grows a saved file's meta header by a private element of the row's size, placing an item tag in
// its value when the row asks for one, and checks the load.
void TstDicomDataSet::longMetaHeaders()
{
    QFETCH(int, privateBytes);
    QFETCH(int, itemTagAt);
    QFETCH(DicomStatus, load);
    DcmFileFormat file;
    zv_test::put_identity(file.getDataset());
    ImageAttributes a;
    zv_test::put_image_attributes(file.getDataset(), a);
    std::vector<uint8_t> pixels(size_t(a.rows) * a.columns, 7);
    zv_test::put_native_pixels(file.getDataset(), pixels.data(), pixels.size(), 8);
    const QString path = tmp("long-meta.dcm");
    QVERIFY(zv_test::save(file, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // DCMTK keeps no Private Information of its own: it goes in at the meta
    // header's end (explicit VR little endian), its group length made to match.
    constexpr int kGroupLengthAt = 140;
    // 140 = the 128-byte preamble + 4 bytes of DICM + the group length element's 8-byte header,
    // where its value starts.
    QVERIFY(bytes.size() > kGroupLengthAt + 4 && bytes.mid(128, 4) == "DICM");
    uint32_t group_length = 0;
    std::memcpy(&group_length, bytes.constData() + kGroupLengthAt, 4);
    // The meta header ends 4 bytes after the group length's value starts, plus that value.
    const qsizetype meta_end = kGroupLengthAt + 4 + qsizetype(group_length);
    // (0002,0102) OB has a 12-byte header: tag, VR, two reserved bytes and a 4-byte length.
    QByteArray element("\x02\x00\x02\x01OB\x00\x00", 8);
    const uint32_t length = uint32_t(privateBytes);
    element.append(reinterpret_cast<const char*>(&length), 4);
    element.append(QByteArray(privateBytes, 'A'));
    if (itemTagAt >= 0) {
        // The position within the value is the file offset minus the meta end minus the 12-byte
        // header.
        const qsizetype in_value = itemTagAt - meta_end - 12;
        QVERIFY(in_value >= 0 && in_value + 4 <= privateBytes);
        element.replace(12 + in_value, 4, QByteArray("\xFE\xFF\x00\xE0", 4));
    }
    // The element is inserted at the meta header's end, moving the data set along.
    bytes.insert(meta_end, element);
    // The group length grows by the inserted element's size.
    group_length += uint32_t(element.size());
    std::memcpy(bytes.data() + kGroupLengthAt, &group_length, 4);
    QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), load);
    if (load != DicomStatus::Success)
        return;
    QCOMPARE(ds.FindFirstElement(kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.GetImageInformation(0), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
}

// Elements that run on far into the file before the pixel data: the checks
// before DCMTK reads the file follow them there, to the same outcome.
void TstDicomDataSet::elementsBeyondFirstBytes_data()
{
    QTest::addColumn<int>("padding");  // bytes of a private value before the rest
    QTest::addColumn<int>("nesting");  // sequences nested after it
    QTest::addColumn<DicomStatus>("load");
    QTest::newRow("small") << 100 << 0 << DicomStatus::Success;
    QTest::newRow("40 kB value") << 40000 << 0 << DicomStatus::Success;
    QTest::newRow("2 MB value") << 2000000 << 0 << DicomStatus::Success;
    QTest::newRow("small, then 20000 nested") << 100 << 20000 << DicomStatus::Corrupt;
    QTest::newRow("40 kB value, then 20000 nested") << 40000 << 20000 << DicomStatus::Corrupt;
    QTest::newRow("16 kB value, then 40 nested") << 15800 << 40 << DicomStatus::Success;
}

// Builds a file by hand: a private value of the row's size, samples per pixel, then optional
// nesting. Checks the load and, on success, reads the element after the long value.
void TstDicomDataSet::elementsBeyondFirstBytes()
{
    QFETCH(int, padding);
    QFETCH(int, nesting);
    QFETCH(DicomStatus, load);
    QByteArray bytes(128, '\0');
    bytes += "DICM";
    const QByteArray ts("1.2.840.10008.1.2.1\0", 20);
    // The Transfer Syntax UID element.
    const QByteArray meta = QByteArray("\x02\x00\x10\x00UI", 6) + char(ts.size()) + '\0' + ts;
    bytes += QByteArray("\x02\x00\x00\x00UL\x04\x00", 8);
    const quint32 meta_length = quint32(meta.size());
    bytes += QByteArray(reinterpret_cast<const char*>(&meta_length), 4) + meta;
    bytes += QByteArray("\x08\x00\x60\x00" "CS\x02\x00" "OT", 10);
    // The private creator for group 0009.
    bytes += QByteArray("\x09\x00\x10\x00" "LO\x08\x00" "ZV TEST ", 16);
    const quint32 padding_length = quint32(padding);
    // The private OB value of padding bytes.
    bytes += QByteArray("\x09\x00\x10\x10OB\x00\x00", 8) +
             QByteArray(reinterpret_cast<const char*>(&padding_length), 4) + QByteArray(padding, '\x01');
    bytes += QByteArray("\x28\x00\x02\x00" "US\x02\x00" "\x01\x00", 10);  // samples per pixel
    // Nesting after the value, built as deepNesting builds it.
    if (nesting > 0) {
        const QByteArray open = QByteArray("\x40\x00\x75\x02" "SQ\x00\x00\xFF\xFF\xFF\xFF", 12) +
                                QByteArray("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8);
        const QByteArray close = QByteArray("\xFE\xFF\x0D\xE0\x00\x00\x00\x00", 8) +
                                 QByteArray("\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 8);
        bytes += open.repeated(nesting) + close.repeated(nesting);
    }
    const QString path = tmp("beyond-first-bytes.dcm");
    QVERIFY(zv_test::write_bytes(path, bytes));
    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(path), load);
    if (load != DicomStatus::Success)
        return;
    // The element after the long value is read where it is.
    QCOMPARE(ds.FindFirstElement(dicom_tag(0x0028, 0x0002)), DicomStatus::Success);
    QCOMPARE(ds.GetConvertValue(), DicomStatus::Success);
    QCOMPARE(ds.GetStringValues(0), QStringLiteral("1"));
}

void TstDicomDataSet::damagedCopies_data()
{
    QTest::addColumn<QString>("file");
    for (const char* f : {"MR_small.dcm", "MR_small_RLE.dcm", "MR_small_jp2klossless.dcm",
                          "MR_small_jpeg_ls_lossless.dcm", "JPGExtended.dcm", "SC_rgb_rle_2frame.dcm",
                          "image_dfl.dcm", "MR_small_implicit.dcm", "ExplVR_BigEnd.dcm", "dicomdirtests/DICOMDIR",
                          "SC_rgb_jpeg_dcmtk.dcm", "SC_ybr_full_422_uncompressed.dcm", "liver_1frame.dcm",
                          "rtdose_rle.dcm", "GDCMJ2K_TextGBR.dcm", "CT_small.dcm", "test-SR.dcm"})
        QTest::newRow(f) << QString(f);
}

// Copies with bytes overwritten or cut off anywhere: whatever reads must be
// consistent, and nothing may crash.
void TstDicomDataSet::damagedCopies()
{
    // Damages one real file 150 times and, for each copy that loads, reads every element's values
    // and decodes its Pixel Data.
    QFETCH(QString, file);
    const QByteArray original = zv_test::read_bytes(real(file));
    QVERIFY(!original.isEmpty());
    // Seeded from a hash of the file name, so each file gets the same damage on every run and
    // different damage from other files.
    QRandomGenerator rng(uint(qHash(file, 0)));
    const QString path = tmp("damaged.dcm");
    int loaded = 0;
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes = original;
        // Every third round truncates the file at a random length. The other rounds overwrite 1 +
        // round % 8 random bytes, from 1 to 8.
        if (round % 3 == 2) {
            bytes.truncate(int(rng.bounded(bytes.size())));
        } else {
            for (int n = 0; n < 1 + round % 8; ++n) {
                const int at = int(rng.bounded(bytes.size()));
                bytes[at] = char(rng.bounded(256));
            }
        }
        QVERIFY(zv_test::write_bytes(path, bytes));
        DicomDataSet ds;
        // Only copies that load are checked; a failed load is allowed.
        if (ds.LoadDS(path) != DicomStatus::Success)
            continue;
        ++loaded;
        if (ds.MoveFirstElement() != DicomStatus::Success)
            continue;
        do {
            if (ds.GetConvertValue() == DicomStatus::Success) {
                // A converted value has at least one entry; the last index reads and the next one
                // throws.
                const int n = ds.ValueCount();
                QVERIFY(n >= 1);
                QVERIFY_THROWS_NO_EXCEPTION(ds.GetStringValues(n - 1));
                QVERIFY_THROWS_EXCEPTION(DicomException, ds.GetStringValues(n));
            }
            // These results are ignored: the calls must only not crash.
            ds.GetDateValue(0, 1);
            ds.GetTimeValue(0, 1);
            // Only Pixel Data with a description is decoded.
            if (ds.ElementTag() != kTagPixelData || ds.GetImageInformation(0) != DicomStatus::Success)
                continue;
            const DicomImageInfo info = ds.ImageInformation();
            if (ds.GetBitmapValue(0) == DicomStatus::Success) {
                const Bitmap& b = *ds.Bitmap();
                QCOMPARE(b.width, info.columns);
                QCOMPARE(b.height, info.rows);
                // A decoded bitmap must match the description and have its full size.
                QCOMPARE(b.data.size(), size_t(b.width) * size_t(b.height) * size_t(b.bytes_per_pixel()));
            }
        } while (ds.MoveNextElement(false) == DicomStatus::Success);
    }
    // At least one damaged copy must load, so the checks above ran.
    QVERIFY(loaded > 0);  // some damage leaves the file readable
}

// A 512 x 512 16-bit CT loads and decodes in a few milliseconds.
void TstDicomDataSet::largeImageLoadsFast()
{
    // Loads and decodes a 512 x 512 signed 12-bit image 20 times, checks two samples each time,
    // and bounds the average time.
    DcmFileFormat file;
    ImageAttributes a;
    a.rows = a.columns = 512;
    a.bits_allocated = 16;
    a.bits_stored = 12;
    a.pixel_representation = 1;
    a.frames = 0;
    // The values x + y - 1024, kept to 12 bits.
    std::vector<uint16_t> v(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            v[size_t(y) * 512 + size_t(x)] = uint16_t(x + y - 1024) & 0x0FFF;
    build_native(file, a, v);
    const QString path = tmp("ct512.dcm");
    QVERIFY(zv_test::save(file, path));

    // Averaged over 20 loads and decodes.
    constexpr int kRuns = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRuns; ++i) {
        DicomDataSet ds;
        QCOMPARE(open_image(ds, path), DicomStatus::Success);
        QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
        // x + y - 1024 in 12 bits, signed: -1024 at the top left, -2 at the bottom right.
        QCOMPARE(ds.Bitmap()->sample(0, 0), -1024);
        QCOMPARE(ds.Bitmap()->sample(511, 511), -2);
    }
    const double ms = double(timer.elapsed()) / kRuns;
    qInfo("512 x 512 16-bit: %.2f ms a load and decode", ms);
    // The average of a load and decode must stay under 250 ms.
    QVERIFY2(ms < 250, qPrintable(QStringLiteral("%1 ms").arg(ms)));
}

// QTEST_MAIN defines main for the whole class; the slots defined below are declared in the class,
// so this position does not matter.
QTEST_MAIN(TstDicomDataSet)
// A freed frame's pixels are read into again by the next frame of its size,
// and that frame then holds its own values and none of the old ones.
void TstDicomDataSet::framePixelsUsedAgain_data()
{
    QTest::addColumn<int>("bits_allocated");
    QTest::addColumn<int>("bits_stored");
    QTest::addColumn<int>("pixel_representation");
    QTest::newRow("16 bits") << 16 << 16 << 0;
    QTest::newRow("12 of 16 bits, signed") << 16 << 12 << 1;
    QTest::newRow("8 bits") << 8 << 8 << 0;
    QTest::newRow("6 of 8 bits") << 8 << 6 << 0;
}

// Decodes an all-ones picture, frees its frame, and checks that the next picture of the same size
// decodes into the same buffer with only its own values.
void TstDicomDataSet::framePixelsUsedAgain()
{
    QFETCH(int, bits_allocated);
    QFETCH(int, bits_stored);
    QFETCH(int, pixel_representation);
    const int rows = 300, cols = 400;  // a buffer larger than the allocator's small blocks
    const int pixels = rows * cols;
    ImageAttributes a;
    a.rows = rows;
    a.columns = cols;
    a.bits_allocated = bits_allocated;
    a.bits_stored = bits_stored;
    a.pixel_representation = pixel_representation;
    a.frames = 0;
    // The first picture fills every container bit (those above the bits
    // stored too), the second has other values everywhere.
    const uint32_t all = bits_allocated == 16 ? 0xFFFFu : 0xFFu;
    // mask keeps bits_stored bits: 0xFFF for 12 and 0x3F for 6.
    const uint32_t mask = (uint32_t(1) << bits_stored) - 1;
    // Picture 0 is all ones in every container bit. Picture 1 is (7i + 3) & mask; for example, i
    // 300 gives 2103 at 12 bits.
    auto value = [&](int picture, int i) { return picture == 0 ? all : uint32_t(i * 7 + 3) & mask; };
    QString paths[2];
    for (int picture = 0; picture < 2; ++picture) {
        DcmFileFormat file;
        if (bits_allocated == 16) {
            std::vector<uint16_t> v(static_cast<size_t>(pixels));
            for (int i = 0; i < pixels; ++i)
                v[size_t(i)] = uint16_t(value(picture, i));
            build_native(file, a, v);
        } else {
            std::vector<uint8_t> v(static_cast<size_t>(pixels));
            for (int i = 0; i < pixels; ++i)
                v[size_t(i)] = uint8_t(value(picture, i));
            build_native(file, a, v);
        }
        paths[picture] = tmp(QStringLiteral("reused%1_%2_%3.dcm").arg(bits_allocated).arg(bits_stored).arg(picture));
        QVERIFY(zv_test::save(file, paths[picture]));
    }

    DicomDataSet ds;
    QCOMPARE(open_image(ds, paths[0]), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    // The first frame's address, kept to check that the buffer is reused.
    const uint8_t* first_pixels = ds.Bitmap()->data.data();
    const std::vector<uint8_t> first_bytes = ds.Bitmap()->data;
    ds.SetBitmap(nullptr);  // the last holder lets the frame go
    // Kept as it was (a new buffer would be cleared), and handed out again.
    std::vector<uint8_t> again = take_frame_buffer(first_bytes.size());
    // The freed buffer comes back from take_frame_buffer at the same address, still holding the
    // first picture's bytes.
    QCOMPARE(again.data(), first_pixels);
    QVERIFY(again == first_bytes);
    // Given back, so the next decode can take it.
    give_back_frame_buffer(std::move(again));

    QCOMPARE(open_image(ds, paths[1]), DicomStatus::Success);
    QCOMPARE(ds.GetBitmapValue(0), DicomStatus::Success);
    const Bitmap& b = *ds.Bitmap();
    // The second decode uses the same buffer.
    QCOMPARE(b.data.data(), first_pixels);
    // The size is pixels * bits_allocated / 8, which is 240000 bytes at 16 bits.
    QCOMPARE(b.data.size(), size_t(pixels) * size_t(bits_allocated / 8));
    for (int i = 0; i < pixels; ++i) {
        int want = int(value(1, i));
        // In signed rows a value with the top stored bit set reads negative: 2103 has bit 11 set,
        // so it gives 2103 - 4096 = -1993. The old all-ones bits above bit 11 must not show.
        if (pixel_representation && (want & (1 << (bits_stored - 1))))
            want -= 1 << bits_stored;
        if (b.sample(i % cols, i / cols) != want)
            QFAIL(qPrintable(QStringLiteral("pixel %1 is %2, not %3").arg(i).arg(b.sample(i % cols, i / cols)).arg(want)));
    }
}

#include "tst_dicom_dataset.moc"
