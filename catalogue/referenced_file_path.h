#pragma once
// Turns the components of a DICOMDIR's Referenced File ID into the path of a
// file below the DICOMDIR's folder, as the medium stores it. A disc may show
// its names in another letter case than the directory records them, or with
// the ";1" version suffix of ISO 9660; both are ignored when matching. A
// reference never leads out of the folder: "." and ".." components, empty or
// absolute ones, and links that end outside the folder, loop or point nowhere
// are refused.
#include <QHash>
#include <QString>
#include <QStringList>

namespace zv {
struct ReferencedFile {
    bool refused = true;  // the reference may not be followed
    QString path;         // when not refused: the file's path (possibly missing)
};

class ReferencedFileResolver {
public:
    // folder: the DICOMDIR's folder, without or with a trailing "/".
    explicit ReferencedFileResolver(const QString& folder);

    // The components in order. Each is matched against the folder's entries:
    // an entry of exactly that name first, otherwise the first entry (in name
    // order) that is equal when letter case and a ";1" suffix (with the "."
    // ISO 9660 puts before it when a name has no extension) are ignored. From
    // the first component that matches nothing on, the components are taken
    // as written: the file is missing, and opening it will report that.
    zv::ReferencedFile resolve(const QStringList& components);

private:
    struct Listing {
        bool readable = false;
        QHash<QString, QString> exact;   // name -> name
        QHash<QString, QString> folded;  // folded name -> first name in order
    };
    const Listing& listing(const QString& dir);
    bool inside_folder(const QString& existing_path) const;

    QString folder_;            // without a trailing "/" (but "/" itself)
    QString canonical_folder_;  // empty when the folder does not exist
    QHash<QString, Listing> listings_;
};

// The name as it is compared: case folded, without a ";1" version suffix (and
// the "." before it).
QString fold_medium_name(const QString& name);

// The DICOMDIR file at the root of a disc or folder, whatever letter case or
// version suffix the medium shows; empty when there is none.
QString find_dicomdir(const QString& root);

// True when the file is a DICOMDIR: named so (whatever letter case or
// version suffix the medium shows), or a DICOM file whose header says it is
// a media storage directory, as a DICOMDIR copied under another name is.
bool is_dicomdir_file(const QString& path);
}  // namespace zv
