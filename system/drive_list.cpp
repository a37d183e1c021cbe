/*
 * Lists the mounted volumes and picks out optical drives by a block-device name of the form sr
 * plus a number, links followed. The drive list comes from the entries in a sys block folder,
 * sorted by drive number, each named by its disc's mount root when one is mounted. An installed
 * source replaces that whole lookup.
 */
#include "system/drive_list.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

namespace zv {

namespace {

// This holds the replacement source; when it is empty, the system is read.
DriveList::Source g_source;

const QRegularExpression& optical_name()
{
    // The pattern matches whole names such as sr0 or sr12 and captures the number for sorting.
    static const QRegularExpression re(QStringLiteral("^sr([0-9]+)$"));
    return re;
}

}  // namespace

QList<MountedVolume> mounted_volumes()
{
    QList<MountedVolume> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            out.append({QString::fromLocal8Bit(v.device()), v.rootPath()});
    return out;
}

QString block_device_name(const QString& device)
{
    if (device.isEmpty())
        return {};
    const QFileInfo info(device);
    // The canonical path is empty when the path cannot be resolved, so the name is then taken from
    // the path as given.
    const QString canonical = info.canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
}

bool is_optical_device(const QString& device)
{
    return optical_name().match(block_device_name(device)).hasMatch();
}

QStringList optical_mount_roots(const QList<MountedVolume>& mounts)
{
    QStringList roots;
    for (const MountedVolume& m : mounts)
        if (is_optical_device(m.device) && !m.root.isEmpty() && !roots.contains(m.root))
            roots << m.root;
    return roots;
}

QStringList optical_drive_entries(const QString& sys_block, const QList<MountedVolume>& mounts)
{
    QList<std::pair<int, QString>> drives;
    for (const QString& name : QDir(sys_block).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = optical_name().match(name);
        if (m.hasMatch())
            drives.append({m.captured(1).toInt(), name});
    }
    // Pairs sort by number first, so sr2 comes before sr10, which plain name order would reverse.
    std::sort(drives.begin(), drives.end());
    QStringList out;
    for (const auto& [number, name] : drives) {
        QString entry = QStringLiteral("/dev/") + name;
        for (const MountedVolume& v : mounts) {
            // When several mounts share the device, the first one found names the drive.
            if (block_device_name(v.device) == name && !v.root.isEmpty()) {
                entry = v.root;
                break;
            }
        }
        out << entry;
    }
    return out;
}

QStringList DriveList::optical_drives()
{
    if (g_source)
        return g_source();
    return optical_drive_entries(QStringLiteral("/sys/class/block"), mounted_volumes());
}

void DriveList::set_source(Source source)
{
    g_source = std::move(source);
}

void DriveList::clear_source()
{
    g_source = nullptr;
}

}  // namespace zv
