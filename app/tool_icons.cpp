#include "app/tool_icons.h"

#include "platform/image_list.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

struct Glyph {
    int index;
    const char* text;
    QRgb colour;
};

// Image indexes are fixed where the viewer switches them at run time:
// 41/64 the zoom/pan lock on/off, 44/65 the window lock on/off, 15 the region tool.
constexpr Glyph kToolGlyphs[] = {
    {0, "Clip", 0xff8fd3ff}, {1, "Save", 0xff8fd3ff},  {2, "1:1", 0xffd6e6ff},  {3, "Fit", 0xffd6e6ff},
    {4, "Rst", 0xffffe08f},  {5, "\u03b3", 0xffffe08f}, {6, "W/L", 0xffffe08f}, {7, "Inv", 0xffc8ffc8},
    {8, "\u2194", 0xffc8ffc8}, {9, "\u2195", 0xffc8ffc8}, {10, "\u21bb", 0xffc8ffc8}, {11, "Emb", 0xffc8ffc8},
    {12, "Ins", 0xffffc8f0}, {13, "?", 0xffe0e0e0},   {14, "Set", 0xffe0e0e0},  {15, "Reg", 0xffffc8f0},
    {16, "X", 0xffff9090},   {17, "\u2192", 0xff90ffff}, {18, "\u25cb", 0xff90ffff}, {19, "/", 0xff90ffff},
    {20, "\u25a1", 0xff90ffff}, {21, "T", 0xff90ffff}, {22, "Cal", 0xffffd090}, {23, "mm", 0xffffd090},
    {24, "\u2220", 0xffffd090}, {25, "\u25ad", 0xffffd090}, {26, "\u2b2d", 0xffffd090}, {27, "HU", 0xffffd090},
    {28, "rHU", 0xffffd090}, {29, "Del", 0xffff9090}, {30, "Clr", 0xffff9090},  {31, "+P", 0xffd0d0ff},
    {32, "-P", 0xffd0d0ff},  {33, "Prn", 0xffd0d0ff},  {34, "Film", 0xffd0d0ff}, {35, "1", 0xffd0d0ff},
    {36, "2", 0xffd0d0ff},   {37, "4", 0xffd0d0ff},    {38, "6", 0xffd0d0ff},   {39, "CD", 0xfff0f0a0},
    {40, "Dir", 0xfff0f0a0}, {41, "Z\u2022", 0xffff8080}, {42, "File", 0xfff0f0a0}, {43, "Stop", 0xffff9090},
    {44, "W\u2022", 0xffff8080}, {45, "Cine", 0xffc0e0ff}, {46, "1", 0xffc0e0ff}, {47, "2", 0xffc0e0ff},
    {48, "4", 0xffc0e0ff},   {49, "\u00abS", 0xffc0e0ff}, {50, "\u2039s", 0xffc0e0ff}, {51, "s\u203a", 0xffc0e0ff},
    {52, "S\u00bb", 0xffc0e0ff}, {53, "\u00ab", 0xffc0e0ff}, {54, "\u2039", 0xffc0e0ff}, {55, "\u203a", 0xffc0e0ff},
    {56, "\u00bb", 0xffc0e0ff}, {57, "Skip", 0xffc0e0ff}, {58, "i", 0xffe0e0e0},
    {64, "Z", 0xffd6e6ff},   {65, "W", 0xffffe08f},
};

QIcon glyph_icon(QSize size, const QString& text, QColor colour)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(20, 20, 39));
    p.setBrush(QColor(60, 68, 104));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(text.size() > 2 ? 8 : 13);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return QIcon(pm);
}

}  // namespace

void fill_tool_icons(zv::ImageList& list)
{
    for (const Glyph& g : kToolGlyphs)
        list.set(g.index, glyph_icon(list.size(), QString::fromUtf8(g.text), QColor::fromRgba(g.colour)));
}

void fill_tree_icons(zv::ImageList& list)
{
    // Patient, study, series.
    list.set(0, glyph_icon(list.size(), QStringLiteral("P"), QColor(255, 224, 143)));
    list.set(1, glyph_icon(list.size(), QStringLiteral("St"), QColor(143, 211, 255)));
    list.set(2, glyph_icon(list.size(), QStringLiteral("Se"), QColor(200, 255, 200)));
}
