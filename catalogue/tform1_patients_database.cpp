// The patients database file: kept in the patients folder, created empty
// when missing. No part of the viewer reads or writes its records.
#include "app/global.h"
#include "app/tform1.h"
#include "widgets/dialog_seam.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

void TForm1::Ensure_Patients_Database()
{
    if (QFileInfo::exists(dbase_file))
        return;
    QFile file(dbase_file);
    // NewOnly: never truncate a file that appeared in the meantime.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    "Could not create patients database file [" + dbase_file +
                                        "] , please check if folder exists");
        return;
    }
    file.close();
}
