#pragma once

#include "eventloop.h"
#include "testkktfactory.h"

#include "devices/kkt/tasks/xreporttask.h"

#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>

// A manager's slip on the register form and its mending, as the settings
// screen does it: a working register of the family is edited to settings at
// which it cannot be reached (its check fails), then back to the working
// ones. The register must work again at once, without a restart of the
// terminal: the edit's device and the one it replaced must both let go.
struct RegisterEditRound
{
    Kkt::IDevice::PromiseAnswer badCheck;  // the X report at the bad settings
    Kkt::IDevice::PromiseAnswer goodCheck; // the X report after the mending
    bool badDeviceWent = false;            // the bad edit's device ended
};

// A port on 127.0.0.1 at which nothing listens (it was free a moment ago).
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

inline Kkt::IDevice::PromiseAnswer xReportOn(Kkt::IDevice* device)
{
    const QFuture<Kkt::IDevice::PromiseAnswer> answer = device->addTask(
        QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString()), false);
    if (!waitFor(answer, 90000) || answer.resultCount() == 0)
        return {{}, {}, -100, QStringLiteral("no answer")};
    return answer.result();
}

inline RegisterEditRound editToBadSettingsAndBack(const QString& type, const QJsonObject& good, const QJsonObject& bad)
{
    const auto form = [&type](QJsonObject settings, const QString& uuid) {
        settings.insert(QStringLiteral("uuid"), uuid);
        settings.insert(QStringLiteral("name"), QStringLiteral("Касса"));
        settings.insert(QStringLiteral("type"), type);
        settings.insert(QStringLiteral("legal_entity_id"), 1);
        settings.insert(QStringLiteral("fiscal_user_id"), 1);
        return settings;
    };
    const auto store = [](TestKktFactory& list, const QJsonObject& settings) -> Kkt::IDevice* {
        const QFuture<void> stored = list.upsert(settings);
        if (!waitFor(stored, 30000) || list.count() != 1)
            return nullptr;
        Kkt::IDevice* device = list.deviceAt(0);
        // The information update that the list starts ends, whatever it found.
        waitUntil([device] { return !device->isInfoUpdateRunning(); }, 90000);
        return device;
    };

    RegisterEditRound round;
    TestKktFactory list;
    list.setUserId(1);
    Kkt::IDevice* first = store(list, form(good, QString()));
    if (!first)
        return round;
    const QString uuid = first->uuid();
    const QPointer<Kkt::IDevice> slip = store(list, form(bad, uuid));
    if (!slip)
        return round;
    round.badCheck = xReportOn(slip);
    Kkt::IDevice* mended = store(list, form(good, uuid));
    if (!mended)
        return round;
    round.goodCheck = xReportOn(mended);
    round.badDeviceWent = waitUntil([&slip] { return slip.isNull(); }, 30000);
    return round;
}
