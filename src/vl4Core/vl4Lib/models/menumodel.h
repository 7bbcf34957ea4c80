#pragma once

#include "entities/menu.h"
#include "models/recordlistmodel.h"

// The active menu items that are not deleted, by sort position (table "menu"),
// with an index from id to row. Its roles have numbers only; the role names
// are Qt's defaults.
class MenuModel : public RecordListModel<Menu>
{
    Q_OBJECT

public:
    explicit MenuModel(QObject* parent = nullptr);

    // A copy of the loaded item with that id, or an empty item; any thread.
    Menu getById(int id) const;

public slots:
    // Writes the item with one INSERT (an upsert by id) through AsyncSQLQuery,
    // so that off the main thread it is part of the caller's open transaction,
    // and, once written, merges it into the rows: a loaded item with the same
    // id is overwritten in place, or removed when the new one is deleted; an
    // unknown item is appended. A failed write is logged with op=save, leaves
    // the rows as they were and stays in the returned future.
    VoidFuture insert(const Menu& menu);
};
