#include "devices/makers/kassatka/kassatkasettingstree.h"

#include <QObject>

namespace Kkt {

using KktPrintingShared::AMenu;
using KktPrintingShared::AMenuItem;
using KktPrintingShared::Basic;
using KktPrintingShared::Expert;

namespace {

// False when the item is missing; false with the error text when it is empty.
bool filled(AMenuItem* item, const char* emptyText)
{
    if (!item)
        return false;
    if (item->value().toString().isEmpty()) {
        item->setErrorText(QObject::tr(emptyText));
        return false;
    }
    return true;
}

} // namespace

KassatkaSettingsTree::KassatkaSettingsTree() : FamilySettingsTree(QString()) {}

void KassatkaSettingsTree::build()
{
    AMenu& menu = *root();
    // Plain HTTP stays possible (registers offer it), but the user is told.
    menu.addItem(QObject::tr("Адрес кассы"), QString(), QStringLiteral("address"), {}, Basic, true,
                 QObject::tr("Адрес с http:// — соединение с кассой не шифруется; для шифрования укажите "
                             "https:// и сертификат клиента"));
    AMenuItem& cloud = menu.addItem(QObject::tr("Облачная касса"), false, QStringLiteral("cloud_kkt"), {}, Basic, false);
    AMenu& on = cloud.addOption(QStringLiteral("true"), true);
    on.addItem(QObject::tr("Id пользователя"), QString(), QStringLiteral("user_id"), {}, Basic, true);
    on.addItem(QObject::tr("Имя устройства"), QString(), QStringLiteral("name_device"), {}, Basic, true);
    const QStringList filters{QStringLiteral("Text files (*.pem)"), QStringLiteral("All files (*)")};
    on.addItem(QObject::tr("Сертификат"), QString(), QStringLiteral("certificate"), filters, Expert, false)
        .setFilePicker(filters);
    on.addItem(QObject::tr("Приватный ключ"), QString(), QStringLiteral("private_key"), filters, Expert, false)
        .setFilePicker(filters);
}

bool KassatkaSettingsTree::validate() const
{
    bool result = filled(item(QStringLiteral("address")), "Не задан адрес");
    const AMenuItem* cloud = item(QStringLiteral("cloud_kkt"));
    if (!cloud)
        return false;
    if (!cloud->value().toBool())
        return result;
    AMenuItem* nameDevice = item(QStringLiteral("name_device"));
    if (!filled(nameDevice, "Не задано имя устройства"))
        result = false;
    AMenuItem* userId = item(QStringLiteral("user_id"));
    if (!userId)
        return false;
    return filled(userId, "Не задан id пользователя") && result;
}

} // namespace Kkt
