// The register list: devices built by type (the mock register only in the
// terminal's own mock mode), inserted, replaced and removed by uuid in their
// safe order, started with their information update, and their signals.

#include "devices/kkt/driverregistry.h"
#include "devices/makers/mock/mockkktdevice.h"

#include "eventloop.h"
#include "qtprinters.h"
#include "testkktfactory.h"

#include <gtest/gtest.h>

#include <QPointer>

using Kkt::IDevice;

namespace {

// A driver of another family whose connection the test decides.
class OtherFamily : public Mock::KktDevice
{
public:
    // The `shared` flag is taken from the settings because the list builds the device itself, and
    // the settings are the test's only way in at that point. The retry delay is cut to 1 so that
    // failed connections end quickly.
    explicit OtherFamily(const QJsonObject& settings)
        : Mock::KktDevice(settings), m_shared(settings.value(QStringLiteral("shared")).toBool())
    {
        setConnectRetryDelay(1);
    }
    bool isShared() const override { return m_shared; }
    // An unreachable register answers with an already finished `false`; a reachable one goes
    // through the mock's ordinary connection.
    QFuture<bool> kktConnect() override
    {
        if (!reachable)
            return QtFuture::makeReadyFuture(false);
        return Mock::KktDevice::kktConnect();
    }
    // Static, because an insert starts connecting before the test holds a pointer to the device.
    // It applies to every OtherFamily object at once and outlives a test, so SetUp sets it back.
    static inline bool reachable = true;

private:
    bool m_shared;
};

class RegisterList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OtherFamily::reachable = true;
        // The registry is one instance for the whole process, so the type added here is removed
        // again in TearDown; otherwise it would stay registered for later tests.
        Kkt::DriverRegistry::instance().add(QStringLiteral("kassatka"), [](const QJsonObject& settings) -> IDevice* {
            auto* device = new OtherFamily(settings);
            device->setWorkInterval(1);
            return device;
        });
        // Devices the list builds report this number as their terminal user, except shared ones,
        // which report 0.
        list.setUserId(42);
    }
    void TearDown() override { Kkt::DriverRegistry::instance().remove(QStringLiteral("kassatka")); }

    // Waits only until the settings are stored; the information update started by the insert may
    // still be running. The device is taken from the last row, which holds because a new register
    // is appended.
    IDevice* insert(const QJsonObject& settings)
    {
        const QFuture<void> stored = list.upsert(settings);
        EXPECT_TRUE(waitFor(stored));
        return list.deviceAt(list.count() - 1);
    }

    // Gives the message of a failed future, or an empty string when it succeeded. waitForFinished
    // blocks without running this thread's events, so a future that needs them has to be awaited
    // with waitFor first. Exceptions other than AppException pass through.
    static QString failureOf(QFuture<void> future)
    {
        try {
            future.waitForFinished();
        } catch (const KktPrintingShared::AppException& e) {
            return e.message();
        }
        return {};
    }

    TestKktFactory list;
};

// The empty uuid asks for a new register; an edit puts an existing one in its place. `is_mock` is
// true in every set, so a test can show that the flag alone decides nothing.
QJsonObject registerSettings(const QString& type, const QString& name)
{
    return {{QStringLiteral("uuid"), QString()},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("legal_entity_id"), 7},
            {QStringLiteral("fiscal_user_id"), 12},
            {QStringLiteral("is_have_cashdraw"), false},
            {QStringLiteral("is_mock"), true}};
}

} // namespace

TEST_F(RegisterList, BuildsTheDriverOfTheTypeAndTheMockOnlyInMockMode)
{
    // "orbek" with "is_mock": the mock register only while the terminal's own
    // mock mode is on; the synchronised flag alone never makes one.
    std::unique_ptr<IDevice> real(list.createDevice(registerSettings(QStringLiteral("orbek"), QStringLiteral("A"))));
    // Mock mode has not been switched on yet, so the same settings that give a mock below must
    // give another driver here.
    EXPECT_EQ(dynamic_cast<Mock::KktDevice*>(real.get()), nullptr);
    list.setMockMode(true);
    std::unique_ptr<IDevice> mock(list.createDevice(registerSettings(QStringLiteral("orbek"), QStringLiteral("A"))));
    ASSERT_NE(dynamic_cast<Mock::KktDevice*>(mock.get()), nullptr);
    // 36 characters are 32 hex digits and 4 hyphens, a uuid written without braces.
    EXPECT_EQ(mock->uuid().size(), 36);
    EXPECT_EQ(mock->name(), QStringLiteral("A"));
    EXPECT_EQ(mock->type(), QStringLiteral("orbek"));
    EXPECT_EQ(mock->legalEntityId(), 7);
    EXPECT_EQ(mock->fiscalUserId(), 12);
    EXPECT_EQ(mock->terminalUserId(), 42);
    EXPECT_EQ(mock->row().createdAt, mock->row().updatedAt);
    // These values live in the row's own fields and must not be kept a second time in the
    // free-form data, where the two copies could drift apart.
    for (const char* key : {"uuid", "name", "type", "legal_entity_id", "fiscal_user_id"})
        EXPECT_FALSE(mock->data().contains(QLatin1String(key))) << key;
    EXPECT_TRUE(mock->data().value(QStringLiteral("is_mock")).toBool());

    // Mock mode is still on, yet this type keeps the driver from the registry. The cast goes to
    // OtherFamily because it derives from the mock, so a cast to the mock would succeed for
    // either.
    std::unique_ptr<IDevice> other(list.createDevice(registerSettings(QStringLiteral("kassatka"), QStringLiteral("B"))));
    ASSERT_NE(dynamic_cast<OtherFamily*>(other.get()), nullptr);
    EXPECT_TRUE(other->data().value(QStringLiteral("is_mock")).toBool()) << "kept for other families";
    QJsonObject shared = registerSettings(QStringLiteral("kassatka"), QStringLiteral("C"));
    shared.insert(QStringLiteral("shared"), true);
    // A shared register belongs to no single terminal user, so it reports 0 instead of 42.
    EXPECT_EQ(std::unique_ptr<IDevice>(list.createDevice(shared))->terminalUserId(), 0);

    // Type names are matched by case: "Orbek" is unknown although "orbek" exists. createDevice
    // answers with null, while upsert reports the failure through its future and adds no row.
    EXPECT_EQ(list.createDevice(registerSettings(QStringLiteral("Orbek"), QStringLiteral("D"))), nullptr);
    EXPECT_EQ(failureOf(list.upsert(registerSettings(QStringLiteral("Orbek"), QStringLiteral("D")))),
              QStringLiteral("Неизвестный тип устройства"));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(RegisterList, InsertedDeviceStartsItsUpdateAndItsTasksReachTheJournal)
{
    QStringList journal;
    QObject::connect(&list, &Kkt::IFactory::deviceStartExecute,
                     [&](QString device, QString, QString name, QJsonDocument) { journal.append(name + "@" + device); });
    int changed = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    IDevice* device = insert(registerSettings(QStringLiteral("kassatka"), QStringLiteral("Зал")));
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->uuid(), QString()) << "a new register never takes the settings' uuid";
    // insert() returned at the store, so the end of the update has to be waited for separately;
    // `synced` receives the uuid when its result is written.
    ASSERT_TRUE(waitUntil([&] { return list.synced.size() == 1; })) << "the ended update is stored";
    EXPECT_EQ(list.synced, QStringList{device->uuid()});
    // The information update runs as five tasks, and each announces its start once under the uuid
    // of the new device.
    EXPECT_EQ(journal.size(), 5);
    EXPECT_TRUE(journal.first().endsWith(QLatin1Char('@') + device->uuid()));
    EXPECT_GE(changed, 1);
    EXPECT_TRUE(list.data(list.index(0), 260).toBool()) << "isConnected";
    EXPECT_EQ(list.data(list.index(0), 287).toString(), QStringLiteral("без ошибок"));
}

TEST_F(RegisterList, UnreachableRegisterReportsOnceAndNotWhileItsUpdateRuns)
{
    // Set before the insert, since the insert itself starts the first connection.
    OtherFamily::reachable = false;
    QStringList errors;
    QObject::connect(&list, &Kkt::BaseFactory::error, [&](QString title, QString message) {
        errors.append(title + QLatin1Char('|') + message);
    });
    IDevice* device = insert(registerSettings(QStringLiteral("kassatka"), QStringLiteral("Бар")));
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"Не удалось установить соединение с ККТ \"Бар\" и прочитать настройки|Проверьте соединение"});

    // While an update of the register is still running, starting all
    // registers shows no error for it.
    OtherFamily::reachable = true;
    // The connected state is set by hand and the work interval made long, so the update started
    // next stays unfinished while connectAll runs.
    device->setKktConnected(true);
    static_cast<OtherFamily*>(device)->setWorkInterval(60000);
    const QFuture<bool> running = device->runServiceTasks();
    list.connectAll();
    EXPECT_EQ(errors.size(), 1);
    // Lets the held update go on: the short interval is restored, the device is no longer busy,
    // and beginWork is emitted by hand so the queue does not sit out the long interval.
    static_cast<OtherFamily*>(device)->setWorkInterval(1);
    device->setBusy(false);
    emit device->beginWork();
    ASSERT_TRUE(waitFor(running));
    EXPECT_TRUE(running.result());
    EXPECT_EQ(errors.size(), 1);

    TestKktFactory empty;
    empty.connectAll(); // nothing to start
}

TEST_F(RegisterList, EditingReplacesTheObjectAfterTheStoreAndKeepsIdentity)
{
    // In mock mode "orbek" gives a mock, so no real register is needed. The edit below changes the
    // type to "kassatka", so the replacement is of another class as well.
    list.setMockMode(true);
    IDevice* old = insert(registerSettings(QStringLiteral("orbek"), QStringLiteral("Касса")));
    insert(registerSettings(QStringLiteral("kassatka"), QStringLiteral("Вторая")));
    // A small creation time makes both checks below clear: createdAt must still be 1000, while
    // updatedAt must have moved past it.
    old->row().createdAt = 1000;
    // What the register told of itself, which the form does not carry.
    old->row().serialNumber = QStringLiteral("0012345");
    old->row().fnNumber = QStringLiteral("9999078900001234");
    old->row().organizationInn = QStringLiteral("7701234567");
    old->row().taxationTypes = QJsonArray{QStringLiteral("osn")};
    old->row().lastSuccessConnectionAt = 900;
    // Both are taken while the old object exists: the uuid as a copy that outlives it, and the
    // guard, which turns null when it is deleted.
    const QString uuid = old->uuid();
    const QPointer<IDevice> guard(old);

    QJsonObject edited = registerSettings(QStringLiteral("kassatka"), QStringLiteral("Касса 2"));
    // A uuid already in the list turns the upsert into an edit of that row instead of an insert.
    edited.insert(QStringLiteral("uuid"), uuid);
    // Holding the store stops the upsert between the request and the write, which makes the moment
    // before the replacement visible.
    list.store.hold = true;
    const QFuture<void> stored = list.upsert(edited);
    EXPECT_EQ(list.deviceAt(0), old) << "the row holds the old register until the store has written";
    list.store.release();
    ASSERT_TRUE(waitFor(stored));
    IDevice* replacement = list.deviceAt(0);
    EXPECT_NE(replacement, old);
    EXPECT_NE(dynamic_cast<OtherFamily*>(replacement), nullptr);
    EXPECT_EQ(replacement->uuid(), uuid);
    EXPECT_EQ(replacement->row().createdAt, 1000);
    EXPECT_EQ(replacement->name(), QStringLiteral("Касса 2")) << "the settings are the form's";
    EXPECT_EQ(replacement->row().serialNumber, QStringLiteral("0012345")) << "the register's own information stays";
    EXPECT_EQ(replacement->row().fnNumber, QStringLiteral("9999078900001234"));
    EXPECT_EQ(replacement->row().organizationInn, QStringLiteral("7701234567"));
    EXPECT_EQ(replacement->row().taxationTypes, QJsonArray{QStringLiteral("osn")});
    EXPECT_EQ(replacement->row().lastSuccessConnectionAt, 900);
    EXPECT_GT(replacement->row().updatedAt, 1000);
    EXPECT_EQ(list.indexOf(replacement), 0);
    // The old object is not deleted together with the swap, so its end has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the old register goes once idle";

    // A uuid the list does not know is an error; it is not quietly added as a new register.
    edited.insert(QStringLiteral("uuid"), QStringLiteral("нет такого"));
    EXPECT_EQ(failureOf(list.upsert(edited)), QStringLiteral("Устройство не найдено"));
    edited.insert(QStringLiteral("uuid"), uuid);
    edited.insert(QStringLiteral("type"), QStringLiteral("Orbek"));
    EXPECT_EQ(failureOf(list.upsert(edited)), QStringLiteral("Неизвестный тип устройства"));
    EXPECT_EQ(list.deviceAt(0), replacement);

    // A store that fails leaves the list as it was.
    list.store.fail = true;
    // The type is valid again, so the failing store is the only reason left for the upsert to
    // fail.
    edited.insert(QStringLiteral("type"), QStringLiteral("kassatka"));
    EXPECT_EQ(failureOf(list.upsert(edited)), QStringLiteral("Ошибка записи"));
    EXPECT_EQ(list.deviceAt(0), replacement);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(RegisterList, RemovingABusyRegisterIsRefused)
{
    IDevice* device = insert(registerSettings(QStringLiteral("kassatka"), QStringLiteral("Касса")));
    // The update started by the insert must be over first, or its tasks would mix with the one
    // queued below.
    ASSERT_TRUE(waitUntil([&] { return device->isIdle() && !device->isInfoUpdateRunning(); }));
    static_cast<OtherFamily*>(device)->setWorkInterval(60000);
    // A fresh status poll keeps the register from queueing one of its own, so the queue holds just
    // the caller's task.
    device->setLastStatusPollAge(0);
    // The driver is busy: the task stays queued.
    device->setBusy(true);
    // This is a caller's task that still awaits its answer, and it is what makes the removal below
    // refused.
    const QFuture<Kkt::IDevice::PromiseAnswer> queued = device->addTask(device->statusTask(), false);
    EXPECT_EQ(failureOf(list.remove(device->uuid())), QStringLiteral("Устройство занято, попробуйте позже"));
    EXPECT_EQ(failureOf(list.remove(QStringLiteral("нет такого"))), QStringLiteral("Устройство не найдено"));

    // Disconnected after its last attempt, it can go with its tasks queued;
    // they are answered all the same.
    device->setKktConnected(false);
    const QPointer<IDevice> guard(device);
    const QFuture<void> removed = list.remove(device->uuid());
    ASSERT_TRUE(waitFor(removed));
    EXPECT_EQ(failureOf(removed), QString());
    EXPECT_EQ(list.count(), 0);
    // The row is gone, but the object must still exist to answer its queued task, so reading it
    // here is valid.
    EXPECT_GT(device->row().deletedAt, 0);
    static_cast<OtherFamily*>(device)->setWorkInterval(1);
    device->setBusy(false);
    emit device->beginWork();
    // The caller's future must finish although the register has already left the list; only
    // afterwards may the object go, which the next check waits for.
    ASSERT_TRUE(waitFor(queued)) << device->taskQueueCount() << " " << device->isBusy() << " " << device->isIdle();
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

// A status poll rides along behind a caller's task once the last one is
// old, and an information update queues reads of the register's own: none of
// them is anyone's work, so none keeps a register from being removed while
// it executes a task.
TEST_F(RegisterList, TheRegistersOwnQueuedReadsDoNotKeepItFromBeingRemoved)
{
    IDevice* device = insert(registerSettings(QStringLiteral("kassatka"), QStringLiteral("Касса")));
    ASSERT_TRUE(waitUntil([&] { return device->isIdle() && !device->isInfoUpdateRunning(); }));
    static_cast<OtherFamily*>(device)->setWorkInterval(60000);
    device->setBusy(true);
    // These tasks are queued by the register itself. It stays connected and busy as in the refused
    // case above; whose tasks are waiting is what differs.
    const QFuture<bool> update = device->runServiceTasks();
    // Without waiting tasks the removal would succeed for a trivial reason and the test would show
    // nothing.
    ASSERT_GT(device->taskQueueCount(), 0);
    const QPointer<IDevice> guard(device);
    const QFuture<void> removed = list.remove(device->uuid());
    ASSERT_TRUE(waitFor(removed));
    EXPECT_EQ(failureOf(removed), QString());
    EXPECT_EQ(list.count(), 0);
    static_cast<OtherFamily*>(device)->setWorkInterval(1);
    device->setBusy(false);
    emit device->beginWork();
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    // Whoever waits for the update is not left hanging when the register is removed and deleted.
    EXPECT_TRUE(update.isFinished());
}

TEST_F(RegisterList, RowsRolesAndTheDevicesSignals)
{
    // Rows outside the list give null instead of failing, for -1 as well as for row 0 of an empty
    // list.
    EXPECT_EQ(list.deviceAt(-1), nullptr);
    EXPECT_EQ(list.deviceAt(0), nullptr);
    Mock::KktDevice foreign({});
    EXPECT_EQ(list.indexOf(&foreign), -1);
    const QHash<int, QByteArray> roles = list.roleNames();
    // The roles run without a gap from 257, which is Qt::UserRole + 1, to 297: 297 - 257 + 1 = 41.
    // The tests address them by number, so a role inserted in the middle would shift those after
    // it.
    EXPECT_EQ(roles.size(), 41);
    for (int role = 257; role <= 297; ++role)
        EXPECT_TRUE(roles.contains(role)) << role;
    EXPECT_EQ(roles.value(289), QByteArray("taskQueueCount"));
    EXPECT_EQ(roles.value(288), QByteArray("shiftStateName"));
    EXPECT_EQ(roles.value(290), QByteArray("registrationNumber"));
    EXPECT_EQ(roles.value(297), QByteArray("isTestRegister"));

    // Built directly and not through createDevice, so the name, uuid and legal entity the lookups
    // need are filled in by hand before the device is added.
    auto* device = new Mock::KktDevice({});
    device->row().name = QStringLiteral("Касса");
    device->row().uuid = QStringLiteral("kkt-1");
    device->row().legalEntityId = 9;
    list.add(device);
    EXPECT_EQ(list.deviceByUuid(QStringLiteral("kkt-1")), device);
    // Lookup by uuid respects case, so "KKT-1" does not find "kkt-1".
    EXPECT_EQ(list.deviceByUuid(QStringLiteral("KKT-1")), nullptr);
    EXPECT_EQ(list.deviceByLegalEntityId(9), device);
    EXPECT_EQ(list.data(list.index(0), 265).toInt(), -1);

    QList<bool> dateErrors;
    QObject::connect(&list, &Kkt::BaseFactory::dateTimeIsError,
                     [&](Kkt::IDevice* from, QDateTime, bool closeShift) {
                         EXPECT_EQ(from, device);
                         dateErrors.append(closeShift);
                     });
    QStringList serials;
    QObject::connect(&list, &Kkt::BaseFactory::serialNumberChanged,
                     [&](QString name, QString oldValue, QString newValue) { serials << name << oldValue << newValue; });
    int connectedSignals = 0;
    QObject::connect(&list, &Kkt::BaseFactory::kktConnected, [&](Kkt::IDevice*) { ++connectedSignals; });

    // The device's signals are emitted by hand, so the checks cover only how the list passes them
    // on: with the device, its name or the shift flag added.
    emit device->dateTimeIsError(QDateTime::currentDateTime());
    emit device->serialNumberActuallyChanged(QStringLiteral("001"), QStringLiteral("002"));
    device->setKktConnected(true);
    emit device->changed(true);
    EXPECT_EQ(dateErrors, QList<bool>{false}) << "no shift is open";
    EXPECT_EQ(serials, (QStringList{"Касса", "001", "002"}));
    EXPECT_EQ(connectedSignals, 1);
    // The emitted change leads to exactly one store of this register, and the row's update time is
    // set along with it.
    EXPECT_EQ(list.synced, QStringList{QStringLiteral("kkt-1")});
    EXPECT_GT(device->row().updatedAt, 0);
}
