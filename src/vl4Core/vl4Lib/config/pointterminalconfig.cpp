#include "config/pointterminalconfig.h"

#include "config/configreader.h"

PointTerminalConfig::PointTerminalConfig(const QJsonArray& stored)
{
    for (const QJsonValue& element : stored) {
        const ConfigReader read(ConfigReader::toObject(element));
        terminals.append({read.integer(QStringLiteral("terminal_user_id"), -1), read.text(QStringLiteral("type")),
                          read.text(QStringLiteral("name"))});
    }
}

QString PointTerminalConfig::name() const
{
    return QStringLiteral("point-terminal-config");
}

QJsonObject PointTerminalConfig::toJson() const
{
    QJsonObject view;
    for (const PointTerminal& terminal : terminals) {
        view.insert(QString::number(terminal.terminal_user_id),
                    QJsonObject{{QStringLiteral("terminal_user_id"), terminal.terminal_user_id},
                                {QStringLiteral("type"), terminal.type},
                                {QStringLiteral("name"), terminal.name}});
    }
    return view;
}
