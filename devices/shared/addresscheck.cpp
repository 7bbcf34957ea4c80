/*
 * Checks hosts, ports, numbers and web addresses typed into forms or stored in settings. Each
 * ...Problem() method returns an empty string for a good value and otherwise a translated reason,
 * so callers test for emptiness. checkForm() and addressOf() find the address items of a form by
 * looking up their keys in addressFields, whose kind selects the check or the part of the address.
 * The same host and port rules thus serve forms and stored settings alike.
 */
#include "devices/shared/addresscheck.h"

#include "devices/shared/amenu.h"
#include "devices/shared/amenuitem.h"
#include "devices/shared/tablerow.h"
#include "devices/tables/address-fields.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

namespace KktPrintingShared {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("KktPrintingShared::AddressCheck", text);
}

bool isIpv4(const QString& text)
{
    // Empty parts are kept by split(), so "1..2.3" has four parts and is refused for the empty
    // one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        // The digits are tested first because toInt() alone would also take a sign, as in "+1".
        if (part.isEmpty() || part.size() > 3 || !std::all_of(part.cbegin(), part.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return false;
        if (part.toInt(&ok) > 255 || !ok)
            return false;
    }
    return true;
}

bool isHostName(const QString& text)
{
    // Labels of letters, digits and hyphens, none starting or ending with a
    // hyphen; the last is not all digits (that would be a broken IPv4 address).
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // These limits are the DNS ones: 253 characters for the whole name and 63 for a label, which
    // the pattern builds as 1 + 61 + 1.
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return !digits.match(labels.last()).hasMatch();
}

bool isDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

bool isHost(const QString& text)
{
    // A colon can only belong to an IPv6 address here, so a host with a port attached, such as
    // "printer:9100", is refused.
    if (text.contains(QLatin1Char(':'))) {
        QHostAddress address;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    return isIpv4(text) || isHostName(text);
}

} // namespace

QString AddressCheck::portProblem(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    // isDigits() refuses "+80", which toInt() would read, and ok is false for digits too long for
    // an int. Leading zeros pass: "0080" is port 80.
    if (!isDigits(text) || !ok || port < 1 || port > 65535)
        return tr("число от 1 до 65535");
    return {};
}

QString AddressCheck::numberProblem(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // No test for negative numbers is needed, as isDigits() already refuses the minus sign.
    if (!isDigits(text) || !ok || number > MaxNumber)
        return tr("целое число от 0 до %1").arg(MaxNumber);
    return {};
}

int AddressCheck::storedNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast to qint64, which is undefined for a double that does
        // not fit. The last comparison refuses fractions: 12.5 becomes 12 and no longer matches,
        // so the result is -1.
        return number >= 0 && number <= MaxNumber && number == double(qint64(number)) ? int(number) : -1;
    }
    // Since valid numbers start at 0, -1 can mean that the value is absent, of another type or
    // malformed.
    if (!value.isString() || !numberProblem(value.toString()).isEmpty())
        return -1;
    return value.toString().trimmed().toInt();
}

QString AddressCheck::hostProblem(const QVariant& value)
{
    if (!isHost(value.toString().trimmed()))
        return tr("Укажите IP адрес или имя хоста");
    return {};
}

QString AddressCheck::webAddressProblem(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    // Strict mode reports malformed text as invalid where the default mode would try to mend it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // QUrl gives an IPv6 host without its brackets.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !text.contains(QLatin1String("://")) || !isHost(url.host()) || !url.userInfo().isEmpty())
        return tr("http:// или https:// и хост, например http://192.168.1.20:8080");
    // An address without a port gives -1 and passes; an explicit 0 is refused here with a reason
    // of its own.
    if (url.port() == 0)
        return tr("порт в адресе: число от 1 до 65535");
    return {};
}

QString AddressCheck::settingsProblem(const QJsonObject& settings, const QString& hostKey, const QString& portKey)
{
    const auto problemOf = [&settings](const QString& key, const QString& reason) {
        return QCoreApplication::translate("KktPrintingShared::AddressCheck", "Настройка %1 не прочитана: %2")
            .arg(key, reason);
    };
    // A port stored as a number is as good as its digits.
    const QJsonValue port = settings.value(portKey);
    // A stored 9100.0 becomes 9100. For 9100.5 toInt() falls back to 0, the comparison fails, and
    // the empty QVariant is then refused by portProblem(), as is a value of any other type.
    const QVariant portValue = port.isDouble() && port.toDouble() == double(port.toInt()) ? QVariant(port.toInt())
                             : port.isString()                                           ? QVariant(port.toString())
                                                                                         : QVariant();
    const QJsonValue host = settings.value(hostKey);
    // A host that is not a string is checked as empty text and so refused. The host comes first,
    // so when both settings are wrong only its problem is returned.
    if (const QString problem = hostProblem(host.isString() ? host.toString() : QString()); !problem.isEmpty())
        return problemOf(hostKey, problem);
    if (const QString problem = portProblem(portValue); !problem.isEmpty())
        return problemOf(portKey, problem);
    return {};
}

QString AddressCheck::addressOf(AMenu& form)
{
    QString host;
    QString port;
    for (AMenuItem* item : form.visibleItems()) {
        const AddressField* field = findRow(addressFields, &AddressField::key, item->key());
        if (!field)
            continue;
        const QString kind = QString::fromUtf8(field->kind);
        const QString value = item->value().toString().trimmed();
        // A web address is complete in itself and wins at once, even over a host or port already
        // collected.
        if (kind == QLatin1String("web"))
            return value;
        if (kind == QLatin1String("host"))
            host = value;
        else if (kind == QLatin1String("port"))
            port = value;
    }
    // Brackets keep the colons of an IPv6 host apart from the port's: "fe80::1" and "9100" give
    // "[fe80::1]:9100".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // With one part missing the other is returned alone, without a stray colon; with both missing
    // the result is empty.
    if (host.isEmpty() || port.isEmpty())
        return host + port;
    return host + QLatin1Char(':') + port;
}

bool AddressCheck::checkForm(AMenu& form)
{
    bool result = true;
    for (AMenuItem* item : form.visibleItems()) {
        const AddressField* field = findRow(addressFields, &AddressField::key, item->key());
        // An item the form's own checks refused already keeps their reason.
        if (!field || !item->errorText().isEmpty()) {
            // Two cases meet here: an item that is no address field leaves the result as it was,
            // while an address field that already has an error text makes it false. Texts are
            // never cleared here, so one left from an earlier check still counts.
            result = result && !field;
            continue;
        }
        const QString kind = QString::fromUtf8(field->kind);
        // A kind other than port, host or number is checked as a web address.
        const QString problem = kind == QLatin1String("port") ? portProblem(item->value())
            : kind == QLatin1String("host")                   ? hostProblem(item->value())
            : kind == QLatin1String("number")                 ? numberProblem(item->value())
                                                              : webAddressProblem(item->value());
        // The loop goes on after a problem, so one pass marks each wrong address field.
        if (!problem.isEmpty()) {
            item->setErrorText(problem);
            result = false;
        }
    }
    return result;
}

} // namespace KktPrintingShared
