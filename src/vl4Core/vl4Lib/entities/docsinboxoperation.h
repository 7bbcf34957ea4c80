#pragma once

#include <QString>

// The operation of an entry of table "docs_in_box" (column operation).
class DocsInBoxOperation
{
public:
    inline static const QString ADD_ITEM = QStringLiteral("add_item");
    inline static const QString CHANGE_ITEM = QStringLiteral("change_item");
    inline static const QString DELETE_ITEM = QStringLiteral("delete_item");
    inline static const QString CLOSE_ORDER = QStringLiteral("close_order");
    inline static const QString DELETE_ORDER = QStringLiteral("delete_order");
    inline static const QString RETURN_ORDER = QStringLiteral("return_order");
};
