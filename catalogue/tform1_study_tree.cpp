// The study tree (patients, studies, series) and the thumbnail strip below
// it: building the tree after an import, showing a node's series in the
// strip, and loading a strip picture's image into a viewport.
#include "app/main_block.h"
#include "app/tform1.h"
#include "catalogue/strip_pictures.h"
#include "catalogue/study_tree_texts.h"
#include "catalogue/tree_and_strip_roles.h"
#include "system/exception_log.h"
#include "viewer/screen_cursor.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_list.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>

namespace {

QTreeWidgetItem* make_node(const QString& text, int level, const zv::ImageList& icons)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kNodeLevelRole, QString::number(level));
    node->setIcon(0, icons.icon(level));
    // A narrow column cuts long texts; the tool tip shows the whole of it.
    node->setToolTip(0, text);
    return node;
}

int node_level(const QTreeWidgetItem* node)
{
    bool ok = false;
    const int level = node->data(0, kNodeLevelRole).toString().toInt(&ok);
    return ok ? level : -1;
}

// Index of a node among its siblings, which is its record's index in its array.
int node_index(const QTreeWidget& tree, const QTreeWidgetItem* node)
{
    const QTreeWidgetItem* parent = node->parent();
    return parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node))
                  : tree.indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
}

// Counts every node of the tree, at any depth.
int node_count(const QTreeWidget& tree)
{
    int count = 0;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree));
    for (; *it; ++it)
        ++count;
    return count;
}

// A strip picture scaled into 48 x 48; null when the file cannot be read. A
// thumbnail the import has just written is not read back: its writer kept
// the picture.
QPixmap strip_pixmap(const QString& file)
{
    return QPixmap::fromImage(zv::strip_picture_of_file(file));
}

// Fills the strip, the map and the current patient and study for a tree node.
// A node whose record is no longer in the catalogue leaves the strip empty.
void show_node_contents(TForm1& f, QTreeWidgetItem* node)
{
    f.ImageEnMView1->clear();
    f.thumbnails_map.clear();
    const QTreeWidget& tree = *f.fcTreeView1;
    switch (node_level(node)) {
    case kPatientNodeLevel: {
        const int patient = node_index(tree, node);
        const _Patient_Record* record = zv::catalogue_patient(patient_records, patient);
        if (!record || record->studies.isEmpty())
            return;
        f.current_patient = patient;
        f.current_study = 0;
        f.fill_thumbnail_strip(zv::study_thumbnail_map(record->studies.first()));
        break;
    }
    case kStudyNodeLevel: {
        if (!node->parent())
            return;
        const int patient = node_index(tree, node->parent());
        const int study = node_index(tree, node);
        const _Study_Record* record = zv::catalogue_study(patient_records, patient, study);
        if (!record)
            return;
        f.current_patient = patient;
        f.current_study = study;
        f.fill_thumbnail_strip(zv::study_thumbnail_map(*record));
        break;
    }
    case kSeriesNodeLevel: {
        if (!node->parent() || !node->parent()->parent())
            return;
        const int patient = node_index(tree, node->parent()->parent());
        const int study = node_index(tree, node->parent());
        const int series = node_index(tree, node);
        if (!zv::catalogue_series(patient_records, patient, study, series))
            return;
        f.current_patient = patient;
        f.current_study = study;
        f.fill_thumbnail_strip(zv::ThumbnailMap{_Thumbnail_Record{series, 0}});
        break;
    }
    default:
        break;
    }
}

}  // namespace

void TForm1::Sort_Series_By_Number()
{
    ::Sort_Series_By_Number(patient_records);  // sorts the images too
}

void TForm1::Sort_Images_By_Instance()
{
    ::Sort_Images_By_Instance(patient_records);
}

void TForm1::Populate_Study_List()
{
    // Each patient's branch is built apart and then added whole, which keeps
    // large catalogues quick; a failure part-way keeps what was built.
    QTreeWidgetItem* pending = nullptr;
    try {
        Sort_Series_By_Number();
        fcTreeView1->clear();
        for (const _Patient_Record& patient : std::as_const(patient_records)) {
            pending = make_node(zv::patient_node_text(patient), kPatientNodeLevel, *ImageList1);
            for (const _Study_Record& study : patient.studies) {
                QTreeWidgetItem* study_node = make_node(zv::study_node_text(study), kStudyNodeLevel, *ImageList1);
                pending->addChild(study_node);
                for (const _Series_Record& series : study.series)
                    study_node->addChild(make_node(zv::series_node_text(series), kSeriesNodeLevel, *ImageList1));
            }
            fcTreeView1->addTopLevelItem(pending);
            pending = nullptr;
        }
    } catch (...) {
        zv::log_caught("tform1_study_tree: Populate_Study_List");
        if (pending)
            fcTreeView1->addTopLevelItem(pending);
    }

    if (node_count(*fcTreeView1) > 1)
        fcTreeView1->topLevelItem(0)->setExpanded(true);
    if (QTreeWidgetItem* first = fcTreeView1->topLevelItem(0)) {
        Show_Tree_Node(first);
        Load_Page(true);
    }
    zv::show_default_cursor();
}

void TForm1::Show_Tree_Node(QTreeWidgetItem* node)
{
    zv::show_hourglass();
    if (node && fcTreeView1->topLevelItemCount() > 0) {
        try {
            show_node_contents(*this, node);
        } catch (...) {
            zv::log_caught("tform1_study_tree: Show_Tree_Node");
        }
    }
    Update_Browse_Actions();
    zv::show_default_cursor();
}

void TForm1::fill_thumbnail_strip(const zv::ThumbnailMap& map)
{
    ImageEnMView1->clear();
    thumbnails_map = map;
    const _Study_Record* study = zv::catalogue_study(patient_records, current_patient, current_study);

    // The placeholder is read once a fill. It stands for every picture that has
    // no thumbnail or whose thumbnail cannot be read, so every map entry keeps
    // its picture and strip picture n always stands for map entry n.
    QPixmap placeholder;
    bool placeholder_read = false;
    auto placeholder_pixmap = [&]() {
        if (!placeholder_read) {
            placeholder_read = true;
            placeholder = strip_pixmap(unavailable_picture);
            if (placeholder.isNull() && !UnavaliableImage->pixmap().isNull())
                placeholder = UnavaliableImage->pixmap().scaled(zv::kStripPictureSide, zv::kStripPictureSide,
                                                                Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return placeholder;
    };

    for (const _Thumbnail_Record& entry : map) {
        QString file = unavailable_picture;
        QPixmap picture;
        if (study && entry.series_index >= 0 && entry.series_index < study->series.size()) {
            file = zv::strip_picture_file(study->series[entry.series_index], unavailable_picture);
            if (file != unavailable_picture)
                picture = strip_pixmap(file);
        }
        if (picture.isNull()) {
            file = unavailable_picture;
            picture = placeholder_pixmap();
        }
        auto* item = new QListWidgetItem(QIcon(picture), QString());
        item->setData(kStripFileRole, file);
        ImageEnMView1->addItem(item);
    }
}

void TForm1::fcTreeView1DblClick(QObject* /*Sender*/)
{
    zv::show_hourglass();
    QTreeWidgetItem* node = fcTreeView1->itemAt(fcTreeView1->viewport()->mapFromGlobal(QCursor::pos()));
    if (node && !fcTreeView1->selectedItems().isEmpty() && fcTreeView1->topLevelItemCount() > 0) {
        try {
            show_node_contents(*this, node);
        } catch (...) {
            zv::log_caught("tform1_study_tree: fcTreeView1DblClick");
        }
        // A series goes into the active viewport alone; a patient or study
        // fills the layout.
        const bool all = node_level(node) != kSeriesNodeLevel;
        run_guarded(this, [this, all] { Load_Page(all); });
    }
    Update_Browse_Actions();
    zv::show_default_cursor();
}

void TForm1::ImageEnMView1MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int X, int Y)
{
    if (ImageEnMView1->count() > 0)
        thumbnail_under_mouse = ImageEnMView1->indexAt(QPoint(X, Y)).row();
    else
        thumbnail_under_mouse = -1;
}

void TForm1::ImageEnMView1Click(QObject* /*Sender*/)
{
    const int n = thumbnail_under_mouse;
    if (ImageEnMView1->count() == 0 || n < 0 || n >= ImageEnMView1->count())
        return;
    try {
        // A picture without a map entry or whose entry lies outside the
        // current study is passed over silently.
        const _Image_Record* image = zv::resolve_thumbnail(patient_records, current_patient, current_study,
                                                           thumbnails_map, n);
        ImageEnMView1->setCurrentRow(n);
        if (!image)
            return;
        const int v = image_forms.active_image;
        zv::ImageControl* target = viewport_image(v);
        if (!target)
            return;
        const _Thumbnail_Record entry = thumbnails_map[n];
        load_catalogue_file(target, viewport_cine(v), image->file_name);
        image_forms.series_index[size_t(v)] = entry.series_index;
        image_forms.image_index[size_t(v)] = entry.image_index;
    } catch (...) {
        zv::log_caught("tform1_study_tree: ImageEnMView1Click");
    }
}

void TForm1::ImageEnMView1ImageDraw(QObject* /*Sender*/)
{
    // The strip draws its pictures itself.
}

void TForm1::Load_Thumbnail_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, int32_t n)
{
    if (ImageEnMView1->count() == 0)
        return;
    if (n < 0 || n >= ImageEnMView1->count()) {
        if (image == viewport_image(image->Tag() & 3))
            empty_viewport(image->Tag() & 3);
        else
            image->SetBitmap(nullptr);
        return;
    }
    ImageEnMView1->setCurrentRow(n);
    if (const _Image_Record* record = zv::resolve_thumbnail(patient_records, current_patient, current_study,
                                                            thumbnails_map, n))
        load_catalogue_file(image, cine, record->file_name);
}

void TForm1::load_catalogue_file(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QApplication::beep();
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QStringLiteral("Error"),
                                    "Error Dicom File [" + path + "] does not Exist");
        return;
    }
    load_file_by_kind(image, cine, path);
}
