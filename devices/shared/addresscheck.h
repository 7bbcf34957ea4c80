#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace KktPrintingShared {

class AMenu;

// The checks of what a manager types into a device form as a network
// address or a number. Each answers the reason a value is refused, in the
// language in use, or an empty text for a value that is fine. A reason never
// names the field: the form shows it under the field's title, and a refusal
// puts the title before it (vl::formProblems, settingsProblem).
class AddressCheck
{
public:
    // A port: decimal digits only (spaces around are ignored), 1 to 65535.
    static QString portProblem(const QVariant& value);
    // A host: an IPv4 address in four dotted parts, an IPv6 address, or a
    // host name (letters, digits and hyphens in dot-separated labels).
    static QString hostProblem(const QVariant& value);
    // A web address: http:// or https://, then a host, an optional port and path.
    static QString webAddressProblem(const QVariant& value);
    // A number: decimal digits only (spaces around are ignored), 0 to MaxNumber.
    static constexpr int MaxNumber = 999999999;
    static QString numberProblem(const QVariant& value);
    // The number a stored setting holds (digits as text, or a whole JSON
    // number), or -1 when it holds none.
    static int storedNumber(const QJsonValue& value);
    // The reason a device's stored settings cannot give the address to dial:
    // the host or the port setting missing or unreadable, naming the setting
    // (a driver never falls back to an address of its own in its place);
    // empty when both read.
    static QString settingsProblem(const QJsonObject& settings, const QString& hostKey, const QString& portKey);
    // The address the form's device is reached at, as typed: its web
    // address, or "host:port" (a port alone, a host alone); empty when the
    // chosen path has none (a serial line, Bluetooth).
    static QString addressOf(AMenu& form);
    // Checks every item on the chosen path of the form whose key the table of
    // address fields names, and sets the reason as the error text of each
    // that fails (an item that has an error text already keeps it and
    // fails); true when all pass.
    static bool checkForm(AMenu& form);
};

} // namespace KktPrintingShared
