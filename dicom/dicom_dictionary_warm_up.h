#pragma once
// DCMTK reads its data dictionary (several thousand entries, parsed from a
// text file) the first time anything looks a tag up. At start-up that is the
// read of the file given on the command line, after the window is built; the
// dictionary is read on a thread of its own from the program's first steps
// instead, while Qt connects to the display and the window is built.

namespace zv {

// Starts reading the dictionary on a worker thread; later calls do nothing.
// A reader that needs the dictionary before it is complete waits for it
// (DCMTK guards the dictionary with its own lock). The worker is joined when
// the program ends.
void warm_up_dicom_dictionary();

}  // namespace zv
