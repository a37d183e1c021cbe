#pragma once
// The optical (CD/DVD) drives of the machine. A drive is named by the mount
// root of its disc when one is mounted (the desktop mounts discs, the viewer
// does not), otherwise by its device ("/dev/sr0"), under which no DICOMDIR is
// ever found. Tests and the choice of drives can replace the source.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zv {

// One mounted volume: its device and where it is mounted.
struct MountedVolume {
    QString device;  // "/dev/sr0"
    QString root;    // "/media/user/DISC"
};

// The volumes mounted now that are ready to read.
QList<MountedVolume> mounted_volumes();

// The block device's name ("sr0") of a device path, links followed
// ("/dev/cdrom" -> "sr0"); empty for no path.
QString block_device_name(const QString& device);

// True for an optical drive's device (sr0, sr1 ...).
bool is_optical_device(const QString& device);

// Mount roots of the optical volumes among the mounts, in the order given.
QStringList optical_mount_roots(const QList<MountedVolume>& mounts);

// The optical drives listed in sys_block (normally /sys/class/block: entries
// sr0, sr1 ... in numeric order), each as the mount root of its disc when the
// mounts hold one, otherwise as "/dev/" + its name.
QStringList optical_drive_entries(const QString& sys_block, const QList<MountedVolume>& mounts);

class DriveList {
public:
    using Source = std::function<QStringList()>;

    // The optical drives, as optical_drive_entries gives them for this
    // machine, or as the source installed gives them.
    static QStringList optical_drives();

    static void set_source(Source source);
    static void clear_source();
};

}  // namespace zv
