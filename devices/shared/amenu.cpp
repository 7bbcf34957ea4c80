#include "devices/shared/amenu.h"

#include <QSet>

namespace KktPrintingShared {

namespace {

template <typename Menu, typename Item, typename Visit>
void walkWholeTree(Menu& menu, const Visit& visit)
{
    for (Item& item : menu.items()) {
        visit(item);
        QSet<QString> walked;
        for (const QString& title : item.options()) {
            if (walked.contains(title))
                continue;
            walked.insert(title);
            if (Menu* sub = item.optionMenu(title))
                walkWholeTree<Menu, Item>(*sub, visit);
        }
    }
}

template <typename Menu, typename Item>
void walkChosenPath(Menu& menu, QList<Item*>& out)
{
    for (Item& item : menu.items()) {
        out.append(&item);
        if (!item.hasOptions())
            continue;
        bool chosen = false;
        for (const QString& title : item.options()) {
            if (item.titleMatchesValue(title)) {
                chosen = true;
                break;
            }
        }
        if (!chosen)
            continue;
        if (Menu* sub = item.optionMenu(item.value().toString()))
            walkChosenPath<Menu, Item>(*sub, out);
    }
}

} // namespace

AMenu::AMenu() = default;
AMenu::AMenu(const AMenu& other) = default;
AMenu::AMenu(AMenu&& other) noexcept = default;
AMenu& AMenu::operator=(const AMenu& other) = default;
AMenu& AMenu::operator=(AMenu&& other) noexcept = default;
AMenu::~AMenu() = default;

AMenuItem& AMenu::addItem(const QString& name, const QVariant& value, const QString& key,
                          const QVariant& additionalData, int usefulLevel, bool isRequired, const QString& comment,
                          int widgetType)
{
    AMenuItem item(name, value, key, additionalData, usefulLevel, isRequired, comment, widgetType);
    item.setLevel(m_level);
    m_items.push_back(std::move(item));
    return m_items.back();
}

void AMenu::addTitle(const QString& text, int usefulLevel)
{
    AMenuItem& item = addItem(text, QVariant(), text, QVariant(), usefulLevel, false, QString(), AMenuItem::NoWidget);
    item.setTitle(true);
}

AMenuItem* AMenu::findByKey(const QString& key)
{
    const QList<AMenuItem*> found = findAllByKey(key);
    return found.isEmpty() ? nullptr : found.first();
}

const AMenuItem* AMenu::findByKey(const QString& key) const
{
    const AMenuItem* found = nullptr;
    walkWholeTree<const AMenu, const AMenuItem>(*this, [&](const AMenuItem& item) {
        if (!found && item.key() == key)
            found = &item;
    });
    return found;
}

QList<AMenuItem*> AMenu::findAllByKey(const QString& key)
{
    QList<AMenuItem*> found;
    walkWholeTree<AMenu, AMenuItem>(*this, [&](AMenuItem& item) {
        if (item.key() == key)
            found.append(&item);
    });
    return found;
}

QList<AMenuItem*> AMenu::allItems()
{
    QList<AMenuItem*> all;
    walkWholeTree<AMenu, AMenuItem>(*this, [&](AMenuItem& item) { all.append(&item); });
    return all;
}

QList<AMenuItem*> AMenu::visibleItems()
{
    QList<AMenuItem*> out;
    walkChosenPath<AMenu, AMenuItem>(*this, out);
    return out;
}

QList<const AMenuItem*> AMenu::visibleItems() const
{
    QList<const AMenuItem*> out;
    walkChosenPath<const AMenu, const AMenuItem>(*this, out);
    return out;
}

QVariantHash AMenu::values() const
{
    QVariantHash out;
    for (const AMenuItem* item : visibleItems()) {
        if (!item->isTitle())
            out.insert(item->key(), item->additionalData());
    }
    return out;
}

bool AMenu::operator==(const AMenu& other) const
{
    if (m_items.size() != other.m_items.size())
        return false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].name() != other.m_items[i].name())
            return false;
    }
    return true;
}

QDataStream& operator<<(QDataStream& out, const AMenu& menu)
{
    out << quint32(menu.m_items.size());
    for (const AMenuItem& item : menu.m_items)
        out << item;
    out << qint32(menu.m_level) << menu.m_value;
    return out;
}

QDataStream& operator>>(QDataStream& in, AMenu& menu)
{
    AMenu read;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        AMenuItem item;
        in >> item;
        read.m_items.push_back(std::move(item));
    }
    qint32 level = 0;
    in >> level >> read.m_value;
    read.m_level = level;
    if (in.status() == QDataStream::Ok)
        menu = std::move(read);
    return in;
}

} // namespace KktPrintingShared
