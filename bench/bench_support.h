#pragma once
// What the hand-run benchmarks share: the median of the runs, a private home
// for settings, data and temporary files, and a main window ready for work.
#include "app/tform1.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Settings, data and temporary files of the run go to a fresh folder.
class Home {
public:
    Home()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/c"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/d"));
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The main window created as the program creates it, every dialog answered,
// 1280 x 1000. Shown, or only laid out: then what a benchmark times is the
// work up to pictures that are ready to paint, not the painting itself.
inline void prepare_form(TForm1& form, bool shown)
{
    zv::register_codecs();
    zv::DialogSeam::set_modal_hook([](QDialog&) { return 1; });
    Form1 = &form;
    form.FormCreate(&form);
    form.resize(1280, 1000);
    if (shown) {
        form.show();
        QCoreApplication::processEvents();
    } else {
        form.centralWidget()->layout()->activate();
        form.Panel_imagesResize(form.Panel_images);
    }
}

}  // namespace bench
