// What "Повторить" sends again of a sale is what the family's driver recorded
// in the task journal for it, and it passes the checks of a body sent
// unchanged whenever the register took it as a sale: a discounted line, a
// weighed one, two payments. A Mitsu register's commands, recorded as one
// text, go again as the commands they were. What no register takes is still
// refused.

#include <gtest/gtest.h>

#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/mitsu/mitsukktdevicemembers.h"
#include "devices/makers/orbek/taskjsonbuilder.h"
#include "devices/makers/rrelectro/rrelectrokktdevicemembers.h"
#include "services/kkt/taskbodycheck.h"
#include "testselltask.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using Kkt::TaskBodyCheck;

// 2 x 350.00; 3 x 123.45 less 0.05 (370.30) at the menu price, and again
// with the discount spread over the units (3 x 123.43, 370.30); 0.333 kg at
// 999.99 (333.00); 1,773.60 in all, 1,000.00 in cash and the rest by card.
QSharedPointer<TestSellTask> discountedSale()
{
    return sale({{"Борщ", 35000, 2, 70000, "vat20"},
                 {"Сыр \"бри\" <с> & мёд", 12345, 3, 37030, "vat10"},
                 {"Сыр \"бри\" <с> & мёд", 12343, 3, 37030, "vat10"},
                 {"Сёмга", 99999, 0.333, 33300, "vat10", 166}},
                {{0, 100000}, {1, 77360}});
}

// The journal's form of a Mitsu sale: the driver's commands as one text.
QJsonObject mitsuRecorded(const Kkt::BaseSellTask& task)
{
    return {{"xml", Mitsu::KktDevice::commandsText(Mitsu::KktDeviceMembers().receiptCommands(task))}};
}

TEST(RepeatBody, ASaleEachFamilyRecordedPassesAsItWasSold)
{
    const QSharedPointer<TestSellTask> task = discountedSale();
    const struct
    {
        const char* name;
        int family;
        QJsonObject recorded;
    } cases[] = {
        {"Orbek", 0, Orbek::TaskJsonBuilder().receipt(*task)},
        {"RR-Electro", 2, RRElectro::KktDeviceMembers(30).taskDocument(task).object},
        {"Mitsu", 3, mitsuRecorded(*task)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.recorded.isEmpty());
        const QJsonObject again = TaskBodyCheck::fromJournal(c.family, c.recorded);
        EXPECT_EQ(TaskBodyCheck::check(c.family, again), QString())
            << QJsonDocument(again).toJson(QJsonDocument::Compact).left(600).toStdString();
        if (c.family != 3) {
            EXPECT_EQ(again, c.recorded) << "a JSON task goes as it was recorded";
        }
    }
}

TEST(RepeatBody, AMitsuSaleGoesAgainAsTheCommandsItWas)
{
    const QSharedPointer<TestSellTask> task = discountedSale();
    const QList<QByteArray> commands = Mitsu::KktDeviceMembers().receiptCommands(*task);
    ASSERT_GT(commands.size(), 3);
    const QJsonObject again = TaskBodyCheck::fromJournal(3, mitsuRecorded(*task));
    QList<QByteArray> sent;
    for (const QJsonValue& command : again.value("batch").toArray())
        sent << command.toObject().value("xml").toString().toUtf8();
    EXPECT_EQ(sent, commands);
    // The register's document is made by the same command of the sequence.
    EXPECT_EQ(Mitsu::KktDeviceMembers::documentCommand(sent), Mitsu::KktDeviceMembers::documentCommand(commands));
    // A command written by hand (quotes not doubled) goes as it stands.
    const QJsonObject one{{"xml", "<GET DOC='0' />"}};
    EXPECT_EQ(TaskBodyCheck::fromJournal(3, one), one);
}

TEST(RepeatBody, WhatNoRegisterTakesIsStillRefused)
{
    QJsonObject sold = Orbek::TaskJsonBuilder().receipt(*discountedSale());
    const auto withItem = [&sold](int at, const char* key, double value) {
        QJsonArray items = sold.value("items").toArray();
        QJsonObject item = items.at(at).toObject();
        item.insert(QLatin1String(key), value);
        items.replace(at, item);
        QJsonObject changed = sold;
        changed.insert("items", items);
        return changed;
    };
    const auto with = [&sold](const char* key, const QJsonValue& value) {
        QJsonObject changed = sold;
        changed.insert(QLatin1String(key), value);
        return changed;
    };
    const QString text = QStringLiteral("<DO CHECK='OPEN'/><FORMAT C='1'/><DO CHECK='CLOSE'/>");
    const struct
    {
        const char* name;
        int family;
        QJsonObject body;
        const char* reason;
    } cases[] = {
        {"a position's sum a kopeck a unit above its price times its quantity", 0, withItem(1, "amount", 370.38),
         "Сумма позиции неверная"},
        {"a negative sum", 2, withItem(0, "amount", -1.0), "Сумма позиции неверная"},
        {"a total that is not the positions' sum", 0, with("total", 1773.61), "Сумма товаров и сумма чека разная"},
        {"card paying more than the total", 0,
         with("payments", QJsonArray{QJsonObject{{"type", "1"}, {"sum", 2000.0}}}),
         "Сумма для оплаты превышает чек, сдача невозможна"},
        {"a command no Mitsu register takes", 3, TaskBodyCheck::fromJournal(3, {{"xml", text}}),
         "Неизвестная команда ККТ \"FORMAT\""},
        {"a document type declared", 3,
         TaskBodyCheck::fromJournal(3, {{"xml", "<!DOCTYPE x [<!ENTITY a 'b'>]><GET DOC='0'/>"}}),
         "Команда ККТ не должна объявлять тип документа или сущности"},
        {"an empty sequence", 3, {{"batch", QJsonArray()}}, "В задании нет команды (\"xml\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskBodyCheck::check(c.family, c.body), QString::fromUtf8(c.reason));
    }
}

} // namespace
