/*
 * Builds receipts in memory from short literal lists, so a test can state a sale as plain data.
 * sale() hands its arguments to the TestSellTask constructor, which turns each Position into a
 * Kkt::SellTaskItem of its own and puts it in the task's items, in the order given. No sum is
 * worked out or checked on the way.
 */
#pragma once

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/selltaskitem.h"

#include <QList>
#include <QSharedPointer>

// One position of a test receipt; money in hundredths.
struct Position
{
    const char* name;
    int price;
    double quantity;
    // Copied as it stands, so it must be given along with price and quantity: 2 units at 150 need
    // 300 here.
    int amount;
    const char* vat;
    int unit = 796;           // measurement unit code (796 piece)
    const char* markcode = ""; // Base64 text
};

// A receipt of the cook "Повар Иванов", taxation "osn".
class TestSellTask : public Kkt::BaseSellTask
{
public:
    TestSellTask(const QList<Position>& positions, const QList<Kkt::SellPayment>& paid, const QString& type = TYPE_FULL)
        : BaseSellTask(QStringLiteral("Повар Иванов"), QString())
    {
        receiptType = type;
        taxation = QStringLiteral("osn");
        payments = paid;
        for (const Position& position : positions) {
            auto* item = new Kkt::SellTaskItem;
            // Names may be Cyrillic and are read as UTF-8; the VAT and marking code texts below
            // are read as Latin-1, which is enough for ASCII.
            item->name = QString::fromUtf8(position.name);
            item->price = position.price;
            item->quantity = position.quantity;
            item->amount = position.amount;
            item->vat = QString::fromLatin1(position.vat);
            item->measurementCode = position.unit;
            item->markcode = QString::fromLatin1(position.markcode);
            item->paymentObject = 1;
            items.append(item);
        }
    }
};

inline QSharedPointer<TestSellTask> sale(const QList<Position>& positions, const QList<Kkt::SellPayment>& paid,
                                         const QString& type = Kkt::BaseSellTask::TYPE_FULL)
{
    return QSharedPointer<TestSellTask>::create(positions, paid, type);
}
