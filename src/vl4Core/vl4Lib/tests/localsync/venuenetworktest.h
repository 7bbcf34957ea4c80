#pragma once

#include "hostprocess.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <vector>

// The terminals of a venue, each a process with its own store, over one
// transport: WebSocket peers in a network namespace of the test's own, or a
// mosquitto broker on 127.0.0.1 (started here, with the password of the test).
struct VenueTransport
{
    const char* name;
    int terminals;
};

// The name of a test's instance: its transport.
inline std::string venueTransportName(const ::testing::TestParamInfo<VenueTransport>& info)
{
    return std::string(info.param.name);
}

class VenueNetworkTest : public ::testing::TestWithParam<VenueTransport>
{
protected:
    explicit VenueNetworkTest(QString password) : password(std::move(password)) {}

    void SetUp() override
    {
        if (const QString missing = makeVenueNetwork(mqtt(), brokerUser, password, broker, space); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (broker) {
            ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
        }
    }

    // A failure shows what each terminal and the broker said.
    void TearDown() override
    {
        if (!HasFailure())
            return;
        for (const auto& host : hosts)
            std::cout << host->transcript().toStdString() << std::endl;
        if (broker)
            std::cout << "broker log:\n" << broker->log().right(30000).toStdString() << std::endl;
    }

    bool mqtt() const { return QLatin1String(GetParam().name) == QLatin1String("mqtt"); }

    // The arguments that put a terminal on the transport.
    QStringList transportArguments() const
    {
        if (mqtt())
            return broker->terminalArguments(brokerUser);
        return {QStringLiteral("--ws-port"), QStringLiteral("3000"), QStringLiteral("--ping-ms"),
                QStringLiteral("1000"), QStringLiteral("--reconnect-ms"), QStringLiteral("200")};
    }

    // The environment of a terminal: the broker's password as a setting,
    // never on the command line.
    QProcessEnvironment terminalEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), password);
        return environment;
    }

    // Terminal n of the venue: its uuid (the prefix and n), its user id n and
    // its name, then the test's own arguments.
    static QStringList terminalArguments(const QString& uuidPrefix, int n, const QStringList& own)
    {
        return QStringList{QStringLiteral("--uuid"), QStringLiteral("%1-%2").arg(uuidPrefix).arg(n),
                           QStringLiteral("--terminal-user-id"), QString::number(n),
                           QStringLiteral("--terminal-name"), QStringLiteral("Kitchen %1").arg(n)}
            + own;
    }

    // Starts a terminal in the venue's network; false when it did not come up.
    bool startTerminal(const QString& name, const QStringList& arguments)
    {
        hosts.push_back(std::make_unique<HostProcess>(dir.filePath(name), arguments + transportArguments()));
        return hosts.back()->start(space ? space->pid() : 0, terminalEnvironment());
    }

    // Runs a command on terminal n and waits for its flow's report: whether it succeeded.
    bool runFlow(size_t n, const QString& command)
    {
        HostProcess& host = *hosts.at(n);
        const int from = host.eventCount();
        host.send(command);
        return host.waitForEvent([](const QJsonObject& e) { return e.value("event").toString() == "flow"; }, 30000,
                                 from)
            && host.lastEvent(QStringLiteral("flow"), from).value("ok").toBool();
    }

    const QString brokerUser = QStringLiteral("venue");
    const QString password;
    QTemporaryDir dir;
    std::unique_ptr<NetNamespace> space;
    std::unique_ptr<MosquittoBroker> broker;
    std::vector<std::unique_ptr<HostProcess>> hosts;
};
