/*
 * Turns the tip data of one order into printable elements. The service type is looked up in the
 * tipServices table, and the row found there decides the link, the title and whether a code to
 * type in is shown. lines() puts the block together from the other methods; nothing is cached, so
 * a changed public field shows in the next call.
 */
#include "services/printing/tipsqrblock.h"

#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctext.h"
#include "services/printing/documenttext.h"
#include "tables/tip-services.h"
#include "devices/shared/formathundredths.h"

#include <QUrl>

namespace Printing {

namespace {

QString encoded(const QString& text)
{
    // Percent-encoding yields plain ASCII, so reading it as Latin-1 loses nothing: "A 1" becomes
    // "A%201", and a "/" or "&" inside a value cannot split the link.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

TipsQrBlock::TipsQrBlock(const QString& serviceType, const QString& general, const QString& orderTipCode, qint64 amount,
                         const QString& table)
    : type(serviceType), generalCode(general), tipCode(orderTipCode), sum(amount), tableName(table)
{
}

const TipService* TipsQrBlock::service() const
{
    // The match is exact, case included; the result points into the shared table, so it must not
    // be deleted.
    for (const TipService& candidate : tipServices) {
        if (type == QString::fromUtf8(candidate.type))
            return &candidate;
    }
    return nullptr;
}

QString TipsQrBlock::code() const
{
    return tipCode.isEmpty() ? generalCode : tipCode;
}

QString TipsQrBlock::url() const
{
    const TipService* found = service();
    if (!found)
        return {};
    // The encoded code may hold text such as "%20", which a further arg call would take for a
    // placeholder, so the parts go in by one call.
    QString link = QStringLiteral("https://%1%2/%3")
                       .arg(QString::fromUtf8(found->host), QString::fromUtf8(found->path), encoded(code()));
    if (!found->hasQuery)
        return link;
    QStringList items;
    const QString fixed = QString::fromUtf8(found->fixedQuery);
    if (!fixed.isEmpty())
        items << fixed;
    const QString sumKey = QString::fromUtf8(found->sumKey);
    // A sum of 0 is left out, as is a sum the service has no key for; the table name below follows
    // the same rule.
    if (sum != 0 && !sumKey.isEmpty())
        items << sumKey + QLatin1Char('=') + encoded(formatHundredths(sum));
    const QString tableKey = QString::fromUtf8(found->tableKey);
    if (!tableName.isEmpty() && !tableKey.isEmpty())
        items << tableKey + QLatin1Char('=') + encoded(tableName);
    return link + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

QString TipsQrBlock::title() const
{
    const TipService* found = service();
    return found ? QString::fromUtf8(found->title) : QString();
}

bool TipsQrBlock::hasCodeHint() const
{
    const TipService* found = service();
    return found && found->codeHint;
}

QString TipsQrBlock::codeHint() const
{
    const TipService* found = service();
    if (!found)
        return {};
    return QStringLiteral("или зайдите на сайт %1\nи введите код сотрудника:").arg(QString::fromUtf8(found->host));
}

QList<DocElement*> TipsQrBlock::lines() const
{
    QList<DocElement*> out;
    out << new DocText(QStringLiteral("\n"), Qt::AlignCenter);
    out << new DocText(QStringLiteral("Чтобы оставить чаевые или отзыв\nнаведите камеру на QR-код"), Qt::AlignCenter);
    out << new DocText(QStringLiteral("\n"), Qt::AlignCenter);
    out << new DocQrCode(url().toUtf8(), 300, 300, Qt::AlignCenter);
    out << new DocText(QStringLiteral("\n"), Qt::AlignCenter);
    out << new DocText(title(), Qt::AlignCenter, true, true);
    if (hasCodeHint()) {
        out << new DocText(codeHint(), Qt::AlignCenter);
        out << new DocText(plainText(code()), Qt::AlignCenter);
    }
    return out;
}

} // namespace Printing
