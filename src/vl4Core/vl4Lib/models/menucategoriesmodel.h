#pragma once

#include "entities/menucategories.h"
#include "models/recordlistmodel.h"

// The menu categories that are not deleted and have menu rows or an undeleted child category,
// by sort position (table "menu_category").
class MenuCategoriesModel : public RecordListModel<MenuCategories>
{
    Q_OBJECT

public:
    explicit MenuCategoriesModel(QObject* parent = nullptr);
};
