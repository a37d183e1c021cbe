/*
 * Defines one program-wide dicom_var instance, the record of patient, study and series attributes.
 */
#include "catalogue/dicom_var.h"

dicom_var global_dicom_var;
