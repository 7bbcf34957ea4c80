#pragma once

#include "appcore/pushtype.h"

#include <QObject>
#include <QString>

#include <functional>

// Base of every service: started with run(), stopped with stop(); reports to
// the user through error (a dialog), push (a short notice) and request (a
// yes/no question answered by calling the callback).
class IService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void error(QString title, QString message);
    void push(PushType type, QString log, bool force = false);
    void request(QString title, QString message, std::function<void(bool)> callback);

public slots:
    virtual void run() = 0;
    virtual void stop() = 0;
};

Q_DECLARE_METATYPE(std::function<void(bool)>)
