#include "app/tool_icons.h"

#include "app/drawn_icons.h"
#include "widgets/image_list.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <memory>

namespace zv {

namespace {

// Light line pictures for the dark tool bars. Everything else on a light
// face (the tree, the dialogs' buttons, the file dialogs) takes the dark
// line pictures of the program's theme.
const QString kToolTheme = QStringLiteral("breeze-dark");
const QString kProgramTheme = QStringLiteral("breeze");

// The colours of the theme's own lines, used by the drawn pictures.
const QColor kLightLines(0xfc, 0xfc, 0xfc);
const QColor kDarkLines(0x23, 0x26, 0x29);

// Sizes every picture is made at: the tool bars' and a double-density one
// (made when first asked for).
constexpr int kDensities[] = {1, 2};

struct IconSpec {
    int index;
    const char* theme;        // theme name of the picture, nullptr: always drawn
    const char* theme_badge;  // small picture in the lower right corner, or nullptr
    Drawn drawn;              // the drawn picture when the theme has none
    Drawn drawn_badge;
};

// Image indexes are fixed where the viewer switches them at run time:
// 41/64 the zoom/pan lock on/off, 44/65 the window lock on/off.
// No two buttons of different commands share a picture.
constexpr IconSpec kToolIcons[] = {
    {0, "edit-copy", nullptr, Drawn::copy, Drawn::none},
    {1, "document-save", nullptr, Drawn::save, Drawn::none},
    {2, "zoom-original", nullptr, Drawn::zoom_original, Drawn::none},
    {3, "zoom-fit-best", nullptr, Drawn::zoom_fit, Drawn::none},
    {4, "contrast", "edit-undo", Drawn::contrast, Drawn::undo},
    {5, "adjustcurves", nullptr, Drawn::curve, Drawn::none},
    {6, "adjustlevels", nullptr, Drawn::levels, Drawn::none},
    {7, "invertimage", nullptr, Drawn::invert, Drawn::none},
    {8, "object-flip-horizontal", nullptr, Drawn::flip_horizontal, Drawn::none},
    {9, "object-flip-vertical", nullptr, Drawn::flip_vertical, Drawn::none},
    {10, "object-rotate-right", nullptr, Drawn::rotate, Drawn::none},
    {11, nullptr, nullptr, Drawn::emboss, Drawn::none},
    {12, nullptr, nullptr, Drawn::inset, Drawn::none},
    {13, "help-about", nullptr, Drawn::about, Drawn::none},
    {14, "configure", nullptr, Drawn::settings, Drawn::none},
    {15, "select-rectangular", nullptr, Drawn::region, Drawn::magnifier},
    {16, "application-exit", nullptr, Drawn::exit, Drawn::none},
    {17, "draw-arrow", nullptr, Drawn::arrow, Drawn::none},
    {18, "draw-ellipse", nullptr, Drawn::ellipse, Drawn::none},
    {19, "draw-line", nullptr, Drawn::line, Drawn::none},
    {20, "draw-rectangle", nullptr, Drawn::rectangle, Drawn::none},
    {21, "draw-text", nullptr, Drawn::text, Drawn::none},
    {22, "measure", "configure", Drawn::ruler, Drawn::gear},
    {23, "measure", nullptr, Drawn::ruler, Drawn::none},
    {24, "snap-angle", nullptr, Drawn::angle, Drawn::none},
    {25, "draw-rectangle", "measure", Drawn::rectangle, Drawn::ruler},
    {26, "draw-ellipse", "measure", Drawn::ellipse, Drawn::ruler},
    {27, "color-picker", nullptr, Drawn::picker, Drawn::none},
    {28, "view-statistics", nullptr, Drawn::statistics, Drawn::none},
    {29, "edit-delete", nullptr, Drawn::bin, Drawn::none},
    {30, "edit-clear-all", nullptr, Drawn::clear_all, Drawn::none},
    {31, "list-add", nullptr, Drawn::plus, Drawn::none},
    {32, "list-remove", nullptr, Drawn::minus, Drawn::none},
    {33, "document-print", nullptr, Drawn::printer, Drawn::none},
    {34, "document-print", "network-connect", Drawn::printer, Drawn::plug},
    {35, nullptr, nullptr, Drawn::page_1, Drawn::none},
    {36, nullptr, nullptr, Drawn::page_2, Drawn::none},
    {37, nullptr, nullptr, Drawn::page_4, Drawn::none},
    {38, nullptr, nullptr, Drawn::page_6, Drawn::none},
    {39, "media-optical", nullptr, Drawn::disc, Drawn::none},
    {40, "document-open-folder", nullptr, Drawn::folder, Drawn::none},
    {41, "zoom-in", "object-locked", Drawn::zoom_in, Drawn::lock},
    {42, "document-open", nullptr, Drawn::open_file, Drawn::none},
    {43, "process-stop", nullptr, Drawn::stop, Drawn::none},
    {44, "contrast", "object-locked", Drawn::contrast, Drawn::lock},
    {45, "media-playlist-repeat", nullptr, Drawn::loop, Drawn::none},
    {46, nullptr, nullptr, Drawn::view_1, Drawn::none},
    {47, nullptr, nullptr, Drawn::view_2, Drawn::none},
    {48, nullptr, nullptr, Drawn::view_4, Drawn::none},
    {49, "go-first", nullptr, Drawn::first, Drawn::none},
    {50, "arrow-left-double", nullptr, Drawn::double_left, Drawn::none},
    {51, "arrow-right-double", nullptr, Drawn::double_right, Drawn::none},
    {52, "go-last", nullptr, Drawn::last, Drawn::none},
    {53, "view-list-icons", "go-previous", Drawn::grid, Drawn::left},
    {54, "go-previous", nullptr, Drawn::left, Drawn::none},
    {55, "go-next", nullptr, Drawn::right, Drawn::none},
    {56, "view-list-icons", "go-next", Drawn::grid, Drawn::right},
    {57, "go-jump", nullptr, Drawn::jump, Drawn::none},
    {58, "dialog-information", nullptr, Drawn::info, Drawn::none},
    {kReloadImagesIcon, "view-refresh", nullptr, Drawn::reload, Drawn::none},
    {kPreviousFrameIcon, "media-skip-backward", nullptr, Drawn::skip_back, Drawn::none},
    {kPauseIcon, "media-playback-pause", nullptr, Drawn::pause, Drawn::none},
    {kPlayIcon, "media-playback-start", nullptr, Drawn::play, Drawn::none},
    {kNextFrameIcon, "media-skip-forward", nullptr, Drawn::skip_forward, Drawn::none},
    {64, "zoom-in", "object-unlocked", Drawn::zoom_in, Drawn::unlock},
    {65, "contrast", "object-unlocked", Drawn::contrast, Drawn::unlock},
};

// Patient, study, series.
constexpr IconSpec kTreeIcons[] = {
    {0, "im-user", nullptr, Drawn::patient, Drawn::none},
    {1, "view-calendar-day", nullptr, Drawn::study, Drawn::none},
    {2, "view-preview", nullptr, Drawn::series, Drawn::none},
};

// A theme picture at `pixels`, or a null pixmap when the theme lacks it or
// cannot paint it (an SVG theme without Qt's SVG support paints nothing).
QPixmap theme_picture(const char* name, int pixels)
{
    if (!name)
        return {};
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull())
        return {};
    QPixmap picture = icon.pixmap(QSize(pixels, pixels));
    if (picture.isNull() || !has_visible_pixels(picture.toImage()))
        return {};
    if (picture.width() != pixels)
        picture = picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QPixmap empty_picture(int pixels)
{
    QPixmap picture(pixels, pixels);
    picture.fill(Qt::transparent);
    return picture;
}

// The badge sits in the lower right corner over a cleared margin, as the
// theme's own emblems do, so it reads apart from the picture below it.
void put_badge(QPixmap& picture, const QPixmap& badge)
{
    const int side = badge.width();
    const QRect corner(picture.width() - side, picture.height() - side, side, side);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const int margin = std::max(1, side / 8);
    p.drawRoundedRect(corner.adjusted(-margin, -margin, 0, 0), margin * 2, margin * 2);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawPixmap(corner, badge);
}

QPixmap make_picture(const IconSpec& spec, int pixels, IconSource source, QColor lines)
{
    const bool theme = source == IconSource::theme_first;
    QPixmap picture = theme ? theme_picture(spec.theme, pixels) : QPixmap();
    if (picture.isNull()) {
        picture = empty_picture(pixels);
        draw_icon(picture, spec.drawn, lines);
    }
    if (spec.drawn_badge != Drawn::none) {
        const int side = pixels * 7 / 12;
        QPixmap badge = theme ? theme_picture(spec.theme_badge, side) : QPixmap();
        if (badge.isNull()) {
            badge = empty_picture(side);
            draw_icon(badge, spec.drawn_badge, lines);
        }
        put_badge(picture, badge);
    }
    return picture;
}

// A disabled button shows its picture faint: the style's own greying keeps
// light lines light, and a disabled panel would look ready for use.
QPixmap faint_picture(const QPixmap& picture)
{
    QPixmap faint = empty_picture(picture.width());
    QPainter p(&faint);
    p.setOpacity(0.35);
    p.drawPixmap(0, 0, picture);
    return faint;
}

// The pictures of one button at every density, made the first time
// something asks for them: a button on a page or panel not yet shown costs
// nothing at start-up, where painting theme pictures is a good part of the
// time before the first picture shows. The larger ones are made the first
// time something asks for a picture larger than the single-density one,
// which an ordinary screen never does. Every request goes to an icon of
// plain pictures, as if all had been added at once.
struct DensityPictures {
    const IconSpec* spec;
    IconSource source;
    QColor lines;
    QString theme;  // the theme in force when the pictures were asked for
    int single_pixels;
    QIcon icon;
    bool single = false;
    bool complete = false;

    void add(int density)
    {
        const QPixmap picture = make_picture(*spec, single_pixels * density, source, lines);
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(faint_picture(picture), QIcon::Disabled);
    }

    // The pictures a request of `size` needs, made in the theme they were
    // asked for in.
    void need(const QSize& size)
    {
        const bool larger = qint64(size.width()) * size.height() > qint64(single_pixels) * single_pixels;
        if (single && (complete || !larger))
            return;
        const QString in_force = QIcon::themeName();
        if (theme != in_force)
            QIcon::setThemeName(theme);
        if (!single) {
            single = true;
            add(1);
        }
        if (larger && !complete) {
            complete = true;
            for (int density : kDensities)
                if (density != 1)
                    add(density);
        }
        if (theme != in_force)
            QIcon::setThemeName(in_force);
    }
};

class DensityIconEngine final : public QIconEngine {
public:
    explicit DensityIconEngine(std::shared_ptr<DensityPictures> pictures) : pictures_(std::move(pictures)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        pictures_->need(size);
        // At ratio 1 the icon hands the request to its pictures unchanged.
        return pictures_->icon.pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The pictures are handed out at the size they are shown at.
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (state != QIcon::Off || (mode != QIcon::Normal && mode != QIcon::Disabled))
            return {};
        QList<QSize> sizes;
        for (int density : kDensities)
            sizes << QSize(pictures_->single_pixels * density, pictures_->single_pixels * density);
        return sizes;
    }
    QIconEngine* clone() const override { return new DensityIconEngine(pictures_); }
    QString key() const override { return QStringLiteral("zv_density_pictures"); }

private:
    std::shared_ptr<DensityPictures> pictures_;
};

template <size_t N>
void fill(ImageList& list, const IconSpec (&specs)[N], IconSource source, QColor lines, const QString& theme)
{
    for (const IconSpec& spec : specs) {
        auto pictures = std::make_shared<DensityPictures>(
            DensityPictures{&spec, source, lines, theme, list.size().width(), QIcon()});
        list.set(spec.index, QIcon(new DensityIconEngine(std::move(pictures))));
    }
}

}  // namespace

void select_icon_theme()
{
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                         QStandardPaths::LocateDirectory);
    for (const QString& folder : system)
        if (!paths.contains(folder))
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(kProgramTheme);
}

}  // namespace zv

void fill_tool_icons(zv::ImageList& list, zv::IconSource source)
{
    // The tool bars are dark: their pictures come from the dark variant of
    // the theme, whenever they are made; the program's theme stays in force.
    zv::fill(list, zv::kToolIcons, source, zv::kLightLines, zv::kToolTheme);
}

void fill_tree_icons(zv::ImageList& list, zv::IconSource source)
{
    zv::fill(list, zv::kTreeIcons, source, zv::kDarkLines, zv::kProgramTheme);
}
