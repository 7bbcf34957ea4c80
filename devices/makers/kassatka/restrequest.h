#pragma once

#include <QJsonObject>
#include <QString>

namespace Kassatka {

// One request of a Kassatka register: the operation name that ends the URL
// and its JSON body. An empty path means the register has no request for the
// task.
struct RestRequest
{
    QString path;
    QJsonObject body;
};

} // namespace Kassatka
