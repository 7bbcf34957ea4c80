#pragma once

#include "appcore/appenv.h"
#include "devices/kkt/idevice.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "eventloop.h"
#include "firstmakertaskjson.h"
#include "jscallback.h"
#include "scriptedregister.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/kkt/service.h"
#include "services/kkt/wrongsteps.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QThreadPool>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(" | ")).toStdString() << '}';
}

// A store with the whole schema, an environment with the signed-in user 7
// (Иванов Пётр, INN 770000000001), user 8 (Смирнова Анна Олеговна), the legal
// entities 1 ("le-1") and 2 ("le-2"), the mock mode on, the first maker's
// sale form for the mock register, and the fiscal register service. Registers
// are rows of "kkt" that the service loads when startRegisters() runs it; the
// scripted test register is built for the type "rr_electro".
class DeviceFixture : public ::testing::Test
{
protected:
    static constexpr int UserId = 7;

    void SetUp() override
    {
        // A step the fiscal dispatcher's state machines do not allow fails
        // the test in which it is asked for.
        Kkt::WrongSteps::setHook([](const QString& step) { ADD_FAILURE() << "wrong step: " << step.toStdString(); });
        ASSERT_TRUE(CumulativeMigration().up(store.db()));
        converter = FirstMakerTaskJson::install();
        ScriptedRegister::script() = ScriptedRegister::Script();
        ScriptedRegister::registerDriver(QStringLiteral("rr_electro"));
        env = std::make_unique<AppEnv>();
        env->useMockMode.setValue(true);
        env->currency.setValue(QStringLiteral("₽"));
        insertRow(QStringLiteral("user_general"), {{"id", 7}, {"firstname", "Пётр"}, {"lastname", "Иванов"},
                                                  {"patronymic", ""}, {"inn", "770000000001"}, {"is_active", 1},
                                                  {"role_description", "Повар"}, {"pin", "1111"}});
        insertRow(QStringLiteral("user_general"), {{"id", 8}, {"firstname", "Анна"}, {"lastname", "Смирнова"},
                                                  {"patronymic", "Олеговна"}, {"inn", "780000000002"},
                                                  {"is_active", 1}, {"pin", "2222"}});
        insertRow(QStringLiteral("legal_entity"), {{"id", 1}, {"uuid", "le-1"}, {"name", "ООО Кухня"}, {"created_at", 1}});
        insertRow(QStringLiteral("legal_entity"), {{"id", 2}, {"uuid", "le-2"}, {"name", "ИП Бар"}, {"created_at", 1}});
        reload(env->userModel);
        reload(env->legalEntityModel);
        env->currentUser.setValue(env->userModel.getById(UserId));
        kkt = std::make_unique<Kkt::Service>(env.get());
        kkt->dispatcher()->setDeliveryRetry(3, 10);
    }

    void TearDown() override
    {
        // Nothing of the test may still run when the application object goes
        // (a continuation bound to it would find it gone).
        drain();
        kkt.reset();
        drain();
        env.reset();
        Mock::KktDevice::setDefaultConverter(nullptr);
        Kkt::WrongSteps::setHook({});
    }

    // Runs the event loop until the posted and deferred work is done.
    static void settle()
    {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Runs the event loop until the pool has no work left.
    static void drain()
    {
        settle();
        waitUntil([] {
            QCoreApplication::processEvents();
            return QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
        settle();
    }

    template <class Model>
    static void reload(Model& model)
    {
        ASSERT_TRUE(waitFor(model.update(QString())));
        settle();
    }

    void insertRow(const QString& table, const QVariantMap& row) { store.insertRow(table, row); }

    // A menu item with the columns the table requires; `extra` adds or replaces columns.
    void addMenu(int id, const QString& name, int price, const QVariantMap& extra = {})
    {
        QVariantMap row{{"id", id},          {"uuid", newUuid()},  {"name", name},         {"price", price},
                        {"is_bulk", 0},      {"is_active", 1},     {"is_free_price", 0},   {"is_stopped", 0},
                        {"sort_position", id}, {"created_at", 1},  {"updated_at", 1},      {"legal_entity_uuid", "le-1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("menu"), row);
    }

    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return store.scalar(sql, values); }
    qint64 count(const QString& table, const QString& where = QString(), const QVariantList& values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`%2")
                          .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values)
            .toLongLong();
    }
    // A column of every row of a statement, as texts.
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return TempStore::column(store.db(), sql, values);
    }

    static QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // A register row; the mock register for "orbek" with "is_mock".
    QString addRegister(const QString& name, int legalEntityId, const QString& type = QStringLiteral("orbek"),
                        QJsonObject data = {{"is_mock", true}}, int fiscalUserId = 0)
    {
        const QString uuid = newUuid();
        insertRow(QStringLiteral("kkt"),
                  {{"uuid", uuid}, {"name", name}, {"type", type},
                   {"data", QString::fromUtf8(QJsonDocument(data).toJson())}, {"legal_entity_id", legalEntityId},
                   {"fiscal_user_id", fiscalUserId == 0 ? QVariant() : QVariant(fiscalUserId)},
                   {"created_at", 1}, {"updated_at", 1}, {"not_sent_count", 0}});
        return uuid;
    }

    // Runs the service and waits for the list and the registers' first
    // information update; the registers then work without pauses.
    void startRegisters(int expected)
    {
        bool loaded = false;
        const QMetaObject::Connection reset =
            QObject::connect(kkt->registers(), &QAbstractItemModel::modelReset, [&loaded] { loaded = true; });
        kkt->run();
        // A reset of the list may come from an earlier load still on its way:
        // the list is loaded when it holds the registers now in the store.
        EXPECT_TRUE(waitUntil([&] { return loaded && kkt->deviceCount() == expected; }));
        QObject::disconnect(reset);
        ASSERT_EQ(kkt->deviceCount(), expected);
        for (Kkt::IDevice* device : kkt->registers()->devices())
            device->setWorkInterval(1);
        ASSERT_TRUE(waitUntil([&] {
            for (Kkt::IDevice* device : kkt->registers()->devices())
                if (device->isInfoUpdateRunning())
                    return false;
            return true;
        }));
        settle();
    }

    Kkt::IDevice* device(const QString& uuid) { return kkt->registers()->deviceByUuid(uuid); }

    // Waits until everything the journal writer was asked is written.
    void flushJournal()
    {
        settle();
        kkt->journalWriter()->flush();
        settle();
    }

    // A finished future's value, the event loop running meanwhile.
    template <class T>
    T resultOf(QFuture<T> future)
    {
        EXPECT_TRUE(waitFor(future, 30000));
        return future.result();
    }

    TempStore store;
    std::shared_ptr<FirstMakerTaskJson> converter;
    std::unique_ptr<AppEnv> env;
    std::unique_ptr<Kkt::Service> kkt;
};
