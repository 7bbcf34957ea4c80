#pragma once

#include <QJsonObject>
#include <QString>

// The user a flow sent to another terminal runs for: the device that sends a
// flow puts the id of the user signed in on it into the flow's arguments, and
// the terminal that runs it takes the id out again before the flow sees them.
class RemoteFlowUser
{
public:
    // The argument that carries the id: "acting_user_id".
    static const QString Key;

    // The arguments with the user's id added (replacing one the caller put there).
    static QJsonObject stamp(const QJsonObject& args, int userId);
    // Removes the id from the arguments and returns it; 0 when it is missing
    // or not a whole positive number.
    static int take(QJsonObject& args);
};
