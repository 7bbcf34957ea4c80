#pragma once

#include "devices/shared/vlrecursivesettingsmodel.h"

// Edits an item as the settings screen does: through its row's "value" role
// when the item is a row, else straight into the tree followed by a refresh.
inline void editAsScreen(KktPrintingShared::VLRecursiveSettingsModel& model, KktPrintingShared::AMenuItem* item,
                         const QVariant& value)
{
    using Model = KktPrintingShared::VLRecursiveSettingsModel;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), Model::NameRole).toString() == item->name()) {
            model.setData(model.index(row), value, Model::ValueRole);
            return;
        }
    }
    item->setValue(value);
    model.refresh();
}
