/*
 * Maps a category row to a gadget that ReadRecord fills property by property, turning columns into
 * the C++ type declared here. Categories form a tree through parent_id, which holds the int id of
 * another category and not its uuid.
 */
#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A menu category (table "menu_category"), read from the store.
class MenuCategories : public ReadRecord<MenuCategories>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString uuid MEMBER uuid FINAL)
    Q_PROPERTY(int parent_id MEMBER parent_id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString image MEMBER image FINAL)
    Q_PROPERTY(QString icon MEMBER icon FINAL)
    Q_PROPERTY(QString icon_color MEMBER icon_color FINAL)
    Q_PROPERTY(QString background_color MEMBER background_color FINAL)
    Q_PROPERTY(int sort_position MEMBER sort_position FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("menu_category");

    MenuCategories() = default;
    ~MenuCategories() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    QString uuid;
    int parent_id = 0; // 0 = top level; stored as text
    QString name;
    QString image;
    QString icon;
    QString icon_color;
    QString background_color;
    // Being text in the table, it sorts as text in a plain SQL ORDER BY, where "10" comes before
    // "9". After reading it is an int, and 9 comes before 10, so sort on this field or cast in the
    // query.
    int sort_position = 0; // stored as text
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(MenuCategories)
