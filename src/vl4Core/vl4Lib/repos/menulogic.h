#pragma once

#include "entities/kktpaymentobject.h"
#include "entities/menu.h"
#include "entities/nomenclature.h"

#include <QFuture>

// Reads one menu position and what it names; made by LogicService::menu.
class MenuLogic
{
public:
    explicit MenuLogic(int id);

    // The menu row; an invalid Menu when none.
    QFuture<Menu> menu();
    // The nomenclature the menu row names; invalid when the row or the
    // nomenclature is missing.
    QFuture<Nomenclature> nomenclature();
    // The fiscal payment object the menu row names; invalid when the row or
    // the payment object is missing.
    QFuture<KktPaymentObject> kktPaymentObject();

private:
    int m_id;
};
