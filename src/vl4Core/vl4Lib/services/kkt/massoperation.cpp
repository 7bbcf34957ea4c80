/*
 * Turns the bytes of a task file into a Plan: tasks that passed the check, a reason for each
 * skipped entry, and an error when the file as a whole is refused. The read step enforces the size
 * limit and hands the bytes to the parse step, which tries them as one JSON text first and falls
 * back to separate lines only for a ".txt" name. Both forms pass their task objects through the
 * same check, so one bad task doesn't stop the rest.
 */
#include "services/kkt/massoperation.h"

#include "services/kkt/kkttexts.h"
#include "services/kkt/taskbodycheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace Kkt {

namespace {

void accept(MassOperation::Plan& plan, const QJsonObject& body, const QString& skippedText, int family)
{
    const QString reason = TaskBodyCheck::check(family, body);
    if (!reason.isEmpty()) {
        plan.skipped << QStringLiteral("%1: %2").arg(skippedText, reason);
        return;
    }
    // The index follows the accepted tasks, not the file: if the second of three entries is
    // skipped, the third gets index 2, while total stays 3.
    plan.tasks.append(MassOperation::Task{body, int(plan.tasks.size()) + 1});
}

} // namespace

MassOperation::Plan MassOperation::read(const QString& path, int family)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Plan refused;
        refused.error = KktTexts::tr(KktTexts::CannotOpen) + file.errorString();
        return refused;
    }
    // Refused before it is read; a file that grows meanwhile is read no further.
    if (file.size() > MaxFileBytes) {
        Plan refused;
        refused.error = KktTexts::tr(KktTexts::FileTooLarge).arg(MaxFileBytes / (1024 * 1024));
        return refused;
    }
    // The extra byte tells a file of exactly MaxFileBytes, which is accepted, from one that has
    // grown past it since the size check.
    const QByteArray content = file.read(MaxFileBytes + 1);
    if (content.size() > MaxFileBytes) {
        Plan refused;
        refused.error = KktTexts::tr(KktTexts::FileTooLarge).arg(MaxFileBytes / (1024 * 1024));
        return refused;
    }
    file.close();
    return parse(content, path, family);
}

MassOperation::Plan MassOperation::parse(const QByteArray& raw, const QString& fileName, int family)
{
    Plan plan;
    QByteArray content = raw;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray()) {
        const QJsonArray array = document.array();
        plan.total = int(array.size());
        for (qsizetype at = 0; at < array.size(); ++at) {
            const QString skipped = KktTexts::tr(KktTexts::TaskSkipped).arg(at + 1);
            if (!array.at(at).isObject())
                plan.skipped << QStringLiteral("%1: %2").arg(skipped, KktTexts::tr(KktTexts::NotAnObject));
            else
                accept(plan, array.at(at).toObject(), skipped, family);
        }
        // An empty array ends here with total 0 and no error, unlike a blank ".txt" file.
        return plan;
    }
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        plan.total = 1;
        accept(plan, document.object(), KktTexts::tr(KktTexts::TaskSkipped).arg(1), family);
        return plan;
    }
    if (!fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        plan.error = KktTexts::tr(KktTexts::BadJson) + parseError.errorString();
        return plan;
    }
    // One task object per line.
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QByteArray line = lines.at(at).trimmed();
        if (line.isEmpty())
            continue;
        ++plan.total;
        const QString skipped = KktTexts::tr(KktTexts::LineSkipped).arg(at + 1);
        QJsonParseError lineError;
        const QJsonDocument task = QJsonDocument::fromJson(line, &lineError);
        if (lineError.error != QJsonParseError::NoError)
            plan.skipped << QStringLiteral("%1: %2").arg(skipped, KktTexts::tr(KktTexts::BadJson) + lineError.errorString());
        else if (!task.isObject())
            plan.skipped << QStringLiteral("%1: %2").arg(skipped, KktTexts::tr(KktTexts::NotAnObject));
        else
            accept(plan, task.object(), skipped, family);
    }
    // A file without a single task line is no task file.
    if (plan.total == 0)
        plan.error = KktTexts::tr(KktTexts::BadJson) + parseError.errorString();
    // When every line found was skipped, error stays empty and tasks is empty too; only skipped
    // tells why.
    return plan;
}

} // namespace Kkt
