#pragma once

#include "entities/user.h"
#include "models/recordlistmodel.h"

#include <QString>

// The staff users that have a PIN code (table "user_general"); deleted and inactive users are
// listed too, but never signed in by PIN.
class UserModel : public RecordListModel<User>
{
    Q_OBJECT

public:
    explicit UserModel(QObject* parent = nullptr);

    // A copy of the first loaded user with that id, or an empty user; any thread.
    User getById(int id) const;
    // A copy of the user at that row (as rowCount counts on this thread), or an empty user.
    User getByRow(int row) const;
    // A copy of the first loaded user whose PIN equals `pin` exactly and who is active and not
    // deleted, or an empty user. An empty PIN never matches. Any thread.
    User getByPin(const QString& pin) const;
};
