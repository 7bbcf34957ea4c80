#pragma once

#include <QObject>

// Common base of every environment variable, so that each one offers the same
// change signal whatever the type of its value.
class PrivateEnvVariable : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Emitted after the stored value changed; read the new value with value().
    void changed();
};
