#pragma once

#include "entities/discount.h"
#include "models/recordlistmodel.h"

// Every discount, deleted ones included, by ascending id (table "discount"); the discount views
// filter it themselves.
class DiscountModel : public RecordListModel<Discount>
{
    Q_OBJECT

public:
    explicit DiscountModel(QObject* parent = nullptr);

    // A copy of the first loaded discount with that id that is active and not deleted, or an
    // empty one (isValid() false): business rules never apply a deleted or inactive discount.
    // Any thread.
    Discount getById(int id) const;
};
