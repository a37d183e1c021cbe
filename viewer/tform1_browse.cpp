// Browsing the catalogue from the viewports: the first page of strip pictures,
// the study, series, image and page steps, the step size, the wheel and the
// arrow keys, and the "Reset" button that reloads the viewports' files.
//
// The wheel moves the index at once and leaves the load to a queued
// catch-up: turns that pile up while a picture loads end in one load of the
// image they lead to, so the picture stops when the wheel stops.
//
// Every index these steps read (the current patient and study, the map, each
// viewport's series and image) is checked against the catalogue before use: a
// series double click leaves other viewports, and the map, pointing into
// what may now be another study. A step that lands outside is
// refused silently, like a step past an end.
#include "app/tform1.h"
#include "system/exception_log.h"
#include "viewer/browse_steps.h"
#include "viewer/screen_cursor.h"
#include "viewer/viewport_layout.h"

#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

namespace {

bool holds_image(const TForm1& f, int v)
{
    const zv::ImageControl* image = f.viewport_image(v);
    return image && image->Bitmap() != nullptr;
}

// A step's load repaints the viewport more than once on its way (the new
// picture, then the drawing objects cleared); the step is painted once, when
// the load is done, from what the load left.
class PaintOnce {
public:
    explicit PaintOnce(zv::ImageControl* image) : image_(image), was_(image && image->updatesEnabled())
    {
        if (was_)
            image_->setUpdatesEnabled(false);
    }
    ~PaintOnce()
    {
        if (was_ && image_)
            image_->setUpdatesEnabled(true);  // schedules the one paint
    }
    PaintOnce(const PaintOnce&) = delete;
    PaintOnce& operator=(const PaintOnce&) = delete;

private:
    QPointer<zv::ImageControl> image_;
    bool was_;
};

// Loads image i of the series into viewport v, painted once. The path is
// copied: a load that pumps events may see the catalogue change under it.
void load_step_image(TForm1& f, int v, const _Series_Record& series, int32_t i)
{
    const QString path = series.images[i].file_name;
    const PaintOnce paint(f.viewport_image(v));
    f.load_catalogue_file(f.viewport_image(v), f.viewport_cine(v), path);
}

// The image step on viewport v: false when it is refused (an end passed, or
// the viewport's series is not in the current study).
bool step_image(TForm1& f, int v, int direction)
{
    const size_t slot = size_t(v);
    const _Series_Record* series = zv::catalogue_series(patient_records, f.current_patient, f.current_study,
                                                        f.image_forms.series_index[slot]);
    if (!series)
        return false;
    const std::optional<int32_t> target = zv::image_step_target(f.image_forms.image_index[slot], f.browse_step,
                                                                direction, int32_t(series->images.size()));
    if (!target)
        return false;
    load_step_image(f, v, *series, *target);
    f.image_forms.image_index[slot] = *target;
    // The picture shows what the index says: no wheel turn left to catch up.
    f.wheel_catch_up.caught_up(v);
    f.follow_read_ahead(v);
    return true;
}

// A wheel turn on the active viewport: the image step's checks and target,
// with the load left to the catch-up, so that turns which come while a
// picture loads end in one load.
void wheel_turn_on_active(TForm1& f, int direction)
{
    const int v = f.image_forms.active_image;
    if (f.ImageEnMView1->count() == 0 || patient_records.isEmpty() || !holds_image(f, v))
        return;
    const size_t slot = size_t(v);
    const _Series_Record* series = zv::catalogue_series(patient_records, f.current_patient, f.current_study,
                                                        f.image_forms.series_index[slot]);
    if (!series)
        return;
    const std::optional<int32_t> target = zv::image_step_target(f.image_forms.image_index[slot], f.browse_step,
                                                                direction, int32_t(series->images.size()));
    if (!target)
        return;
    f.image_forms.image_index[slot] = *target;
    if (f.wheel_catch_up.turned(v))
        QMetaObject::invokeMethod(&f, [form = &f] { form->catch_up_wheel(); }, Qt::QueuedConnection);
}

void image_step_on_active(TForm1& f, int direction)
{
    const int v = f.image_forms.active_image;
    if (f.ImageEnMView1->count() == 0 || patient_records.isEmpty() || !holds_image(f, v))
        return;
    try {
        step_image(f, v, direction);
    } catch (...) {
        zv::log_caught("tform1_browse: image_step_on_active");
    }
}

void page_step(TForm1& f, int direction)
{
    if (f.ImageEnMView1->count() == 0)
        return;
    try {
        for (int v : shown_viewports(f.image_forms.images_count, f.image_forms.active_image)) {
            if (!holds_image(f, v))
                break;
            step_image(f, v, direction);  // a viewport at its end is passed over
        }
    } catch (...) {
        zv::log_caught("tform1_browse: page_step");
    }
}

void study_step(TForm1& f, int direction)
{
    zv::show_hourglass();
    try {
        if (!patient_records.isEmpty()) {
            // Past the first or last study the step is refused and the
            // current study stays, so the strip and the actions agree.
            if (const std::optional<int32_t> target =
                    zv::study_step_target(patient_records, f.current_patient, f.current_study, direction)) {
                f.current_study = *target;
                f.fill_thumbnail_strip(zv::study_thumbnail_map(patient_records[f.current_patient].studies[*target]));
                f.Load_Page(true);
            }
        }
    } catch (...) {
        zv::log_caught("tform1_browse: study_step");
    }
    f.Update_Browse_Actions();
    zv::show_default_cursor();
}

// Loads the first image of series `series` of the current study into the
// active viewport and selects the strip picture that stands for it (none when
// the strip does not show it).
void show_series_in_active(TForm1& f, int32_t series)
{
    const int v = f.image_forms.active_image;
    const _Series_Record* record = zv::catalogue_series(patient_records, f.current_patient, f.current_study, series);
    if (f.ImageEnMView1->count() == 0 || !record || record->images.isEmpty() || !f.viewport_image(v))
        return;
    const size_t slot = size_t(v);
    f.image_forms.series_index[slot] = series;
    f.image_forms.image_index[slot] = 0;
    f.ImageEnMView1->setCurrentRow(zv::strip_picture_of_series(f.thumbnails_map, series));
    const QString path = record->images.first().file_name;
    f.load_catalogue_file(f.viewport_image(v), f.viewport_cine(v), path);
    f.wheel_catch_up.caught_up(v);
    f.drop_stale_read_ahead(v);
}

void series_step(TForm1& f, int direction)
{
    zv::show_hourglass();
    try {
        const int v = f.image_forms.active_image;
        if (!patient_records.isEmpty() && v >= 0 && v < 4) {
            if (const std::optional<int32_t> target = zv::series_step_target(
                    patient_records, f.current_patient, f.current_study, f.image_forms.series_index[size_t(v)],
                    direction)) {
                // The strip and its map stay as they are, so that every strip
                // picture still opens the series it shows and a later page
                // load fills the layout; the step only changes what the active
                // viewport shows, and marks that series' picture in the strip.
                show_series_in_active(f, *target);
            }
        }
    } catch (...) {
        zv::log_caught("tform1_browse: series_step");
    }
    f.Update_Browse_Actions();
    zv::show_default_cursor();
}

}  // namespace

void TForm1::Load_Page(bool all)
{
    const int strip_count = ImageEnMView1->count();
    if (image_forms.images_count <= 0 || strip_count == 0)
        return;
    // Only pictures with a map entry can be resolved; a picture without one
    // counts as absent.
    const int pictures = std::min(strip_count, int(thumbnails_map.size()));
    if (all) {
        int k = 0;
        for (int v : shown_viewports(image_forms.images_count, image_forms.active_image)) {
            if (k < pictures) {
                image_forms.series_index[size_t(v)] = thumbnails_map[k].series_index;
                image_forms.image_index[size_t(v)] = thumbnails_map[k].image_index;
                Load_Thumbnail_Into_Viewport(viewport_image(v), viewport_cine(v), k);
                ++k;
            } else {
                empty_viewport(v);
            }
            wheel_catch_up.caught_up(v);
        }
        drop_stale_read_ahead();
    } else {
        const int v = image_forms.active_image;
        if (pictures == 0 || !viewport_image(v))
            return;
        image_forms.series_index[size_t(v)] = thumbnails_map[0].series_index;
        image_forms.image_index[size_t(v)] = thumbnails_map[0].image_index;
        Load_Thumbnail_Into_Viewport(viewport_image(v), viewport_cine(v), 0);
        wheel_catch_up.caught_up(v);
        drop_stale_read_ahead(v);
    }
}

void TForm1::Update_Browse_Actions()
{
    const int v = image_forms.active_image;
    if (v < 0 || v >= 4)
        return;
    const std::optional<zv::BrowseActionStates> states =
        zv::browse_actions_for(patient_records, current_patient, current_study, image_forms.series_index[size_t(v)]);
    if (!states)
        return;
    Next_Study_Act->setEnabled(states->next_study);
    Previous_Study_Act->setEnabled(states->previous_study);
    Next_Series_Act->setEnabled(states->next_series);
    Previous_Series_Act->setEnabled(states->previous_series);
}

void TForm1::Previous_Study_ActExecute(QObject* /*Sender*/)
{
    study_step(*this, -1);
}

void TForm1::Next_Study_ActExecute(QObject* /*Sender*/)
{
    study_step(*this, +1);
}

void TForm1::Previous_Series_ActExecute(QObject* /*Sender*/)
{
    series_step(*this, -1);
}

void TForm1::Next_Series_ActExecute(QObject* /*Sender*/)
{
    series_step(*this, +1);
}

void TForm1::Previous_Image_ActExecute(QObject* /*Sender*/)
{
    image_step_on_active(*this, -1);
}

void TForm1::Next_Image_ActExecute(QObject* /*Sender*/)
{
    image_step_on_active(*this, +1);
}

void TForm1::Previous_Page_ActExecute(QObject* /*Sender*/)
{
    page_step(*this, -1);
}

void TForm1::Next_Page_ActExecute(QObject* /*Sender*/)
{
    page_step(*this, +1);
}

void TForm1::Skip_1_image_actExecute(QObject* Sender)
{
    // The four skip actions share this handler; each carries its step in its Tag.
    if (auto* action = qobject_cast<zv::Action*>(Sender); action && action->Tag > 0)
        browse_step = action->Tag;
}

void TForm1::Image5Click(QObject* /*Sender*/)
{
    AdvPopupMenu1->popup(QCursor::pos());
}

void TForm1::FormMouseWheel(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*WheelDelta*/, QPoint /*MousePos*/,
                            bool& /*Handled*/)
{
    // The viewports handle the wheel; the form leaves it unhandled.
}

void TForm1::Image1MouseWheel(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int WheelDelta, QPoint /*MousePos*/,
                              bool& Handled)
{
    // One image a turn, whatever its size, on the active viewport.
    const int direction = zv::wheel_step_direction(WheelDelta);
    if (direction == 0)
        return;
    try {
        wheel_turn_on_active(*this, direction);
    } catch (...) {
        zv::log_caught("tform1_browse: Image1MouseWheel");
    }
    Handled = true;
}

void TForm1::catch_up_wheel()
{
    // A load that pumps events may deliver this call again inside it: the
    // running catch-up takes the turns that came meanwhile once its load is back.
    if (!wheel_catch_up.begin())
        return;
    for (int v; (v = wheel_catch_up.next()) >= 0;) {
        try {
            const size_t slot = size_t(v);
            const _Series_Record* series =
                zv::catalogue_series(patient_records, current_patient, current_study, image_forms.series_index[slot]);
            const int32_t i = image_forms.image_index[slot];
            // A page load, study step or import since the turn may have
            // emptied the viewport or moved it elsewhere: nothing to catch up.
            if (!series || i < 0 || i >= series->images.size() || !holds_image(*this, v))
                continue;
            load_step_image(*this, v, *series, i);
            follow_read_ahead(v);
        } catch (...) {
            zv::log_caught("tform1_browse: catch_up_wheel");
        }
    }
    if (wheel_catch_up.end())
        QMetaObject::invokeMethod(this, [this] { catch_up_wheel(); }, Qt::QueuedConnection);
}

void TForm1::Handle_Viewport_Key(zv::ImageControl* image, int key)
{
    // Keys arrive as Qt key codes; modifiers do not matter.
    switch (key) {
    case Qt::Key_Delete:
        Delete_Selected_Drawing_Objects(image);
        image->RepaintAll();
        break;
    case Qt::Key_Up:
        Previous_Image_ActExecute(Previous_Image_Act);
        break;
    case Qt::Key_Down:
        Next_Image_ActExecute(Next_Image_Act);
        break;
    default:
        break;
    }
}

void TForm1::Image1KeyDown(QObject* /*Sender*/, int& Key, zv::ShiftState /*Shift*/)
{
    Handle_Viewport_Key(Image1, Key);
}

void TForm1::Image2KeyDown(QObject* /*Sender*/, int& Key, zv::ShiftState /*Shift*/)
{
    Handle_Viewport_Key(Image2, Key);
}

void TForm1::Image3KeyDown(QObject* /*Sender*/, int& Key, zv::ShiftState /*Shift*/)
{
    Handle_Viewport_Key(Image3, Key);
}

void TForm1::Image4KeyDown(QObject* /*Sender*/, int& Key, zv::ShiftState /*Shift*/)
{
    Handle_Viewport_Key(Image4, Key);
}

void TForm1::AdvToolBarButton38Click(QObject* /*Sender*/)
{
    // Reloading undoes whatever was done to the pictures since they were
    // loaded; the viewports keep their series and image indexes. An emptied
    // viewport has no file name and stays empty.
    for (int v : shown_viewports(image_forms.images_count, image_forms.active_image)) {
        zv::ImageControl* image = viewport_image(v);
        const bool repaint = image->AutoRepaint();
        image->SetAutoRepaint(false);
        const QString path = image_forms.file_name[size_t(v)];
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            load_file_by_kind(image, viewport_cine(v), path);
        }
        image->SetAutoRepaint(repaint);
    }
}
