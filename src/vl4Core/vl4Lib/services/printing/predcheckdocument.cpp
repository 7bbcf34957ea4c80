/*
 * Builds the guest's bill on a pool thread: init() starts build(), which loads the order, copies
 * the configuration sections and appends the lines from top to bottom. One loop over the dishes
 * both writes their rows and gathers the three totals, so the totals block can only follow it. The
 * amount to pay comes from the stored item totals, while the sum before discount is worked out
 * anew from menu, recipe and base prices. The small helpers keep that floating-point work within a
 * range where rounding and adding are well defined. Errors leave build() as exceptions and reach
 * the caller through the future.
 */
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

#include <algorithm>
#include <cmath>

namespace Printing {

namespace {

// Amounts worked out in floating point (a price times a quantity, the share
// of the recipe changes in one portion) are whole hundredths up to 2^53, some
// 90 trillion: no bill comes near it, and sums held within it never overflow.
constexpr qint64 AmountBound = qint64(1) << 53;

// The value rounded half up (away from zero) and held within the bound, so
// that an absurd quantity makes a huge amount, never a wrapped one.
qint64 halfUp(double value)
{
    // std::clamp passes NaN through, and std::llround has no defined result for it, so it counts
    // as 0.
    if (std::isnan(value))
        return 0;
    // Clamping has to come before rounding, because std::llround is only defined for values that
    // fit its result type. Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(std::clamp(value, -double(AmountBound), double(AmountBound)));
}

// A total with one more such amount, held within the bound.
qint64 plus(qint64 total, qint64 amount)
{
    // Both operands must already lie within the bound; their sum is then at most 2^54 in size and
    // cannot overflow before it is clamped.
    return std::clamp(total + amount, -AmountBound, AmountBound);
}

// The price of one portion without its recipe changes. A quantity of 0, or
// one so small that the changes' share of a portion is beyond any amount
// (1e-20), has no share: the dish's own price is shown.
qint64 unitPrice(const PrintReceiptItem& item, qint64 changeTotal)
{
    // With a price of 11500, a quantity of 2 and changes of 3000 in total, the share is 1500 and
    // the portion shows as 10000.
    const double share = item.quantity != 0 ? double(changeTotal) / item.quantity : 0.0;
    // Written as a negated "<=" so that a NaN share also falls back to the dish's own price; a
    // plain ">" would let it through to the rounding.
    if (!(std::fabs(share) <= double(AmountBound)))
        return item.price;
    return item.price - std::llround(share);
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
    // The task holds a bare pointer to this document, so the document must stay alive until the
    // future has finished.
    return QtConcurrent::run([this] { build(); });
}

void PredCheckDocument::build()
{
    // Loading comes first: when it throws, no line has been appended yet. It blocks, which is fine
    // on this pool thread.
    m_order.load(m_orderUuid);
    // Copies of the sections, taken once: the GUI thread may replace them meanwhile.
    const PointConfig point = m_env->pointConfig.value();
    const CommonConfig common = m_env->commonConfig.value();
    const PrintConfig print = m_env->printConfig.value();
    const TipsConfig tips = m_env->tipsConfig.value();
    const QString dateFormat = QStringLiteral("dd.MM.yyyy hh:mm");

    // The point's own image goes before the common one. The choice depends only on whether the
    // point's text is empty; the chosen text is then checked by imageDataUrl(), and an empty
    // result prints no logo.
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
        // Deleted dishes stay in the loaded order, so they have to be skipped here to keep them
        // out of both the rows and the totals.
        if (item.deleted_at != 0)
            continue;
        qint64 changeTotal = 0;
        for (const PrintReceiptItem::RecipeChange& change : item.recipeChanges())
            changeTotal += change.total;
        const QString unit = item.isBulk() ? plainText(item.measurement()) : QString();
        const QString recipe = item.recipeName().isEmpty() ? QString() : QStringLiteral(", %1").arg(plainText(item.recipeName()));
        // The stored total covers the dish with its changes. Since the changes get rows of their
        // own below, their part is taken off here: 23000 with changes of 3000 prints 20000,
        // matching 2 x 10000 from unitPrice().
        const qint64 lineSum = item.total - changeTotal;
        DocTableRow row;
        row.name = QStringLiteral("%1 %2").arg(plainText(item.menuName()), recipe);
        row.value = QStringLiteral("%1 %2 x %3 = %4")
                        .arg(quantityText(item.quantity), unit, formatMoney(unitPrice(item, changeTotal)),
                             formatMoney(lineSum));
        for (const PrintReceiptItem::RecipeChange& change : item.recipeChanges()) {
            DocTableRow child;
            child.name = QStringLiteral("%1 %2").arg(sign(change), plainText(change.n_name));
            // A removed change leaves quantity and price blank but still prints its total, as that
            // total was taken off the dish's line above.
            child.value = QStringLiteral("%1 %2 x %3 = %4")
                              .arg(change.is_removed ? QString() : formatQuantity(true, change.quantity), unit,
                                   change.is_removed ? QString() : formatMoney(change.price), formatMoney(change.total));
            row.children.append(child);
            fullSum = plus(fullSum, halfUp(double(change.base_price) * change.quantity));
        }
        dishes->rows.append(row);
        // Widening to 64 bits before the addition keeps two large prices from overflowing a
        // narrower type. Each product is rounded on its own before it is added: 999 x 1.5 = 1498.5
        // counts as 1499.
        fullSum = plus(fullSum, halfUp(double(qint64(item.menu_price) + item.recipe_price) * item.quantity));
        // Stored totals are added as they are, so the amount to pay is not derived from the
        // rounded sum before discount.
        toPay += item.total;
        discount += qint64(item.discount_amount) + item.discount_receipt;
    }
    if (dishes->rows.isEmpty()) {
        // The table has not been appended yet, so this function still has to free it before
        // throwing.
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

    // One rule separates the venue's details from the totals, whether one or both of them follow.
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
        // The tips block works from the amount to pay, after discounts, so it has to come after
        // the loop.
        const TipsQrBlock block(tips.type, tips.general_code, m_order.tipCode(), toPay, m_order.tableName());
        for (DocElement* element : block.lines())
            append(element);
    }
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
}

} // namespace Printing
