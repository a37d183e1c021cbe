#include "system/disc_watcher.h"

#include "system/drive_list.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace zv {

DiscWatcher::DiscWatcher(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setInterval(1500);
    connect(timer_, &QTimer::timeout, this, &DiscWatcher::poll);
}

DiscWatcher::~DiscWatcher() = default;

void DiscWatcher::set_volume_source(VolumeSource source)
{
    source_ = std::move(source);
}

void DiscWatcher::set_interval(int milliseconds)
{
    timer_->setInterval(std::max(milliseconds, 1));
}

int DiscWatcher::interval() const
{
    return timer_->interval();
}

QStringList DiscWatcher::current_roots() const
{
    QStringList roots = source_ ? source_() : optical_mount_roots(mounted_volumes());
    roots.removeAll(QString());
    roots.removeDuplicates();
    roots.sort();
    return roots;
}

void DiscWatcher::start()
{
    known_ = current_roots();
    timer_->start();
}

void DiscWatcher::stop()
{
    timer_->stop();
}

bool DiscWatcher::is_watching() const
{
    return timer_->isActive();
}

void DiscWatcher::hold()
{
    ++holds_;
}

void DiscWatcher::release()
{
    if (holds_ == 0)
        return;
    if (--holds_ == 0 && is_watching())
        poll();
}

void DiscWatcher::poll()
{
    // The known roots stay as they were at the hold, so the look after it
    // reports what changed in between.
    if (holds_ > 0)
        return;
    const QStringList now = current_roots();
    QStringList gone;
    QStringList arrived;
    for (const QString& r : std::as_const(known_))
        if (!now.contains(r))
            gone << r;
    for (const QString& r : now)
        if (!known_.contains(r))
            arrived << r;
    // Known before reporting: a handler may run an import that pumps events,
    // and a look from there must not report the same change again.
    known_ = now;

    QPointer<DiscWatcher> alive(this);
    for (const QString& r : std::as_const(gone)) {
        emit AfterRemove(r);
        if (!alive)
            return;
    }
    for (const QString& r : std::as_const(arrived)) {
        emit AfterArrival(r);
        if (!alive)
            return;
    }
}

}  // namespace zv
