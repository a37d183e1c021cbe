// Measurement and calibration tools (filled in with measurement).
#include "app/tform1.h"

void TForm1::DistanceExecute(QObject* /*Sender*/) {}
void TForm1::RecatngleExecute(QObject* /*Sender*/) {}
void TForm1::EllipsoidExecute(QObject* /*Sender*/) {}
void TForm1::AngleExecute(QObject* /*Sender*/) {}
void TForm1::Region_CT_NumberExecute(QObject* /*Sender*/) {}
void TForm1::Clear_Selected_MeasurementsExecute(QObject* /*Sender*/) {}
void TForm1::Clear_All_MeasurementsExecute(QObject* /*Sender*/) {}
void TForm1::Caliberate_MeasurementExecute(QObject* /*Sender*/) {}
