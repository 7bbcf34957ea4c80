#include "devices/makers/mitsu/mitsucommands.h"

#include "devices/makers/mitsu/mitsucommandwriter.h"

#include <QRegularExpression>

namespace Mitsu {

QByteArray cashierCommand(const QString& name, const QString& vatin)
{
    return CommandWriter(QStringLiteral("SET"))
        .attribute(QStringLiteral("CASHIER"), name)
        .attribute(QStringLiteral("INN"), vatin)
        .command();
}

QByteArray shiftCommand(const QString& action)
{
    return CommandWriter(QStringLiteral("Do")).attribute(QStringLiteral("SHIFT"), action).command();
}

QByteArray cashCommand(int amount, bool income)
{
    return CommandWriter(QStringLiteral("Add"))
        .attribute(QStringLiteral("CASH"), QStringLiteral("%1%2").arg(income ? QStringLiteral("+") : QStringLiteral("-"))
                                               .arg(amount))
        .command();
}

QByteArray payCommand(qint64 cash, qint64 other, qint64 advance, qint64 credit)
{
    CommandWriter writer(QStringLiteral("DO"));
    writer.attribute(QStringLiteral("CHECK"), QStringLiteral("PAY"))
        .attribute(QStringLiteral("PA"), QString::number(cash))
        .attribute(QStringLiteral("PB"), QString::number(other));
    if (advance != 0)
        writer.attribute(QStringLiteral("PC"), QString::number(advance));
    if (credit != 0)
        writer.attribute(QStringLiteral("PD"), QString::number(credit));
    return writer.command();
}

QByteArray markTryCommand(const QByteArray& code)
{
    return CommandWriter(QStringLiteral("DO"))
        .attribute(QStringLiteral("MARK"), QStringLiteral("TRY"))
        .text(QStringLiteral("KM"), markCodeText(code))
        .command();
}

QByteArray markGetCommand(const QByteArray& code)
{
    return CommandWriter(QStringLiteral("DO"))
        .attribute(QStringLiteral("MARK"), QStringLiteral("GET"))
        .attribute(QStringLiteral("ITEM"), QStringLiteral("1"))
        .text(QStringLiteral("KM"), markCodeText(code))
        .command();
}

QByteArray markRequestCommand(int status)
{
    return CommandWriter(QStringLiteral("DO"))
        .attribute(QStringLiteral("MARK"), QStringLiteral("REQ"))
        .attribute(QStringLiteral("ITEM"), QStringLiteral("1"))
        .attribute(QStringLiteral("ST"), QString::number(status))
        .command();
}

QByteArray markSetCommand(const QByteArray& code, int status)
{
    return CommandWriter(QStringLiteral("DO"))
        .attribute(QStringLiteral("MARK"), QStringLiteral("SET"))
        .attribute(QStringLiteral("ST"), QString::number(status))
        .text(QStringLiteral("KM"), markCodeText(code))
        .command();
}

QString markCodeText(const QByteArray& code)
{
    return QString::fromLatin1(QByteArray::fromBase64(code).toHex());
}

QString quantityText(double quantity)
{
    return QString::number(quantity, 'g', 6);
}

QString attributeValue(const QString& name, const QString& text)
{
    const QRegularExpression pattern(name + QStringLiteral(R"(=['"]([^'"]*)['"])"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString elementText(const QString& tag, const QString& text)
{
    const QRegularExpression pattern(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QString();
    return match.captured(1).replace(QLatin1String("&quot;"), QLatin1String("\""));
}

int number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace Mitsu
