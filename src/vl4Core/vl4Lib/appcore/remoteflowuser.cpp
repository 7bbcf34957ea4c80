#include "appcore/remoteflowuser.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

const QString RemoteFlowUser::Key = QStringLiteral("acting_user_id");

QJsonObject RemoteFlowUser::stamp(const QJsonObject& args, int userId)
{
    QJsonObject stamped = args;
    stamped.insert(Key, userId);
    return stamped;
}

int RemoteFlowUser::take(QJsonObject& args)
{
    const QJsonValue value = args.take(Key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < 1
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}
