/*
 * Builds the image-information text from a heading line and a rule line, followed by one labelled
 * line per DicomImageInfo field in a fixed order, and holds no state between calls.
 */
#include "viewer/image_info_text.h"

namespace zv {

QString image_information_text(const DicomImageInfo& info)
{
    // Lines are separated by a lone carriage return, character 13, with no line feed. Every line
    // after the heading starts with it, so the text never ends in a break.
    const QString cr(QChar(13));
    // The heading and the rule are the first two of the thirty lines; the twenty-eight lines after
    // them carry one field each, a two-value line such as Rows x Columns counting as one.
    QString t = QStringLiteral("....... Image Information .......");
    t += cr + QStringLiteral("=================================");
    t += cr + QStringLiteral("Compression: ") + QString::number(info.compression);
    // left() keeps a name shorter than the limit whole, so an empty name leaves the line ending in
    // " - ".
    t += cr + QStringLiteral("Photometric: ") + QString::number(info.photometric) + QStringLiteral(" - ")
        + info.photometric_name.left(kPhotometricNameLength);
    t += cr + QStringLiteral("Rows x Columns: ") + QString::number(info.rows) + QStringLiteral(" x ")
        + QString::number(info.columns);
    t += cr + QStringLiteral("Bits Allocated: ") + QString::number(info.bits_allocated);
    t += cr + QStringLiteral("Bits Stored: ") + QString::number(info.bits_stored);
    t += cr + QStringLiteral("High Bit: ") + QString::number(info.high_bit);
    t += cr + QStringLiteral("Pixel Representation: ") + QString::number(info.pixel_representation);
    t += cr + QStringLiteral("Planar Configuration: ") + QString::number(info.planar_configuration);
    // Every value goes through QString::number with its default form, so nothing is padded or
    // aligned, and a negative value prints with a leading minus.
    t += cr + QStringLiteral("ResolutionX: ") + QString::number(info.resolution_x);
    t += cr + QStringLiteral("ResolutionY: ") + QString::number(info.resolution_y);
    t += cr + QStringLiteral("SmallestImagePixelValue: ") + QString::number(info.smallest_pixel_value);
    t += cr + QStringLiteral("SmallestImagePixelValueFlag: ") + QString::number(info.smallest_pixel_value_flag);
    t += cr + QStringLiteral("LargestImagePixelValue: ") + QString::number(info.largest_pixel_value);
    t += cr + QStringLiteral("LargestImagePixelValueFlag: ") + QString::number(info.largest_pixel_value_flag);
    t += cr + QStringLiteral("RedEntries: ") + QString::number(info.red_entries);
    t += cr + QStringLiteral("RedFirst: ") + QString::number(info.red_first);
    t += cr + QStringLiteral("RedBits: ") + QString::number(info.red_bits);
    t += cr + QStringLiteral("GreenEntries: ") + QString::number(info.green_entries);
    t += cr + QStringLiteral("GreenFirst: ") + QString::number(info.green_first);
    t += cr + QStringLiteral("GreenBits: ") + QString::number(info.green_bits);
    t += cr + QStringLiteral("BlueEntries: ") + QString::number(info.blue_entries);
    t += cr + QStringLiteral("BlueFirst: ") + QString::number(info.blue_first);
    t += cr + QStringLiteral("BlueBits: ") + QString::number(info.blue_bits);
    t += cr + QStringLiteral("PaletteEntries: ") + QString::number(info.palette_entries);
    t += cr + QStringLiteral("PaletteFirst: ") + QString::number(info.palette_first);
    t += cr + QStringLiteral("BitsPerPixel: ") + QString::number(info.bits_per_pixel);
    t += cr + QStringLiteral("Gray: ") + QString::number(info.gray);
    // The last line; nothing is appended after it, so a caller that joins this text to another
    // must add its own separator.
    t += cr + QStringLiteral("Frames: ") + QString::number(info.frames);
    return t;
}

}  // namespace zv
