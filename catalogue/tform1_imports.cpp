// Imports from disc, DICOMDIR, folder and file (handlers filled in with the imports).
#include "app/tform1.h"

void TForm1::CDEvents1AfterArrival(QObject* /*Sender*/, const QString& /*Drive*/) {}
void TForm1::CDEvents1AfterRemove(QObject* /*Sender*/, const QString& /*Drive*/) {}
void TForm1::EasyFileSearch1FileFound(QObject* /*Sender*/, const QString& /*FileName*/) {}
void TForm1::Load_DICOM_CD_ActExecute(QObject* /*Sender*/) {}
void TForm1::LoadFiles_ActExecute(QObject* /*Sender*/) {}
void TForm1::Open_File_ActExecute(QObject* /*Sender*/) {}
void TForm1::Cancel_Loading_ActExecute(QObject* /*Sender*/) {}
