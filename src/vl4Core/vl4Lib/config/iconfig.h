#pragma once

#include <QJsonObject>
#include <QString>

// A configuration section: one named group of settings, stored as one row of
// the `config` table (key = name(), value = the stored JSON form). Sections are
// values: copied in and out of the environment variables and compared through
// their view, toJson(). The view is never written back to the table and, since
// some sections carry credentials, never logged either.
class IConfig
{
public:
    virtual ~IConfig() = default;

    // The section key, the same text for every object of a class.
    virtual QString name() const = 0;
    // The view of the current values.
    virtual QJsonObject toJson() const = 0;

protected:
    IConfig() = default;
    IConfig(const IConfig&) = default;
    IConfig& operator=(const IConfig&) = default;
};
