// The printer list against table "printer": what a load takes and purges,
// the stored forms (shared printers without owner, removals as outbox rows,
// names with quotes), a failed outbox write changing nothing, the printer
// form's department switches, and the screen's actions.

#include "printingfixture.h"

#include "devices/printing/printers/iprinterdevice.h"
#include "services/printing/syncprinterdevice.h"

namespace {

// Writes rows straight into table "printer" and reads bodies back from the outbox table "sync".
// Going around the print service lets a test store rows that the service has to skip or purge when
// it loads.
class PrinterRows : public PrintingFixture
{
protected:
    // The uuid doubles as the name, and no owner is set unless `extra` gives one.
    void addRow(const QString& uuid, const QString& type, const QVariantMap& extra = {})
    {
        QVariantMap row{{"uuid", uuid}, {"type", type}, {"name", uuid}, {"data", "{\"for_predcheck\": true}"},
                        {"created_at", 1}, {"updated_at", 1}};
        // QVariantMap::insert() replaces a value already there, so `extra` can override a default
        // as well as add a column; the department test swaps "data" this way.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("printer"), row);
    }

    QJsonObject outboxBody(const QString& uuid)
    {
        // The highest id comes first, so this is the latest outbox row of the printer. With no
        // such row, value(0) is an empty text and the result an empty object.
        return QJsonDocument::fromJson(column(QStringLiteral("SELECT body FROM sync WHERE name = 'printer' AND "
                                                             "entity_uuid = ? ORDER BY id DESC"),
                                              {uuid})
                                           .value(0)
                                           .toUtf8())
            .object();
    }
};

TEST_F(PrinterRows, ALoadTakesTheFourTypesOfThisTerminalAndPurgesTheRemoved)
{
    // The terminal's user has to be known before the printers are loaded, since the load picks
    // rows by their owner.
    TermianlConfig terminal;
    terminal.user_id = 5;
    env->terminalConfig.setValue(terminal);
    addRow(QStringLiteral("pos"), QStringLiteral("pos"));
    addRow(QStringLiteral("zpl"), QStringLiteral("zpl"), {{"terminal_user_id", 5}});
    addRow(QStringLiteral("odd"), QStringLiteral("POS"));
    addRow(QStringLiteral("mine-not"), QStringLiteral("pos"), {{"terminal_user_id", 6}});
    addRow(QStringLiteral("gone"), QStringLiteral("pos"), {{"deleted_at", 9}});
    // Of the five rows two are taken: "pos" has no owner and "zpl" belongs to user 5. "odd" has
    // its type in capitals, "mine-not" belongs to user 6 and "gone" is marked as deleted.
    startPrinters(2);
    EXPECT_NE(print->factory()->deviceByUuid(QStringLiteral("pos")), nullptr);
    EXPECT_NE(print->factory()->deviceByUuid(QStringLiteral("zpl")), nullptr);
    // The load deletes the removed row from the table, while another terminal's row is left out of
    // the list but stays stored.
    EXPECT_EQ(count(QStringLiteral("printer"), QStringLiteral("uuid = 'gone'")), 0);
    EXPECT_EQ(count(QStringLiteral("printer"), QStringLiteral("uuid = 'mine-not'")), 1);
}

TEST_F(PrinterRows, StoredFormsAndTheirOutboxRows)
{
    // Waiting for the empty load first means that a later change of the row count comes from the
    // test's own writes.
    startPrinters(0);
    QFuture<Printing::IPrinterDevice*> stored = print->factory()->upsert(
        {{"type", "pos"}, {"name", "Кухня 'Цех'"}, {"ip_address", "127.0.0.1"}, {"ip_port", 9100}});
    ASSERT_TRUE(waitFor(stored));
    Printing::IPrinterDevice* printer = stored.result();
    ASSERT_TRUE(printer);
    // The upsert was given no uuid, so the one the new device carries is the key for the reads
    // below.
    const QString uuid = printer->uuid;
    EXPECT_EQ(print->factory()->rowCount(), 1);
    // An ESC/POS printer serves every terminal: no owner.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT terminal_user_id FROM printer WHERE uuid = ?"), {uuid}).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM printer WHERE uuid = ?"), {uuid}).toString(), QStringLiteral("Кухня 'Цех'"));
    // Taken before the removal, because outboxBody() returns the newest row and would give the
    // removal's body afterwards.
    QJsonObject body = outboxBody(uuid);
    // isNull() is false for a missing key, so the body has to carry an explicit null here.
    EXPECT_TRUE(body.value(QStringLiteral("terminal_user_id")).isNull());
    EXPECT_TRUE(body.value(QStringLiteral("deleted_at")).isNull());
    // "data" travels as a text that holds JSON, not as a nested object, and so is parsed a second
    // time.
    EXPECT_EQ(QJsonDocument::fromJson(body.value(QStringLiteral("data")).toString().toUtf8()).object().value("ip_port").toInt(), 9100);

    JsCallback removed;
    print->remove(uuid, removed.function);
    ASSERT_TRUE(waitUntil([&] { return removed.callCount() == 1; }));
    EXPECT_EQ(removed.last(), QStringList{"false"});
    EXPECT_EQ(print->factory()->rowCount(), 0);
    // The removal drops the printer from the list but keeps its row, marked with a time; a later
    // load is what purges it.
    EXPECT_GT(scalar(QStringLiteral("SELECT deleted_at FROM printer WHERE uuid = ?"), {uuid}).toLongLong(), 0);
    EXPECT_GT(outboxBody(uuid).value(QStringLiteral("deleted_at")).toInteger(), 0);

    // The device has left the list, so a second removal is answered with an error text, where the
    // first one gave "false".
    JsCallback again;
    print->remove(uuid, again.function);
    ASSERT_TRUE(waitUntil([&] { return again.callCount() == 1; }));
    EXPECT_EQ(again.last(), QStringList({"Устройство не найдено", ""}));

    // The body of the first write goes through the record and back without losing or changing a
    // key.
    Printing::SyncPrinterDevice record;
    ASSERT_TRUE(record.fromJson(body));
    EXPECT_EQ(record.toJson(), body);
}

TEST_F(PrinterRows, AFailedOutboxWriteStoresNothingAndIsReported)
{
    startPrinters(0);
    // Every insert into "sync" now aborts. The printer's row and its outbox row therefore have to
    // share one transaction for the table to end up empty.
    store.exec(QStringLiteral("CREATE TRIGGER no_outbox BEFORE INSERT ON sync BEGIN SELECT RAISE(ABORT, 'outbox full'); END"));
    print->add();
    // Without a name the save would be refused before it reached the store, and the trigger would
    // not be tried.
    print->settings()->setValueByKey(QStringLiteral("name"), QStringLiteral("Кухня"));
    JsCallback saved;
    print->save(false, saved.function);
    ASSERT_TRUE(waitUntil([&] { return saved.callCount() == 1; }));
    EXPECT_TRUE(saved.last().value(1).contains(QLatin1String("outbox full"))) << saved.last().join('|').toStdString();
    EXPECT_EQ(print->factory()->rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("printer")), 0);
}

TEST_F(PrinterRows, TheFormsDepartmentSwitchesAndItsRefusals)
{
    startPrinters(0);
    print->add();
    KktPrintingShared::VLRecursiveSettingsModel* form = print->settings();
    form->setValueByKey(QStringLiteral("for_department"), true);
    form->setValueByKey(QStringLiteral("for_department_id_2"), true);
    form->refresh();
    // The switch for department 2 is folded into the list as [2], and the form's own key for a
    // department is not part of the settings.
    const QJsonObject settings = print->settings()->toJson();
    EXPECT_EQ(settings.value(QStringLiteral("dapartment_ids")).toArray(), QJsonArray{2});
    EXPECT_FALSE(settings.contains(QStringLiteral("for_department_id_1")));

    // An empty name: nothing stored, and the screen is told.
    form->setValueByKey(QStringLiteral("name"), QString());
    JsCallback refused;
    print->save(false, refused.function);
    // No waiting here: a refused name is reported before save() returns, unlike the store's
    // failure, which comes later.
    ASSERT_EQ(refused.callCount(), 1);
    EXPECT_EQ(refused.last().value(0), QStringLiteral("Не удалось сохранить принтер"));
    EXPECT_TRUE(refused.last().value(1).contains(QStringLiteral("Имя не может быть пустым")));

    // A stored list with a department id written as text ticks nothing.
    addRow(QStringLiteral("stored"), QStringLiteral("pos"),
           {{"data", "{\"for_department\": true, \"dapartment_ids\": [1, \"2\"]}"}});
    // Running the service again reads the table anew, which is how the row just added gets into
    // the list.
    print->run();
    ASSERT_TRUE(waitUntil([&] { return print->factory()->rowCount() == 1; }));
    JsCallback edited;
    print->edit(QStringLiteral("stored"), edited.function);
    EXPECT_EQ(edited.last(), QStringList());
    // Of [1, "2"] the number 1 stays and the text "2" is dropped, not converted.
    EXPECT_EQ(print->settings()->toJson().value(QStringLiteral("dapartment_ids")).toArray(), QJsonArray{1});

    addRow(QStringLiteral("label"), QStringLiteral("zpl"));
    print->run();
    ASSERT_TRUE(waitUntil([&] { return print->factory()->rowCount() == 2; }));
    JsCallback action;
    print->runAction(QStringLiteral("label"), QStringLiteral("cashdrawer"), action.function);
    // A label printer has no cash drawer, and the caller is told so; an unknown uuid below gets a
    // single text instead of this pair.
    EXPECT_EQ(action.last(), QStringList({"true", "Действие не поддерживается"}));
    JsCallback other;
    print->runAction(QStringLiteral("label"), QStringLiteral("cut"), other.function);
    // "cut" on the same printer stays silent: no callback has come by the time runAction()
    // returns.
    EXPECT_EQ(other.callCount(), 0);
    JsCallback none;
    print->runAction(QStringLiteral("nobody"), QStringLiteral("cashdrawer"), none.function);
    EXPECT_EQ(none.last(), QStringList{"Устройство не найдено"});
}

} // namespace
