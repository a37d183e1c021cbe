/*
 * Builds a frameless, always-on-top about dialog whose outline comes from a bitmap mask, with
 * labels at fixed pixel positions, a read-only description, clickable contact links and a close
 * button. The constructor lays out every child and then calls FormCreate, which fills the
 * file-version label from the version block. FormShow runs only on the first show, through
 * run_first_show, and the dialog is centred after it. It sets the software version text and
 * right-aligns both version labels on one line. The dialog closes itself when its button is
 * clicked or when it loses activation while visible, and paintEvent draws a gradient band and two
 * rules over the white background.
 */
#include "app/about_box.h"

#include "app/dialog_widgets.h"
#include "app/global.h"
#include "widgets/dialog_seam.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {

// The dialog's fixed size in pixels; the mask and every hard-coded position below assume it.
constexpr int kBoxWidth = 550;
constexpr int kBoxHeight = 400;
// The right edge the product, description and version labels line up on.
constexpr int kTextRight = 533;
// The band down the left side, behind nothing but the shape's curve.
constexpr int kBandWidth = 150;
// Radius of the mask's rounded corners, also used to place the ends of the left curve.
constexpr int kCornerRadius = 28;
// Where the contact captions, the e-mail addresses and the web address start.
constexpr int kCaptionLeft = 160;
// The captions' widths can push these starts to the right; see the constructor's measuring step.
constexpr int kAddressLeft = 240;
constexpr int kWebAddressLeft = 376;

// Shared by the product texts, the link labels, the band and the rules.
const QColor kNavy(0, 0, 128);
const QString kSerif = QStringLiteral("Times New Roman");

const QString kSalesAddress = QStringLiteral("sales@korvantex.com");
const QString kSupportAddress = QStringLiteral("support@korvantex.com");
const QString kWebAddress = QStringLiteral("www.korvantex.com");

const QString kDescription = QStringLiteral(
    "Zentavue shows DICOM images from files, folders and DICOM CDs and DVDs, "
    "as well as ordinary pictures and AVI or MPEG clips.\n"
    "\n"
    "Tips:\n"
    "- Double-click a patient, study or series in the tree to show its thumbnails; "
    "click a thumbnail to show it in the active viewport.\n"
    "- Window width and level presets for each modality are kept in the Settings.\n"
    "- Measurements and annotations can be exported and printed with the image.");

// Sizes are set in pixels rather than points, so the text keeps its size relative to the fixed
// pixel layout.
QFont serif(int pixel_size, bool bold, bool italic)
{
    QFont font(kSerif);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The label is parented, so the dialog deletes it; its text colour is set through the WindowText
// palette role.
QLabel* make_label(QWidget* parent, const char* name, const QString& text, const QFont& font, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Sizes the label to its text and keeps its right edge where it was designed.
void place_right_aligned(QLabel* label, int right, int top)
{
    // adjustSize shrinks the label to its text, so its left edge follows from the right edge: a
    // label 120 px wide placed at right 533 lands at x 413.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->adjustSize();
    label->move(right - label->width(), top);
}

}  // namespace

// ==================================================================== link label

TRaylightURLLabel::TRaylightURLLabel(const QString& caption, const QUrl& url, QWidget* parent)
    : QLabel(caption, parent), url_(url)
{
    // The font and palette are applied to this label only; the dialog later replaces the font with
    // its contact face, and the navy palette stays.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kNavy);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    setToolTip(url.toString());
}

void TRaylightURLLabel::open_link()
{
    // A failure is only logged; the user sees nothing.
    if (!zv::DialogSeam::open_link(url_))
        qWarning("about box: the desktop did not open %s", qPrintable(url_.toString()));
}

void TRaylightURLLabel::copy_link_location()
{
    // The clipboard pointer is checked because it can be null.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(url_.toString());
}

void TRaylightURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The link opens only when the left button is released inside the label, so pressing and then
    // dragging off the label cancels it.
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open_link();
}

void TRaylightURLLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is a local object; popup_menu receives it together with the click's global
    // position.
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copy Link Location"));
    connect(copy, &QAction::triggered, this, [this] { copy_link_location(); });
    zv::DialogSeam::popup_menu(menu, event->globalPos());
}

// ==================================================================== the mask

namespace zv {

// color0 marks pixels outside the window and color1 marks pixels that are kept. The outline starts
// at the top edge and runs clockwise, with each right-hand corner a quadratic curve whose control
// point is the corner itself.
QBitmap about_box_mask(QSize size)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    // A card with rounded corners whose left edge bows out in a long curve.
    QPainterPath outline;
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal r = kCornerRadius;
    // The left side's straight parts stand this far in from the bitmap's edge.
    const qreal inset = 18;
    outline.moveTo(inset + r, 0);
    outline.lineTo(w - r, 0);
    outline.quadTo(w, 0, w, r);
    outline.lineTo(w, h - r);
    outline.quadTo(w, h, w - r, h);
    outline.lineTo(inset + r, h);
    outline.quadTo(inset, h, inset, h - r);
    // The cubic rises from (inset, h - r) to (inset, r) with control points at x = -18. At its
    // middle the curve reaches x = -9, which the bitmap clips at 0, so the left side runs flush
    // with the edge there. For h = 400 the control points lie at y 264 and 132.
    outline.cubicTo(-inset, h * 0.66, -inset, h * 0.33, inset, r);
    outline.quadTo(inset, 0, inset + r, 0);
    painter.drawPath(outline);
    return mask;
}

}  // namespace zv

// ==================================================================== the box

Tabout_korvantex_form::Tabout_korvantex_form(QWidget* parent, const std::optional<zv::VersionBlock>& block)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("about_korvantex_form"));
    // The size is fixed before the mask is built, because the mask is made from size().
    setFixedSize(kBoxWidth, kBoxHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Autofill paints the masked card white; paintEvent draws over it.
    setAutoFillBackground(true);
    setMask(zv::about_box_mask(size()));

    // The geometry's right edge, 390 + 143 = 533, matches kTextRight, so the product name lines up
    // with the labels below.
    Label5 = make_label(this, "Label5", QStringLiteral("Zentavue"), serif(35, true, true), kNavy);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setGeometry(390, 8, 143, 41);
    Label6 = make_label(this, "Label6", QStringLiteral("Korvantex DICOM Viewer"), serif(13, false, false), kNavy);
    place_right_aligned(Label6, kTextRight, 40);
    // Both version labels start empty: Label8 is filled in FormCreate and software_version1 in
    // FormShow.
    software_version1 = make_label(this, "software_version1", QString(), serif(13, true, false), kNavy);
    Label8 = make_label(this, "Label8", QString(), serif(13, false, false), kNavy);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // With no focus and no frame, the description reads as plain text on the card.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setGeometry(168, 103, 361, 202);
    Memo1->setPlainText(kDescription);

    // The contact lines sit at fixed places; a small sans face keeps each
    // text clear of the next.
    QFont contact(QStringLiteral("Arial"));
    contact.setPixelSize(11);
    Label4 = make_label(this, "Label4", QStringLiteral("Sales E-mail : "), contact, Qt::black);
    Label4->move(kCaptionLeft, 352);
    Label1 = make_label(this, "Label1", QStringLiteral("Support E-mail :"), contact, Qt::black);
    Label1->move(kCaptionLeft, 368);
    // The sales link opens a mailto: URL built from the same text it shows.
    RaylightURLLabel4 =
        new TRaylightURLLabel(kSalesAddress, QUrl(QStringLiteral("mailto:") + kSalesAddress), this);
    RaylightURLLabel4->setObjectName(QStringLiteral("RaylightURLLabel4"));
    RaylightURLLabel4->move(kAddressLeft, 352);
    RaylightURLLabel1 =
        new TRaylightURLLabel(kSupportAddress, QUrl(QStringLiteral("mailto:") + kSupportAddress), this);
    RaylightURLLabel1->setObjectName(QStringLiteral("RaylightURLLabel1"));
    RaylightURLLabel1->move(kAddressLeft, 368);
    RaylightURLLabel3 = new TRaylightURLLabel(kWebAddress, QUrl(QStringLiteral("http://") + kWebAddress), this);
    RaylightURLLabel3->setObjectName(QStringLiteral("RaylightURLLabel3"));
    RaylightURLLabel3->move(kWebAddressLeft, 368);
    // The links take the contact face, underlined, in place of the font their constructor set.
    for (TRaylightURLLabel* link : {RaylightURLLabel4, RaylightURLLabel1, RaylightURLLabel3}) {
        QFont underlined = contact;
        underlined.setUnderline(true);
        link->setFont(underlined);
    }
    // Every contact label is sized to its text before the measuring step uses its position.
    for (QLabel* label : {Label4, Label1, static_cast<QLabel*>(RaylightURLLabel4),
                          static_cast<QLabel*>(RaylightURLLabel1), static_cast<QLabel*>(RaylightURLLabel3)})
        label->adjustSize();
    // The addresses keep their places unless the font drawn is wider than the
    // one they were placed for: then they move right, so that a blank stays
    // between every caption and its address, and between the two addresses.
    const QFontMetrics metrics(contact);
    // An address starts no further left than its caption's trimmed width plus one blank. If
    // "Support E-mail :" measured 85 px and a blank 3 px, then 160 + 85 + 3 = 248 > 240, so both
    // addresses move to 248.
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    int address_left = kAddressLeft;
    for (const QLabel* caption : {Label4, Label1})
        address_left = std::max(address_left, caption->x() + metrics.horizontalAdvance(caption->text().trimmed()) + blank);
    // Both addresses take the same x, so they stay in one column.
    RaylightURLLabel4->move(address_left, RaylightURLLabel4->y());
    RaylightURLLabel1->move(address_left, RaylightURLLabel1->y());
    const int support_end = address_left + metrics.horizontalAdvance(RaylightURLLabel1->text());
    // The web address keeps x 376 unless the support address would come within one blank of it.
    RaylightURLLabel3->move(std::max(kWebAddressLeft, support_end + blank), RaylightURLLabel3->y());

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(496, 341, 41, 36);
    // The icon comes from the current style, and auto-raise leaves the button flat until it is
    // hovered.
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setToolTip(QStringLiteral("Close"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    // Called last, because it writes into Label8, which must already exist.
    FormCreate(block);
}

void Tabout_korvantex_form::FormCreate(const std::optional<zv::VersionBlock>& block)
{
    CEVersionInfo1.GetInfo(block);
    // Label8 shows the four version fields from CEVersionInfo1, formatted by file_version_text.
    Label8->setText(zv::file_version_text({CEVersionInfo1.MajorVersion, CEVersionInfo1.MinorVersion,
                                           CEVersionInfo1.Release, CEVersionInfo1.Build}));
}

void Tabout_korvantex_form::FormShow()
{
    software_version1->setText(software_version);
    // This order is required: Label8 is placed relative to software_version1's x, so
    // software_version1 must be sized and placed first.
    place_right_aligned(software_version1, kTextRight, 52);
    // The file version sits just left of the version text, on the same line.
    place_right_aligned(Label8, software_version1->x() - 6, 54);
}

void Tabout_korvantex_form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show; later shows keep the user's position.
    zv::run_first_show(shown_once_, this, [this] { FormShow(); });
}

void Tabout_korvantex_form::SpeedButton1Click() { close(); }

void Tabout_korvantex_form::FormDeactivate() { close(); }

void Tabout_korvantex_form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The isVisible check keeps activation changes that happen while the dialog is hidden from
    // closing it; any loss of focus while shown closes it.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

void Tabout_korvantex_form::paintEvent(QPaintEvent* event)
{
    // The base paints first; the band and rules are drawn over it, and any part outside the mask
    // never appears.
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A navy band down the left, fading into the white card.
    QLinearGradient band(0, 0, kBandWidth, 0);
    band.setColorAt(0.0, kNavy);
    band.setColorAt(1.0, Qt::white);
    painter.fillRect(QRect(0, 0, kBandWidth, height()), band);
    // A thin rule under the product name and above the contact lines.
    painter.setPen(QPen(kNavy, 1));
    // Rules at y 80 and 336, both ending at the text's right edge.
    painter.drawLine(168, 80, kTextRight, 80);
    painter.drawLine(160, 336, kTextRight, 336);
}
