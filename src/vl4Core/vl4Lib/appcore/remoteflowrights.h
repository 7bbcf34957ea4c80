#pragma once

#include <QJsonObject>
#include <QString>

class User;

// What a flow asked for by another device needs besides the allow-list: the
// user that device signed in, and that user's right for the flow.
//
// The asking device names its signed-in user in the flow's arguments under
// ActingUserKey (stamp(), on the device's side); the terminal that runs the
// flow takes it out again (take()) before the flow sees its arguments. The
// rights table gives, for each allowed flow that needs one, the operation
// of the access text (UserAccessService) the user must be granted; a flow
// that is not in the table needs no right. The warehouse flows need the
// right of the document kind named by their "tableName".
class RemoteFlowRights
{
public:
    static const QString ActingUserKey;
    // An operation that no access text grants (a document kind the table
    // does not know).
    static const QString UnknownOperation;

    // The arguments with the signed-in user's id added.
    static QJsonObject stamp(const QJsonObject& args, const User& user);
    // Removes the acting user's id from the arguments and returns it (0 when
    // absent or not a positive whole number).
    static int take(QJsonObject& args);

    // The operation the flow needs the right of; empty when it needs none.
    static QString requiredOperation(const QString& flowName, const QJsonObject& args);
};
