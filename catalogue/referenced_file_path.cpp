#include "catalogue/referenced_file_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString join(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// A component that could name something other than one entry of the folder
// it is looked up in.
bool unsafe_component(const QString& c)
{
    return c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..") || c.contains(QLatin1Char('/'))
        || c.contains(QChar(0));
}

}  // namespace

namespace zv {
QString fold_medium_name(const QString& name)
{
    QString n = name;
    if (n.endsWith(QLatin1String(";1"))) {
        n.chop(2);
        if (n.endsWith(QLatin1Char('.')) && n.size() > 1)
            n.chop(1);
    }
    return n.toCaseFolded();
}
}  // namespace zv

zv::ReferencedFileResolver::ReferencedFileResolver(const QString& folder)
{
    folder_ = folder;
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/')))
        folder_.chop(1);
    canonical_folder_ = QFileInfo(folder_).canonicalFilePath();
}

const zv::ReferencedFileResolver::Listing& zv::ReferencedFileResolver::listing(const QString& dir)
{
    auto it = listings_.find(dir);
    if (it != listings_.end())
        return *it;
    Listing l;
    QDir d(dir);
    if (d.exists()) {
        l.readable = true;
        // Name order, so that of two names equal but for case the choice is stable.
        const QStringList names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
        for (const QString& n : names) {
            l.exact.insert(n, n);
            const QString key = zv::fold_medium_name(n);
            if (!l.folded.contains(key))
                l.folded.insert(key, n);
        }
    }
    return *listings_.insert(dir, std::move(l));
}

bool zv::ReferencedFileResolver::inside_folder(const QString& existing_path) const
{
    if (canonical_folder_.isEmpty())
        return false;
    // A link that loops or points nowhere does not exist; its canonical path
    // says nothing.
    const QFileInfo info(existing_path);
    if (!info.exists())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (canonical == canonical_folder_)
        return true;
    const QString prefix = canonical_folder_.endsWith(QLatin1Char('/')) ? canonical_folder_
                                                                          : canonical_folder_ + QLatin1Char('/');
    return canonical.startsWith(prefix);
}

zv::ReferencedFile zv::ReferencedFileResolver::resolve(const QStringList& components)
{
    zv::ReferencedFile out;
    if (components.isEmpty())
        return out;
    QStringList parts;
    parts.reserve(components.size());
    for (const QString& raw : components) {
        const QString c = raw.trimmed();
        if (unsafe_component(c))
            return out;
        parts << c;
    }

    // Follow the medium's names as far as they exist; the rest is missing.
    QString path = folder_;
    QString existing = folder_;
    bool missing = false;
    for (const QString& c : std::as_const(parts)) {
        if (!missing) {
            const Listing& l = listing(path);
            QString name = l.exact.value(c);
            if (name.isEmpty())
                name = l.folded.value(zv::fold_medium_name(c));
            if (!name.isEmpty()) {
                path = join(path, name);
                existing = path;
                continue;
            }
            missing = true;
        }
        path = join(path, c);
    }

    // What exists of the path must lie inside the folder once links are
    // followed; a link that loops or dangles is refused too.
    if (!inside_folder(existing))
        return out;
    out.refused = false;
    out.path = path;
    return out;
}

namespace zv {
QString find_dicomdir(const QString& root)
{
    if (root.isEmpty())
        return {};
    const zv::ReferencedFile f = zv::ReferencedFileResolver(root).resolve({QStringLiteral("DICOMDIR")});
    return !f.refused && QFileInfo(f.path).isFile() ? f.path : QString();
}
}  // namespace zv

namespace {

// The media storage SOP class of a DICOMDIR, as its file meta header names it.
constexpr char kMediaStorageDirectoryUid[] = "1.2.840.10008.1.3.10";
// The preamble and the "DICM" marker before the meta header.
constexpr qsizetype kPreambleAndMarker = 132;
// Enough of the file to hold any sane meta header.
constexpr qint64 kMostMetaHeaderBytes = 4096;

// Reads the Media Storage SOP Class UID (0002,0002) of the file meta header,
// which is always written little endian with explicit VR, without reading the
// rest of the file.
bool meta_header_names_a_directory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kPreambleAndMarker + kMostMetaHeaderBytes);
    if (head.size() <= kPreambleAndMarker || head.mid(128, 4) != "DICM")
        return false;
    static const QByteArray element("\x02\x00\x02\x00UI", 6);
    const qsizetype at = head.indexOf(element, kPreambleAndMarker);
    if (at < 0 || at + 8 > head.size())
        return false;
    const int length = uint8_t(head[at + 6]) | (uint8_t(head[at + 7]) << 8);
    QByteArray value = head.mid(at + 8, length);
    // A UID is padded with NUL to an even length; a blank is tolerated too.
    while (value.endsWith('\0') || value.endsWith(' '))
        value.chop(1);
    return value == kMediaStorageDirectoryUid;
}

}  // namespace

namespace zv {
bool is_dicomdir_file(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (zv::fold_medium_name(info.fileName()) == QLatin1String("dicomdir"))
        return true;
    return meta_header_names_a_directory(path);
}
}  // namespace zv
