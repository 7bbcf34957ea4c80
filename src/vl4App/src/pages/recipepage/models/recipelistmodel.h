#pragma once

#include "pages/abstractviewmodel.h"

// Base of the two recipe view models: new rows are announced as rows added or
// removed at the top of the list (a reset when there is exactly one row
// fewer), followed by a change of the data of every row.
template <class Row>
class RecipeListModel : public AbstractViewModel<Row>
{
protected:
    using AbstractViewModel<Row>::AbstractViewModel;
    using typename AbstractViewModel<Row>::Rows;

    void applyRows(Rows&& rows) override
    {
        const int before = int(this->m_rows.size());
        const int after = int(rows.size());
        if (after > before) {
            this->beginInsertRows(QModelIndex(), 0, after - before - 1);
            this->m_rows = std::move(rows);
            this->endInsertRows();
        } else if (after == before - 1) {
            this->beginResetModel();
            this->m_rows = std::move(rows);
            this->endResetModel();
        } else if (after < before) {
            this->beginRemoveRows(QModelIndex(), 0, before - after - 1);
            this->m_rows = std::move(rows);
            this->endRemoveRows();
        } else {
            this->m_rows = std::move(rows);
        }
        if (after > 0)
            emit this->dataChanged(this->index(0, 0), this->index(after - 1, 0), {});
    }
};
