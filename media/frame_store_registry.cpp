#include "media/frame_store_registry.h"

#include "system/file_identity.h"

#include <map>
#include <mutex>

namespace zv {

namespace {

struct Entry {
    FileIdentity identity;
    std::weak_ptr<DicomFrameStore> store;
};

struct Registry {
    std::mutex mutex;
    std::map<QString, Entry> by_path;  // by canonical path

    // The entries whose stores are gone, so the map does not grow with the
    // files played.
    void forget_released()
    {
        for (auto it = by_path.begin(); it != by_path.end();)
            it = it->second.store.expired() ? by_path.erase(it) : std::next(it);
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

std::shared_ptr<DicomFrameStore> shared_dicom_frame_store(
    const QString& path, const std::function<std::shared_ptr<DicomFrameStore>()>& make)
{
    // Taken before the file is read: a file that changes while it is read
    // shows another identity to the next viewport, which reads it again.
    const std::optional<FileIdentity> id = file_identity(path);
    if (!id)
        return make();
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.forget_released();
        const auto it = r.by_path.find(id->canonical_path);
        if (it != r.by_path.end() && it->second.identity == *id)
            if (auto store = it->second.store.lock())
                return store;
    }
    std::shared_ptr<DicomFrameStore> made = make();
    if (!made)
        return made;
    std::lock_guard lock(r.mutex);
    Entry& entry = r.by_path[id->canonical_path];
    // Another viewport may have read the same file meanwhile: one copy stays.
    if (entry.identity == *id)
        if (auto store = entry.store.lock())
            return store;
    // A store of an older state of the file lives on for the viewports that
    // play it; new ones get this one.
    entry = Entry{*id, made};
    return made;
}

int live_dicom_frame_stores()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.forget_released();
    return int(r.by_path.size());
}

}  // namespace zv
