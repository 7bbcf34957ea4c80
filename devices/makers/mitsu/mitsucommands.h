#pragma once

#include <QByteArray>
#include <QString>

// The single commands of a Mitsu register that carry values, and the readers
// of its answers. Commands are UTF-8 texts; the transports encode them.
namespace Mitsu {

// <SET CASHIER INN/>: the operator of the following documents.
QByteArray cashierCommand(const QString& name, const QString& vatin);
// <Do SHIFT/>: "OPEN" or "CLOSE".
QByteArray shiftCommand(const QString& action);
// <Add CASH/>: "+" or "-" and the amount in hundredths.
QByteArray cashCommand(int amount, bool income);
// <DO CHECK="PAY"/>: cash (PA) and cashless (PB) sums in hundredths; an
// advance payment (PC) and a credit (PD) only when not zero.
QByteArray payCommand(qint64 cash, qint64 other, qint64 advance = 0, qint64 credit = 0);
QByteArray markTryCommand(const QByteArray& code);
QByteArray markGetCommand(const QByteArray& code);
QByteArray markRequestCommand(int status);
QByteArray markSetCommand(const QByteArray& code, int status);

// A marking code given as Base64 text, as lower-case hexadecimal digits of
// its bytes (characters outside the alphabet are skipped).
QString markCodeText(const QByteArray& code);
// A quantity in the general number format with at most 6 significant digits
// (1, 0.5, 1.23457e+06).
QString quantityText(double quantity);

// The value of the first attribute `name` quoted with ' or " in the text
// (the name is not anchored: it may end a longer name); null when none.
QString attributeValue(const QString& name, const QString& text);
// The text of the first element `tag` holding no markup, with "&quot;" read
// as a double quote; null when none.
QString elementText(const QString& tag, const QString& text);
// The number of an attribute or element text; 0 when it is not a decimal int.
int number(const QString& text);

} // namespace Mitsu
