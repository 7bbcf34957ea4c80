#include "devices/shared/amenuitem.h"

#include "devices/shared/amenu.h"

namespace KktPrintingShared {

AMenuItem::AMenuItem() = default;

AMenuItem::AMenuItem(const QString& name, const QVariant& value, const QString& key, const QVariant& additionalData,
                     int usefulLevel, bool isRequired, const QString& comment, int widgetType)
    : m_name(name),
      m_value(value),
      m_key(key.isEmpty() ? name : key),
      m_additionalData(additionalData.isValid() ? additionalData : value),
      m_widgetType(widgetType),
      m_usefulLevel(usefulLevel),
      m_isRequired(isRequired),
      m_comment(comment)
{
}

AMenuItem::AMenuItem(const AMenuItem& other) = default;
AMenuItem::AMenuItem(AMenuItem&& other) noexcept = default;
AMenuItem& AMenuItem::operator=(const AMenuItem& other) = default;
AMenuItem& AMenuItem::operator=(AMenuItem&& other) noexcept = default;
AMenuItem::~AMenuItem() = default;

void AMenuItem::setValue(const QVariant& v)
{
    m_value = v;
    const QString title = v.toString();
    const AMenu* menu = m_options.contains(title) ? optionMenu(title) : nullptr;
    m_additionalData = menu ? menu->value() : v;
}

AMenu& AMenuItem::addOption(const QString& title, const QVariant& value)
{
    m_options.append(title);
    AMenu menu;
    menu.setValue(value);
    menu.setLevel(m_level + 1);
    AMenu& stored = m_optionMenus[title];
    stored = std::move(menu);
    return stored;
}

void AMenuItem::clearOptions()
{
    m_options.clear();
    m_optionMenus.clear();
}

void AMenuItem::setFilePicker(const QStringList& filters)
{
    m_widgetType = FilePicker;
    m_additionalData = filters;
}

QVariant AMenuItem::titleForValue(const QVariant& v) const
{
    for (const QString& title : m_options) {
        const AMenu* menu = optionMenu(title);
        if (menu && menu->value() == v)
            return title;
    }
    return {};
}

void AMenuItem::setStoredValue(const QVariant& v)
{
    const QVariant title = v.typeId() == QMetaType::QString ? titleForValue(v) : QVariant();
    setValue(title.isValid() ? title : v);
}

bool AMenuItem::titleMatchesValue(const QString& title) const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return QVariant(title).toBool() == m_value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double number = title.toDouble(&ok);
        return ok && number == m_value.toDouble();
    }
    default:
        return title == m_value.toString();
    }
}

AMenu* AMenuItem::optionMenu(const QString& title)
{
    const auto found = m_optionMenus.find(title);
    return found == m_optionMenus.end() ? nullptr : &found->second;
}

const AMenu* AMenuItem::optionMenu(const QString& title) const
{
    const auto found = m_optionMenus.find(title);
    return found == m_optionMenus.end() ? nullptr : &found->second;
}

QString AMenuItem::widgetTypeName() const
{
    switch (m_widgetType) {
    case Switch:
        return QStringLiteral("switch");
    case FilePicker:
        return QStringLiteral("filePicker");
    default:
        return {};
    }
}

QDataStream& operator<<(QDataStream& out, const AMenuItem& item)
{
    out << item.m_name << item.m_value << item.m_key << item.m_additionalData;
    out << quint32(item.m_optionMenus.size());
    for (const auto& [title, menu] : item.m_optionMenus)
        out << title << menu;
    out << item.m_options << qint32(item.m_level) << qint32(item.m_usefulLevel) << item.m_isTitle
        << item.m_isRequired << item.m_comment;
    return out;
}

QDataStream& operator>>(QDataStream& in, AMenuItem& item)
{
    AMenuItem read;
    in >> read.m_name >> read.m_value >> read.m_key >> read.m_additionalData;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString title;
        AMenu menu;
        in >> title >> menu;
        read.m_optionMenus[title] = std::move(menu);
    }
    qint32 level = 0;
    qint32 usefulLevel = 0;
    in >> read.m_options >> level >> usefulLevel >> read.m_isTitle >> read.m_isRequired >> read.m_comment;
    read.m_level = level;
    read.m_usefulLevel = usefulLevel;
    if (in.status() == QDataStream::Ok)
        item = std::move(read);
    return in;
}

} // namespace KktPrintingShared
