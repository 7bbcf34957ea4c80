#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace Kkt {

// The tasks of a mass operation file, as the register of `family` takes
// them: a JSON text (an array of task objects, or one task object; a UTF-8
// byte-order mark is skipped) or, for a ".txt" file that is not one JSON
// text, one task object per line (a blank file is not JSON). Files over
// MaxFileBytes are refused unread. Every task is checked like any task sent
// unchanged (TaskBodyCheck); an entry that is not a task object, a line that
// is not JSON and a task that fails its check are reported and skipped, the
// others run.
class MassOperation
{
public:
    // Larger files are refused before they are read.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    struct Task
    {
        QJsonObject body;
        int index = 0; // among the accepted tasks, from 1
    };
    struct Plan
    {
        QString error;          // the whole file is refused (not JSON, unreadable)
        QList<Task> tasks;      // in file order
        QStringList skipped;    // one reason per skipped entry, in file order
        int total = 0;          // entries of the file (for the progress text)
    };

    // Reads and checks the file.
    static Plan read(const QString& path, int family);
    // The same for a text already read (`fileName` decides the line form).
    static Plan parse(const QByteArray& content, const QString& fileName, int family);
};

} // namespace Kkt
