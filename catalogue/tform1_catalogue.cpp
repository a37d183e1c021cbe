// The main window's access to the catalogue.
#include "app/tform1.h"
#include "catalogue/catalogue.h"

bool TForm1::Add_To_Catalogue(dicom_var attributes, const QString& file_name, const QString& thumbnail_file)
{
    return ::Add_To_Catalogue(patient_records, attributes, file_name, thumbnail_file);
}
