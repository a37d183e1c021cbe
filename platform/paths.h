#pragma once
// Where the viewer keeps its files on a Linux desktop.
#include <QString>

namespace zv {

// $XDG_CONFIG_HOME/KORVANTEX/Zentavue/Settings.json (default ~/.config).
QString settings_file_path();

// $XDG_DATA_HOME/korvantex/zentavue (default ~/.local/share), without a trailing "/".
QString data_folder();

// A private per-user folder <tmp>/zentavue-<uid>/ (mode 0700), with a trailing "/".
// Returns an empty string when it cannot be made safely (for instance another
// user owns it); callers then write no temporary files.
QString private_temp_folder();

// Folder of the program file, without a trailing "/".
QString program_folder();

}  // namespace zv
