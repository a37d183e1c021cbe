/*
 * Draws the 75 x 75 "image unavailable" placeholder and saves it once as a BMP in the program's
 * folder. make_unavailable_picture builds the picture in memory, and write_unavailable_picture
 * stores it only when no file of that name exists yet.
 */
#include "app/placeholder_picture.h"

#include "system/paths.h"

#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <stdexcept>

QImage make_unavailable_picture()
{
    QImage rgb(75, 75, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    {
        // The painter lives in its own block, so it has finished with rgb before the conversion
        // below reads the pixels.
        QPainter p(&rgb);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 170, 170), 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 67, 67);
        p.drawLine(67, 8, 8, 67);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 20, 75, 14), Qt::AlignCenter, QStringLiteral("IMAGE"));
        p.drawText(QRect(0, 40, 75, 14), Qt::AlignCenter, QStringLiteral("UNAVAILABLE"));
    }
    // Threshold dithering maps colours without scattering dither dots, so the cross and the
    // letters keep solid edges.
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    indexed.setColorCount(256);  // a full palette, as the picture always had
    return indexed;
}

QString unavailable_picture_path()
{
    return zv::program_folder() + "/unavailable.bmp";
}

void write_unavailable_picture(const QImage& picture, const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    QImageWriter writer(path, "bmp");
    // On failure, the writer's own error text follows the path in the exception message.
    if (!writer.write(picture))
        throw std::runtime_error(("Cannot create file \"" + path + "\". " + writer.errorString()).toStdString());
}
