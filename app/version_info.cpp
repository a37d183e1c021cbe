/*
 * Builds the program's version block from the build's version macros and copies it into the
 * fourteen string properties of TCEVersionInfo. The constructor hands program_version_block to
 * GetInfo. GetInfo looks each value name up in the block's hash, then splits the stored
 * FileVersion with split_file_version to fill the four version parts. file_version_text goes the
 * other way and joins four parts with dots.
 */
#include "app/version_info.h"

#include "version.h"

namespace zv {

VersionBlock program_version_block()
{
    VersionBlock block;
    // These keys are the names GetInfo looks up, so a key spelled differently here leaves its
    // property empty without any error. QStringLiteral needs each macro to expand to a string
    // literal.
    block.strings = {
        {QStringLiteral("CompanyName"), QStringLiteral(ZV_COMPANY_NAME)},
        {QStringLiteral("FileDescription"), QStringLiteral(ZV_FILE_DESCRIPTION)},
        {QStringLiteral("FileVersion"), QStringLiteral(ZV_FILE_VERSION)},
        {QStringLiteral("InternalName"), QStringLiteral(ZV_INTERNAL_NAME)},
        {QStringLiteral("LegalCopyright"), QStringLiteral(ZV_LEGAL_COPYRIGHT)},
        {QStringLiteral("LegalTradeMarks"), QStringLiteral(ZV_LEGAL_TRADEMARKS)},
        {QStringLiteral("OriginalFilename"), QStringLiteral(ZV_ORIGINAL_FILENAME)},
        {QStringLiteral("ProductName"), QStringLiteral(ZV_PRODUCT_NAME)},
        {QStringLiteral("ProductVersion"), QStringLiteral(ZV_PRODUCT_VERSION)},
        {QStringLiteral("Comments"), QStringLiteral(ZV_COMMENTS)},
    };
    return block;
}

FileVersionParts split_file_version(const QString& version)
{
    QChar separator;
    // A '.' wins whenever there is one, so "1,2.3" splits at the dot alone, giving major "1,2",
    // empty minor and release, and build "3". Empty text has neither separator and gives four
    // kInfoNotAvailable parts.
    if (version.contains(QLatin1Char('.')))
        separator = QLatin1Char('.');
    else if (version.contains(QLatin1Char(',')))
        separator = QLatin1Char(',');
    else
        return {kInfoNotAvailable, kInfoNotAvailable, kInfoNotAvailable, kInfoNotAvailable};

    QString rest = version;
    // The text before the next separator, taken off rest; empty (rest kept
    // whole) when no separator is left.
    auto take = [&rest, separator]() -> QString {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            return QString();
        QString part = rest.left(at);
        rest = rest.mid(at + 1);
        return part;
    };
    FileVersionParts parts;
    parts.major = take();
    parts.minor = take();
    parts.release = take();
    // Example: "1.2" gives major "1". The next two takes find no dot and leave rest as "2", so
    // minor and release are empty and build is "2".
    parts.build = rest;
    return parts;
}

QString file_version_text(const FileVersionParts& parts)
{
    // The parts are joined as they are, so the parts of "1.2" come back as "1...2".
    return parts.major + QLatin1Char('.') + parts.minor + QLatin1Char('.') + parts.release + QLatin1Char('.') +
           parts.build;
}

}  // namespace zv

// program_version_block always yields a block here, so the not-available branch of GetInfo is
// reached only when a caller passes std::nullopt.
TCEVersionInfo::TCEVersionInfo() { GetInfo(zv::program_version_block()); }

void TCEVersionInfo::GetInfo(const std::optional<zv::VersionBlock>& block)
{
    if (!block) {
        for (QString* s : {&CompanyName, &FileDescription, &FileVersion, &Internalname, &LegalCopyright,
                           &LegalTradeMarks, &OriginalFilename, &ProductName, &ProductVersion, &Comments,
                           &MajorVersion, &MinorVersion, &Release, &Build})
            *s = zv::kInfoNotAvailable;
        return;
    }
    const QHash<QString, QString>& v = block->strings;
    CompanyName = v.value(QStringLiteral("CompanyName"));
    FileDescription = v.value(QStringLiteral("FileDescription"));
    FileVersion = v.value(QStringLiteral("FileVersion"));
    Internalname = v.value(QStringLiteral("InternalName"));
    LegalCopyright = v.value(QStringLiteral("LegalCopyright"));
    LegalTradeMarks = v.value(QStringLiteral("LegalTradeMarks"));
    OriginalFilename = v.value(QStringLiteral("OriginalFilename"));
    ProductName = v.value(QStringLiteral("ProductName"));
    ProductVersion = v.value(QStringLiteral("ProductVersion"));
    Comments = v.value(QStringLiteral("Comments"));
    // The split reads the stored FileVersion. A block without that name gives empty text here, and
    // so four kInfoNotAvailable parts.
    const zv::FileVersionParts parts = zv::split_file_version(FileVersion);
    MajorVersion = parts.major;
    MinorVersion = parts.minor;
    Release = parts.release;
    Build = parts.build;
}
