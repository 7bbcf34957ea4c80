#pragma once

#include "config/iconfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Section "terminal": this terminal (the class name is spelt as peers and
// stored files know it).
class TermianlConfig : public IConfig
{
public:
    TermianlConfig() = default;
    explicit TermianlConfig(const QJsonObject& stored);
    TermianlConfig(const TermianlConfig& other);
    TermianlConfig& operator=(const TermianlConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    int user_id = -1;
    int point_id = -1;
    QString point_uuid;
    // View and stored key "name" (the member cannot share its name with name()).
    QString terminalName;
    bool is_master = true;
    QString theme = QStringLiteral("dark");
    QString lang;
    int max_api_error = 10;
    int check_online_timeout = 60000;
    bool is_group_receipt_item = true;
    bool is_full_dump = false;
    bool is_winter_design = true;
    bool is_show_non_paid_orders = false;
    // Department ids; stored under "departmentsId".
    QJsonArray departments;
    bool is_packaged = false;
    bool is_given = false;
    bool is_show_progress = false;
    // Days the local-store rotation keeps; 2 after every construction, copies
    // included; neither stored nor part of the view.
    int rotationDays = 2;
};
