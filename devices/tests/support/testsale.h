#pragma once

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/selltaskitem.h"

// A position of `quantity` units at `price` hundredths, counted in pieces.
inline Kkt::SellTaskItem* position(const QString& name, int price, double quantity, const QString& vat,
                                   int paymentObject = 1)
{
    auto* item = new Kkt::SellTaskItem;
    item->name = name;
    item->price = price;
    item->quantity = quantity;
    item->amount = int(price * quantity + 0.5);
    item->vat = vat;
    item->measurementCode = 796;
    item->paymentObject = paymentObject;
    return item;
}

// A receipt the test fills in: a sale by operator Иванов under the general
// taxation system unless the test says otherwise.
class Sale : public Kkt::BaseSellTask
{
public:
    Sale()
    {
        operatorName = QStringLiteral("Иванов");
        taxation = QStringLiteral("osn");
    }
    Sale& add(const QString& name, int price, double quantity, const QString& vat)
    {
        items << position(name, price, quantity, vat);
        return *this;
    }
    Sale& pay(int kind, int sum)
    {
        payments << Kkt::SellPayment{kind, sum};
        return *this;
    }
};
