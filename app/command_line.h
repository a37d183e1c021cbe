#pragma once
#include <QString>
#include <QStringList>

// The folder named on the command line after the marker _OpenDir=" (letter
// case as written, first occurrence): the text up to the next double quote,
// without leading and trailing blanks; empty without a closing quote.
QString parse_open_dir(const QString& command_line);

// The whole command line as one string: the arguments joined by blanks. An
// argument _OpenDir=<path> whose quotes the shell removed gets them back, so
// the parser above finds it.
QString join_command_line(const QStringList& arguments);
