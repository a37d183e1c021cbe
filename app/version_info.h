#pragma once
// The program's version information, as the about box shows it: the strings
// of a version block and the file version split into its four parts.
#include <QHash>
#include <QString>
#include <optional>

namespace zv {

// What every string and part reads as when there is no version block, and
// each part when the file version cannot be split.
inline const QString kInfoNotAvailable = QStringLiteral("<info not available>");

// A version block: value name ("CompanyName", "FileVersion" ...) -> text.
struct VersionBlock {
    QHash<QString, QString> strings;
};

// The block the build wrote into generated/version.h.
VersionBlock program_version_block();

struct FileVersionParts {
    QString major;
    QString minor;
    QString release;
    QString build;
};

// Splits a file version at "." (or "," when it holds no "."): the major part
// is the text before the first separator, the minor part the text before the
// next, the release part the text before the one after, and the build part
// everything left. A part whose separator is missing is empty, and the text
// goes on whole to the next part. Without any separator, or empty, every part
// is kInfoNotAvailable.
FileVersionParts split_file_version(const QString& version);

// The four parts joined by "." as the about box shows them.
QString file_version_text(const FileVersionParts& parts);

}  // namespace zv

// The version-information component: its properties are filled by GetInfo.
class TCEVersionInfo {
public:
    // Reads the running program's own version block.
    TCEVersionInfo();

    // Fills every property from the block; without one (std::nullopt), all
    // ten strings and the four parts are "<info not available>". A value name
    // the block lacks reads as empty text.
    void GetInfo(const std::optional<zv::VersionBlock>& block);

    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString Internalname;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString MajorVersion;
    QString MinorVersion;
    QString Release;
    QString Build;
};
