/*
 * Finds the folder given after a quoted _OpenDir marker in a command line, and rebuilds a command
 * line from its arguments so that this marker gets back the quotes a shell removes.
 */
#include "app/command_line.h"

QString parse_open_dir(const QString& command_line)
{
    static const QString prefix = QStringLiteral("_OpenDir=\"");
    const qsizetype start = command_line.indexOf(prefix, 0, Qt::CaseSensitive);
    if (start < 0)
        return {};
    // The closing quote is searched for only after the prefix, so the prefix's own quote is not
    // counted.
    const QString rest = command_line.mid(start + prefix.size());
    const qsizetype end = rest.indexOf(QLatin1Char('"'));
    if (end < 0)
        return {};
    // Blanks and control characters at both ends go.
    QString folder = rest.left(end);
    qsizetype a = 0, b = folder.size();
    // Every code unit at or below 32 counts as blank, so tabs, newlines and other control
    // characters are trimmed as well.
    while (a < b && folder.at(a).unicode() <= 32)
        ++a;
    while (b > a && folder.at(b - 1).unicode() <= 32)
        --b;
    return folder.mid(a, b - a);
}

QString join_command_line(const QStringList& arguments)
{
    static const QString marker = QStringLiteral("_OpenDir=");
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& arg : arguments) {
        // An argument already in quotes is kept as it is. _OpenDir=/data/scans becomes
        // _OpenDir="/data/scans".
        if (arg.startsWith(marker) && !arg.startsWith(marker + QLatin1Char('"')))
            parts << marker + QLatin1Char('"') + arg.mid(marker.size()) + QLatin1Char('"');
        else
            parts << arg;
    }
    return parts.join(QLatin1Char(' '));
}
