#pragma once

#include "config/iconfig.h"
#include "config/pointterminal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

// Section "point-terminal-config": the terminals of the point. Stored as a
// JSON array of {"terminal_user_id", "type", "name"}; the view is an object
// keyed by the decimal terminal_user_id (a later entry with the same id wins
// in the view, while the list keeps every entry).
class PointTerminalConfig : public IConfig
{
public:
    PointTerminalConfig() = default;
    explicit PointTerminalConfig(const QJsonArray& stored);
    PointTerminalConfig(const PointTerminalConfig&) = default;
    PointTerminalConfig& operator=(const PointTerminalConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    QList<PointTerminal> terminals;
};
