// The register actions of the settings screen on the mock register: the X
// report, diagnostics, the clock, the clock and serial-number alarms, the
// register form (add, edit, save, remove) and the cash drawers.

#include "devicefixture.h"

#include "models/kkttaskmodel.h"
#include "services/cashdraw/cashdrawservice.h"
#include "services/printing/printservice.h"

namespace {

class RegisterActions : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        reg = addRegister(QStringLiteral("Касса 1"), 1, QStringLiteral("orbek"), {{"is_mock", true}, {"is_have_cashdraw", true}});
        startRegisters(1);
    }

    QStringList callSlot(void (Kkt::Service::*slot)(QString, QJSValue), const QString& uuid)
    {
        JsCallback callback;
        (kkt.get()->*slot)(uuid, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
        return callback.last();
    }

    QString reg;
};

TEST_F(RegisterActions, TheScreensActionsAnswerOnce)
{
    const struct
    {
        void (Kkt::Service::*slot)(QString, QJSValue);
        QStringList found;
        QStringList missing;
    } cases[] = {
        {&Kkt::Service::xReport, {"false"}, {"Не удалось напечатать X-отчет", "ККТ не найден"}},
        {&Kkt::Service::ofdDiagnostics, {"false", "{}"}, {"Не удалось выполнить диагностику ОФД", "ККТ не найден"}},
        {&Kkt::Service::syncDateTime, {"false", "Время на ККТ 'Касса 1' синхронизировано"},
         {"Не удалось синхронизировать время", "ККТ не найден"}},
        {&Kkt::Service::openKKtShift, {"false", "Смена открыта"}, {"Не удалось открыть смену", "ККТ не найден"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callSlot(c.slot, reg), c.found);
        EXPECT_EQ(callSlot(c.slot, QStringLiteral("no-such")), c.missing);
    }
    flushJournal();
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM kkt_task WHERE name <> 'Custom' ORDER BY created_at, rowid")),
              QStringList({"XReport", "SyncDataTime", "OpenShift"}));
    EXPECT_EQ(column(QStringLiteral("SELECT body FROM kkt_task WHERE name = 'XReport'")).size(), 1);
}

// The answer to an opening or closing of the shift is what the register's
// card shows.
TEST_F(RegisterActions, TheShiftAnswerIsShownOnTheRegistersCard)
{
    Kkt::KktFactory* list = kkt->registers();
    const int uuidRole = list->roleNames().key("uuid");
    const int stateRole = list->roleNames().key("shiftStateName");
    const auto shownState = [&] {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->data(list->index(row), uuidRole).toString() == reg)
                return list->data(list->index(row), stateRole).toString();
        }
        return QStringLiteral("<no row>");
    };
    EXPECT_EQ(callSlot(&Kkt::Service::openKKtShift, reg), QStringList({"false", "Смена открыта"}));
    EXPECT_EQ(device(reg)->shiftStateName(), QStringLiteral("opened"));
    EXPECT_TRUE(waitUntil([&] { return shownState() == QLatin1String("opened"); })) << shownState().toStdString();
    EXPECT_EQ(callSlot(&Kkt::Service::closeKktShift, reg), QStringList({"false", "Смена закрыта"}));
    EXPECT_TRUE(waitUntil([&] { return shownState() == QLatin1String("closed"); })) << shownState().toStdString();
    drain();
}

// What a register tells of itself at the end of its information update goes
// onto its row as stored by then: settings synced from elsewhere since the
// register was loaded stay (and go out so), and a register removed meanwhile
// is neither brought back nor sent out again.
TEST_F(RegisterActions, WhatARegisterTellsOfItselfKeepsTheRowStoredMeanwhile)
{
    const QString data = QString::fromUtf8(QJsonDocument(QJsonObject{{"is_mock", true}, {"is_have_cashdraw", true}}).toJson());
    const struct
    {
        const char* name;
        const char* meanwhile; // on the stored row; bound: its uuid
        QStringList stored;    // name | legal_entity_id | port in data | serial_number | deleted_at, after the update
        qint64 sent;           // outbox rows of the register the update adds
    } cases[] = {
        {"settings synced",
         "UPDATE kkt SET name = 'Касса бар', legal_entity_id = 2, data = '{\"is_mock\": true, \"port\": 7}',"
         " serial_number = 'старый' WHERE uuid = ?",
         {"Касса бар|2|7|0012345|0"}, 1},
        {"removed", "UPDATE kkt SET deleted_at = 5, serial_number = 'старый' WHERE uuid = ?",
         {"Касса 1|1||старый|5"}, 0},
        {"gone", "DELETE FROM kkt WHERE uuid = ?", {}, 0},
    };
    drain(); // the write of the first information update
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.exec(QStringLiteral("UPDATE kkt SET name = 'Касса 1', legal_entity_id = 1, data = ?, serial_number = NULL,"
                                  " deleted_at = NULL WHERE uuid = ?"),
                   {data, reg});
        store.exec(QString::fromUtf8(c.meanwhile), {reg});
        const qint64 sentBefore = count(QStringLiteral("sync"), QStringLiteral("entity_uuid = ?"), {reg});
        Kkt::IDevice* mock = device(reg);
        ASSERT_NE(mock, nullptr);
        mock->row().serialNumber = QStringLiteral("0012345");
        EXPECT_TRUE(resultOf(mock->runServiceTasks()));
        drain();

        EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || legal_entity_id || '|' || IFNULL(json_extract(data, '$.port'), '')"
                                        " || '|' || IFNULL(serial_number, '') || '|' || IFNULL(deleted_at, 0)"
                                        " FROM kkt WHERE uuid = ?"),
                         {reg}),
                  c.stored);
        const QStringList bodies = column(QStringLiteral("SELECT body FROM sync WHERE entity_uuid = ? ORDER BY id"), {reg});
        ASSERT_EQ(bodies.size(), sentBefore + c.sent);
        if (c.sent > 0) {
            const QJsonObject sent = QJsonDocument::fromJson(bodies.last().toUtf8()).object();
            EXPECT_EQ(sent.value(QStringLiteral("name")).toString(), QStringLiteral("Касса бар"));
            EXPECT_EQ(sent.value(QStringLiteral("legal_entity_id")).toInt(), 2);
            EXPECT_EQ(sent.value(QStringLiteral("serial_number")).toString(), QStringLiteral("0012345"));
        }
    }
}

// The register form carries the register's settings only: an edit keeps
// what the register told of itself, on the stored row and on every row sent
// out for it, until the register tells again.
TEST_F(RegisterActions, EditingARegisterKeepsWhatItToldOfItself)
{
    drain(); // the write of the first information update
    Kkt::IDevice* mock = device(reg);
    ASSERT_NE(mock, nullptr);
    mock->row().serialNumber = QStringLiteral("0012345");
    mock->row().fnNumber = QStringLiteral("9999078900001234");
    mock->row().organizationInn = QStringLiteral("7701234567");
    const qint64 sentBefore = count(QStringLiteral("sync"), QStringLiteral("entity_uuid = ?"), {reg});

    JsCallback edited;
    kkt->edit(reg, edited.function);
    ASSERT_EQ(edited.last(), QStringList());
    Kkt::KktSettings* form = kkt->settingsModel();
    form->setValueByKey(QStringLiteral("name"), QStringLiteral("Касса бар"));
    form->refresh();
    JsCallback saved;
    kkt->save(false, saved.function);
    ASSERT_TRUE(waitUntil([&] { return saved.callCount() == 1; }));
    ASSERT_EQ(saved.last(), QStringList()) << saved.last().join('|').toStdString();
    drain();

    EXPECT_EQ(column(QStringLiteral("SELECT name || '|' || IFNULL(serial_number, '') || '|' || IFNULL(fn_number, '')"
                                    " || '|' || IFNULL(organization_inn, '') FROM kkt WHERE uuid = ?"),
                     {reg}),
              QStringList{"Касса бар|0012345|9999078900001234|7701234567"});
    const QStringList bodies = column(QStringLiteral("SELECT body FROM sync WHERE entity_uuid = ? ORDER BY id"), {reg});
    ASSERT_GT(bodies.size(), sentBefore) << "the edit goes out";
    for (qsizetype at = sentBefore; at < bodies.size(); ++at) {
        const QJsonObject sent = QJsonDocument::fromJson(bodies.at(at).toUtf8()).object();
        EXPECT_EQ(sent.value(QStringLiteral("name")).toString(), QStringLiteral("Касса бар"));
        EXPECT_EQ(sent.value(QStringLiteral("serial_number")).toString(), QStringLiteral("0012345")) << at;
    }
    Kkt::IDevice* replacement = device(reg);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->row().serialNumber, QStringLiteral("0012345"));
}

TEST_F(RegisterActions, ClockAndSerialNumberAlarms)
{
    QStringList errors;
    QStringList requests;
    std::function<void(bool)> answer;
    QObject::connect(kkt.get(), &IService::error, kkt.get(), [&](QString title, QString text) { errors << title + " / " + text; });
    QObject::connect(kkt.get(), &IService::request, kkt.get(),
                     [&](QString title, QString text, std::function<void(bool)> reply) {
                         requests << title + " / " + text;
                         answer = reply;
                     });
    Kkt::IDevice* mock = device(reg);
    emit kkt->registers()->dateTimeIsError(mock, QDateTime::currentDateTime().addSecs(-400), true);
    emit kkt->registers()->dateTimeIsError(mock, QDateTime::currentDateTime().addSecs(-400), false);
    emit kkt->registers()->serialNumberChanged(QStringLiteral("Касса 1"), QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(errors, QStringList({"Время на ККТ 'Касса 1' неправильное / Закройте смену на ККТ и синхронизируйте время",
                                   "Изменился заводской номер для ККТ: 'Касса 1' / Старый: A\n Новый: B"}));
    EXPECT_EQ(requests, QStringList{"Время на ККТ 'Касса 1' неправильное / Синхронизировать время?"});
    QStringList pushes;
    QObject::connect(kkt.get(), &IService::push, kkt.get(), [&](PushType, QString text, bool) { pushes << text; });
    ASSERT_TRUE(answer);
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return !pushes.isEmpty(); }));
    EXPECT_EQ(pushes.first(), QStringLiteral("Время на ККТ 'Касса 1' синхронизировано"));
}

TEST_F(RegisterActions, TheRegisterFormStoresCheckedRegistersOnly)
{
    kkt->add();
    Kkt::KktSettings* form = kkt->settingsModel();
    // The name of the register already listed: refused, and the screen is told.
    form->setValueByKey(QStringLiteral("name"), QStringLiteral("Касса 1"));
    form->refresh();
    JsCallback refused;
    kkt->save(false, refused.function);
    ASSERT_EQ(refused.callCount(), 1);
    EXPECT_EQ(refused.last().value(0), QStringLiteral("Не удалось сохранить ККТ"));
    EXPECT_TRUE(refused.last().value(1).contains(QStringLiteral("Имя уже занято"))) << refused.last().join('|').toStdString();

    form->setValueByKey(QStringLiteral("name"), QStringLiteral("Касса 2"));
    form->setValueByKey(QStringLiteral("legal_entity_id"), 2);
    form->refresh();
    JsCallback saved;
    kkt->save(false, saved.function);
    ASSERT_TRUE(waitUntil([&] { return saved.callCount() == 1; }));
    EXPECT_EQ(saved.last(), QStringList()) << saved.last().join('|').toStdString();
    EXPECT_EQ(kkt->deviceCount(), 2);
    const QString stored = column(QStringLiteral("SELECT uuid FROM kkt WHERE name = 'Касса 2'")).value(0);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(column(QStringLiteral("SELECT data FROM kkt WHERE uuid = ?"), {stored}).value(0).toUtf8())
                  .object()
                  .value(QStringLiteral("is_mock"))
                  .toBool(),
              true);
    // Stored once and shared: one register row, and its change queued for the
    // other terminals (the register's first answers change what is kept of it
    // and queue a further change, which may come before this point).
    EXPECT_EQ(count(QStringLiteral("kkt"), QStringLiteral("name = 'Касса 2'"), {}), 1);
    EXPECT_GE(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt' AND entity_uuid = ?"), {stored}), 1);

    JsCallback edited;
    kkt->edit(stored, edited.function);
    EXPECT_EQ(edited.last(), QStringList());
    JsCallback unknown;
    kkt->edit(QStringLiteral("no-such"), unknown.function);
    EXPECT_EQ(unknown.last(), QStringList{"Устройство не найдено"});

    // A register still fetching its information is busy; it is removed once idle.
    Kkt::IDevice* added = kkt->registers()->deviceByUuid(stored);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(waitUntil([&] { return added->isIdle(); }));
    JsCallback removed;
    kkt->remove(stored, removed.function);
    ASSERT_TRUE(waitUntil([&] { return removed.callCount() == 1; }));
    EXPECT_EQ(removed.last(), QStringList{"false"});
    EXPECT_EQ(kkt->deviceCount(), 1);
    EXPECT_GT(scalar(QStringLiteral("SELECT deleted_at FROM kkt WHERE uuid = ?"), {stored}).toLongLong(), 0);
}

// The refusal of a register form names each refused field once, by its
// title, with the reason after it: a port, a number and a web address alike.
TEST_F(RegisterActions, ARefusedFieldIsNamedOnceInTheRefusal)
{
    const struct
    {
        const char* type;
        QList<std::pair<const char*, const char*>> edits;
        const char* refusal;
    } cases[] = {
        {"rr_electro", {{"Port", "TCP/IP"}, {"OperatorPassword", "abc"}},
         "Пароль оператора: целое число от 0 до 999999999"},
        {"rr_electro", {{"Port", "TCP/IP"}, {"IPPort", "0"}}, "IP порт: число от 1 до 65535"},
        {"orbek", {{"IPPort", "91a0"}}, "IP порт: число от 1 до 65535"},
        {"kassatka", {{"address", "kassa"}}, "Адрес кассы: http:// или https:// и хост, например http://192.168.1.20:8080"},
        {"kassatka", {{"address", "http://127.0.0.1:0/"}}, "Адрес кассы: порт в адресе: число от 1 до 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        kkt->add();
        Kkt::KktSettings* form = kkt->settingsModel();
        form->setValueByKey(QStringLiteral("name"), QStringLiteral("Касса 2"));
        form->setValueByKey(QStringLiteral("legal_entity_id"), 2);
        form->setValueByKey(QStringLiteral("type"), QString::fromUtf8(c.type));
        form->refresh();
        for (const auto& [key, value] : c.edits) {
            form->setValueByKey(QLatin1String(key), QString::fromUtf8(value));
            form->refresh();
        }
        JsCallback refused;
        kkt->save(false, refused.function);
        ASSERT_EQ(refused.callCount(), 1);
        EXPECT_EQ(refused.last().value(0), QStringLiteral("Не удалось сохранить ККТ"));
        EXPECT_EQ(refused.last().value(1).toStdString(), std::string(c.refusal));
    }
    EXPECT_EQ(kkt->deviceCount(), 1);
}

// Saved with a check, the register prints its test document and the answer
// says so; saved without one, the answer is plain.
TEST_F(RegisterActions, SavingWithACheckSaysWhatTheCheckFound)
{
    for (const bool check : {false, true}) {
        JsCallback edited;
        kkt->edit(reg, edited.function);
        ASSERT_EQ(edited.last(), QStringList());
        JsCallback saved;
        kkt->save(check, saved.function);
        ASSERT_TRUE(waitUntil([&] { return saved.callCount() == 1; }, 30000));
        EXPECT_EQ(saved.last(), check ? QStringList({"false", "ККТ на связи: тестовый документ напечатан"}) : QStringList())
            << saved.last().join('|').toStdString();
    }
    drain();
}

// "Отмена" while the register's row is still being stored: the row is kept,
// the answer is that of a plain save, and no test document is printed; a
// check asked for again runs.
TEST_F(RegisterActions, ACheckGivenUpWhileTheRowIsStoredPrintsNothing)
{
    JsCallback edited;
    kkt->edit(reg, edited.function);
    ASSERT_EQ(edited.last(), QStringList());
    // The row is stored only once the test lets go of the store's write
    // lock, so that "Отмена" comes while it is stored however loaded the
    // machine is (a row stored at once would start the check inside save()).
    TempStore::WriteHold hold(store);
    ASSERT_TRUE(hold.held());
    JsCallback given;
    kkt->save(true, given.function);
    kkt->cancelCheck();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return given.callCount() == 1; }, 30000));
    EXPECT_EQ(given.last(), QStringList()) << given.last().join('|').toStdString();

    JsCallback checked;
    kkt->save(true, checked.function);
    ASSERT_TRUE(waitUntil([&] { return checked.callCount() == 1; }, 30000));
    EXPECT_EQ(checked.last(), QStringList({"false", "ККТ на связи: тестовый документ напечатан"}))
        << checked.last().join('|').toStdString();
    drain();
}

// A new register saved with a check that is given up at once is stored all
// the same; the form goes on as that register's edit, so saving it again
// updates it (its name is its own) instead of adding a second one.
TEST_F(RegisterActions, ANewRegisterWhoseCheckIsGivenUpIsEditedFromThenOn)
{
    kkt->add();
    Kkt::KktSettings* form = kkt->settingsModel();
    EXPECT_EQ(form->storedUuid(), QString());
    form->setValueByKey(QStringLiteral("name"), QStringLiteral("Касса 2"));
    form->setValueByKey(QStringLiteral("legal_entity_id"), 2);
    form->refresh();
    JsCallback given;
    kkt->save(true, given.function);
    kkt->cancelCheck();
    ASSERT_TRUE(waitUntil([&] { return kkt->deviceCount() == 2; }, 30000));
    const QString stored = column(QStringLiteral("SELECT uuid FROM kkt WHERE name = 'Касса 2'")).value(0);
    ASSERT_FALSE(stored.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return form->storedUuid() == stored; }, 30000));

    JsCallback again;
    kkt->save(false, again.function);
    ASSERT_TRUE(waitUntil([&] { return again.callCount() == 1; }, 30000));
    EXPECT_EQ(again.last(), QStringList()) << again.last().join('|').toStdString();
    EXPECT_EQ(kkt->deviceCount(), 2);
    EXPECT_EQ(count(QStringLiteral("kkt"), QStringLiteral("name = 'Касса 2'"), {}), 1);
    // Another form starts as a new register again.
    kkt->add();
    EXPECT_EQ(form->storedUuid(), QString());
    drain();
}

TEST_F(RegisterActions, TheCashDrawersOfRegistersAndPrinters)
{
    Printing::PrintService print(env.get(), kkt.get());
    CashdrawService drawers(kkt.get(), &print);
    kkt->registers()->update();
    ASSERT_TRUE(waitUntil([&] { return drawers.model()->rowCount() == 1; }));
    EXPECT_EQ(drawers.model()->data(drawers.model()->index(0), 257).toString(), QStringLiteral("kkt"));
    EXPECT_EQ(drawers.model()->data(drawers.model()->index(0), 258).toString(), QStringLiteral("Касса 1"));
    JsCallback opened;
    drawers.open(0, opened.function);
    ASSERT_TRUE(waitUntil([&] { return opened.callCount() == 1; }));
    EXPECT_EQ(opened.last(), QStringList{"false"});
    JsCallback outside;
    drawers.open(5, outside.function);
    EXPECT_EQ(outside.last(), QStringList{"Устройство не найдено"});
    drain();
}

} // namespace
