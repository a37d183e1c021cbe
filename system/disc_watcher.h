#pragma once
// Watches for discs arriving in and leaving optical drives. The desktop
// mounts discs, so the watcher polls the mounted volumes and reports each
// optical mount root that appears (AfterArrival) or disappears
// (AfterRemove), on the thread that owns it. Discs already mounted when
// watching starts are not reported. While held (an import runs) nothing is
// reported; what changed meanwhile is reported when the hold ends. Tests
// install their own volume source.
#include <QObject>
#include <QStringList>
#include <functional>

class QTimer;

namespace zv {

class DiscWatcher : public QObject {
    Q_OBJECT
public:
    // Gives the mount roots of the optical volumes mounted now.
    using VolumeSource = std::function<QStringList()>;

    explicit DiscWatcher(QObject* parent = nullptr);
    ~DiscWatcher() override;

    // Unset: the optical volumes among the system's mounts.
    void set_volume_source(VolumeSource source);
    // Milliseconds between two looks; 1500 by default.
    void set_interval(int milliseconds);
    int interval() const;

    // Takes the volumes mounted now as known, without reporting them, and
    // starts polling. Calling it again restarts from the volumes mounted then.
    void start();
    void stop();
    bool is_watching() const;

    // Looks once: reports every known root that is gone, then every new one,
    // each group in name order. Also works while not watching (the first look
    // then counts every mounted root as new). Does nothing while held.
    void poll();

    // Holds the reports back, keeping the roots known at the hold: a disc
    // removed meanwhile is reported as removed when the hold ends, one that
    // arrived as arrived, one that came and went not at all. Holds nest.
    void hold();
    // Ends one hold; when the last one ends and the watcher is watching, it
    // looks at once.
    void release();
    bool is_held() const { return holds_ > 0; }

    // The roots known after the last look.
    QStringList known_roots() const { return known_; }

signals:
    void AfterArrival(const QString& drive);
    void AfterRemove(const QString& drive);

private:
    QStringList current_roots() const;

    VolumeSource source_;
    QTimer* timer_ = nullptr;
    QStringList known_;
    int holds_ = 0;
};

}  // namespace zv
