#pragma once

#include "devices/shared/amenuitem.h"

#include <QDataStream>
#include <QMetaType>
#include <QVariant>
#include <QVariantHash>

#include <vector>

namespace KktPrintingShared {

// One level of a device settings tree: its items in display order. The root
// of a tree has a null value; an option's sub-menu holds the option's value.
// A plain value: copies are deep, so pointers into one tree never see
// another copy's changes.
class AMenu
{
public:
    AMenu();
    AMenu(const AMenu& other);
    AMenu(AMenu&& other) noexcept;
    AMenu& operator=(const AMenu& other);
    AMenu& operator=(AMenu&& other) noexcept;
    ~AMenu();

    // Appends an item at this menu's level; the reference is valid until the
    // next item is added to this menu.
    AMenuItem& addItem(const QString& name, const QVariant& value, const QString& key = {},
                       const QVariant& additionalData = {}, int usefulLevel = 0, bool isRequired = false,
                       const QString& comment = {}, int widgetType = AMenuItem::NoWidget);
    // Appends a section heading (no editor, never stored).
    void addTitle(const QString& text, int usefulLevel);

    // The first item with the key in a depth-first walk of the whole tree,
    // the sub-menus of options that are not chosen included; null when none.
    AMenuItem* findByKey(const QString& key);
    const AMenuItem* findByKey(const QString& key) const;
    QList<AMenuItem*> findAllByKey(const QString& key);
    // Every item of the whole tree in the same walk.
    QList<AMenuItem*> allItems();
    // The items on the chosen path: every item, followed by the items of the
    // sub-menu of its chosen option.
    QList<AMenuItem*> visibleItems();
    QList<const AMenuItem*> visibleItems() const;
    // Key -> stored value of the visible items that are not titles; a later
    // item with the same key replaces an earlier one.
    QVariantHash values() const;

    std::vector<AMenuItem>& items() { return m_items; }
    const std::vector<AMenuItem>& items() const { return m_items; }
    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }

    // Two menus are equal when their items have the same names, pairwise.
    bool operator==(const AMenu& other) const;

    friend QDataStream& operator<<(QDataStream& out, const AMenu& menu);
    friend QDataStream& operator>>(QDataStream& in, AMenu& menu);

private:
    std::vector<AMenuItem> m_items;
    int m_level = 0;
    QVariant m_value;
};

} // namespace KktPrintingShared

Q_DECLARE_METATYPE(KktPrintingShared::AMenu)
