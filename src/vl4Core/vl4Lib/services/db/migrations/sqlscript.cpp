/*
 * Splits SQL text into single statements and reads the table name out of a CREATE TABLE.
 * resource() loads a file and passes its text to statements(), which scans it once, character by
 * character, dropping comments and copying quoted parts untouched.
 */
#include "services/db/migrations/sqlscript.h"

#include <QFile>
#include <QRegularExpression>

QStringList SqlScript::statements(const QString& text)
{
    QStringList result;
    QString current;
    const qsizetype size = text.size();
    // Blank pieces are skipped, so ";;" or a trailing semicolon yields no empty statement.
    auto flush = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            result << statement;
        current.clear();
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') && i + 1 < size && text.at(i + 1) == QLatin1Char('-')) {
            // Line comment: dropped up to (not including) the line end.
            while (i < size && text.at(i) != QLatin1Char('\n'))
                ++i;
            // The line end is kept as a separator, so the words before and after the comment do
            // not run together.
            if (i < size)
                current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < size && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            // i stops on the closing slash and the loop's ++i steps past it. An unclosed comment
            // swallows the rest of the text.
            i = end < 0 ? size : end + 1;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // A quoted literal or name, copied whole; a doubled closing quote
            // stands for the quote itself.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            current += c;
            ++i;
            while (i < size) {
                const QChar q = text.at(i);
                current += q;
                if (q == close) {
                    // For 'it''s' both inner quotes are copied and the scan goes on, so a
                    // semicolon after them is still inside the literal. A bracketed name ends at
                    // its first ].
                    if (close != QLatin1Char(']') && i + 1 < size && text.at(i + 1) == close) {
                        current += close;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            continue;
        }
        // Only semicolons outside quotes and comments get here; the semicolon itself is not kept.
        if (c == QLatin1Char(';')) {
            flush();
            continue;
        }
        current += c;
    }
    // The last statement may lack its semicolon.
    flush();
    return result;
}

QStringList SqlScript::resource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return statements(QString::fromUtf8(file.readAll()));
}

// "CREATE TABLE IF NOT EXISTS `kkt` (id INTEGER)" gives kkt; a statement of another kind gives an
// empty string. The name is returned in the case it was written.
QString SqlScript::createdTable(const QString& statement)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?[`"\[']?([A-Za-z0-9_]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(statement);
    return match.hasMatch() ? match.captured(1) : QString();
}
