#include "services/printing/predcheckdocument.h"

#include "appcore/appenv.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "exceptions/textexception.h"
#include "services/printing/documenttext.h"
#include "services/printing/quantitytext.h"
#include "services/printing/tipsqrblock.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <cmath>

namespace Printing {

namespace {

qint64 halfUp(double value)
{
    return std::llround(value);
}

QString sign(const PrintReceiptItem::RecipeChange& change)
{
    if (change.type == QLatin1String("change"))
        return QStringLiteral("*");
    return change.is_removed ? QStringLiteral("-") : QStringLiteral("+");
}

} // namespace

PredCheckDocument::PredCheckDocument(const QString& orderUuid, AppEnv* env)
    : AbstractPrintableDocument(2, documentCurrency(env)), m_env(env), m_orderUuid(orderUuid)
{
}

QFuture<void> PredCheckDocument::init()
{
    return QtConcurrent::run([this] { build(); });
}

void PredCheckDocument::build()
{
    m_order.load(m_orderUuid);
    // Copies of the sections, taken once: the GUI thread may replace them meanwhile.
    const PointConfig point = m_env->pointConfig.value();
    const CommonConfig common = m_env->commonConfig.value();
    const PrintConfig print = m_env->printConfig.value();
    const TipsConfig tips = m_env->tipsConfig.value();
    const QString dateFormat = QStringLiteral("dd.MM.yyyy hh:mm");

    const QByteArray logo = imageDataUrl(!point.receiptImageBase64.isEmpty() ? point.receiptImageBase64
                                                                             : common.receipt_image_base64);
    if (!logo.isEmpty())
        append(new DocPicture(logo, 300, 300, Qt::AlignCenter));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    append(new DocText(QStringLiteral("Предварительный счёт"), Qt::AlignCenter, true, true));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    append(new DocLine);

    auto* header = new DocTable(1);
    header->rows.append(DocTableRow{QStringLiteral("Номер заказа"), plainText(m_order.number), {}, false, false});
    header->rows.append(DocTableRow{plainText(m_order.roleDescription()), plainText(m_order.waiterName()), {}, false, false});
    header->rows.append(DocTableRow{QStringLiteral("Заказ открыт"), reformatDateTime(m_order.created_at, dateFormat), {}, false, false});
    header->rows.append(DocTableRow{QStringLiteral("Чек напечатан"), formatDateTime(QStringLiteral("now"), dateFormat), {}, false, false});
    if (!m_order.tableName().isEmpty())
        header->rows.append(DocTableRow{plainText(m_order.hallName()), plainText(m_order.tableName()), {}, false, false});
    append(header);
    append(new DocLine);

    auto* dishes = new DocTable(0);
    qint64 fullSum = 0;
    qint64 toPay = 0;
    qint64 discount = 0;
    for (const PrintReceiptItem& item : m_order.items()) {
        if (item.deleted_at != 0)
            continue;
        qint64 changeTotal = 0;
        for (const PrintReceiptItem::RecipeChange& change : item.recipeChanges())
            changeTotal += change.total;
        const QString unit = item.isBulk() ? plainText(item.measurement()) : QString();
        const QString recipe = item.recipeName().isEmpty() ? QString() : QStringLiteral(", %1").arg(plainText(item.recipeName()));
        // The changes' share of one portion; a dish of quantity 0 has none.
        const qint64 unitPrice = item.quantity != 0 ? item.price - halfUp(double(changeTotal) / item.quantity)
                                                    : qint64(item.price);
        const qint64 lineSum = item.total - changeTotal;
        DocTableRow row;
        row.name = QStringLiteral("%1 %2").arg(plainText(item.menuName()), recipe);
        row.value = QStringLiteral("%1 %2 x %3 = %4")
                        .arg(quantityText(item.quantity), unit, formatMoney(unitPrice), formatMoney(lineSum));
        for (const PrintReceiptItem::RecipeChange& change : item.recipeChanges()) {
            DocTableRow child;
            child.name = QStringLiteral("%1 %2").arg(sign(change), plainText(change.n_name));
            child.value = QStringLiteral("%1 %2 x %3 = %4")
                              .arg(change.is_removed ? QString() : formatQuantity(true, change.quantity), unit,
                                   change.is_removed ? QString() : formatMoney(change.price), formatMoney(change.total));
            row.children.append(child);
            fullSum += halfUp(double(change.base_price) * change.quantity);
        }
        dishes->rows.append(row);
        fullSum += halfUp(double(qint64(item.menu_price) + item.recipe_price) * item.quantity);
        toPay += item.total;
        discount += qint64(item.discount_amount) + item.discount_receipt;
    }
    if (dishes->rows.isEmpty()) {
        delete dishes;
        throw TextException(QCoreApplication::translate("QObject", "Нет элементов для печати"), QString());
    }
    append(dishes);
    append(new DocLine);

    auto* totals = new DocTable(1);
    totals->rows.append(DocTableRow{QStringLiteral("Итого без скидки:"), formatMoney(fullSum), {}, false, false});
    if (discount != 0)
        totals->rows.append(DocTableRow{QStringLiteral("Скидка:"), formatMoney(discount), {}, false, false});
    totals->rows.append(DocTableRow{QStringLiteral("К оплате:"), formatMoney(toPay), {}, false, false});
    append(totals);

    if (print.is_print_point_address || print.is_print_wifi)
        append(new DocLine);
    if (print.is_print_point_address)
        append(new DocText(plainText(point.address), Qt::AlignCenter));
    if (print.is_print_wifi)
        append(new DocText(QStringLiteral("Сеть wifi: %1 пароль: %2").arg(plainText(print.wifi_name), plainText(print.wifi_password)),
                           Qt::AlignCenter));
    if (!m_order.comment.isEmpty()) {
        append(new DocLine);
        append(new DocText(QStringLiteral("Комментарий: %1").arg(plainText(m_order.comment))));
    }
    if (tips.is_active) {
        const TipsQrBlock block(tips.type, tips.general_code, m_order.tipCode(), toPay, m_order.tableName());
        for (DocElement* element : block.lines())
            append(element);
    }
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
}

} // namespace Printing
