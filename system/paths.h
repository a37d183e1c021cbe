#pragma once
// Where the viewer keeps its files on a Linux desktop.
#include <QString>

namespace zv {

// $XDG_CONFIG_HOME/KORVANTEX/Zentavue/Settings.json (default ~/.config).
QString settings_file_path();

// $XDG_DATA_HOME/korvantex/zentavue (default ~/.local/share), without a trailing "/".
QString data_folder();

// A private per-user folder <tmp>/zentavue-<uid>/ (mode 0700), with a trailing "/".
// When that name is refused (another user owns it, it is a link or not a
// folder), a fresh private folder <tmp>/zentavue-<uid>-XXXXXX/ made by
// mkdtemp (0700) serves instead, the same one for the rest of the run.
// Returns an empty string only when neither can be made; callers then write
// no temporary files.
QString private_temp_folder();

// Removes the fresh folders private_temp_folder() made for this run, when
// they are empty.
void remove_fresh_temp_folders();

// The single-instance lock file, in a folder the user owns:
// $XDG_RUNTIME_DIR when set, else <tmp>/zentavue-<uid>/, else (that name
// refused) the data folder. Empty when none of them can be used.
QString instance_lock_file();

// Folder of the program file, without a trailing "/".
QString program_folder();

}  // namespace zv
