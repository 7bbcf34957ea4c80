// The edges of what the printed documents print: quantities too large for
// the arithmetic (never a wrapped or negative figure) and a currency symbol
// with control bytes (printed as plain text, never as printer commands).

#include "documentsfixture.h"

#include "services/printing/acquiringslipdocument.h"
#include "services/printing/manufactorycheckdocument.h"
#include "services/printing/predcheckdocument.h"
#include "services/printing/printtestdocument.h"
#include "services/printing/warehousereportdocument.h"
#include "services/printing/xreportdocument.h"

#include <memory>

namespace {

class DocumentEdges : public DocumentsFixture
{
protected:
    // An item whose figures are all given (none worked out by the helper).
    QString addDish(const QString& receipt, int menu, double quantity, int price, int total, const QVariantMap& extra = {})
    {
        QVariantMap row{{"quantity", quantity}, {"price", price}, {"menu_price", price}, {"total", total}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return addItem(receipt, menu, 1, 0, row);
    }

    static void expectLines(const QStringList& lines, const QStringList& expected)
    {
        for (const QString& line : expected)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n" << lines.join('\n').toStdString();
    }
};

TEST_F(DocumentEdges, TheKitchenTicketPrintsAbsurdQuantitiesAsTheLargeNumbersTheyAre)
{
    const struct
    {
        QList<double> quantities; // plain portions of one dish, added up
        const char* expected;
    } cases[] = {
        {{9e15, 9e15}, "Борщ | 1.8e+16 шт"},
        {{1e16}, "Борщ | 1e+16 шт"},
        {{1e300}, "Борщ | 1e+300 шт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QString receipt;
        const QString order = addOrder(QStringLiteral("4"), &receipt);
        for (double quantity : c.quantities)
            addDish(receipt, 1, quantity, 1, 1);
        Printing::PrintOrder loaded;
        loaded.load(order);
        Printing::ManufactoryCheckDocument ticket(env.get(), loaded.filterByDepartment(1, false), 1,
                                                  QStringLiteral("Кухня"), false);
        EXPECT_EQ(built(ticket).filter(QStringLiteral("Борщ")), QStringList{QString::fromUtf8(c.expected)});
    }
}

TEST_F(DocumentEdges, ControlBytesOfTheCurrencySymbolNeverReachThePrinter)
{
    // ESC d 5 (feed five lines) and GS V 1 (cut) inside the symbol.
    CommonConfig common = env->commonConfig.value();
    common.currency_symbol = QStringLiteral("₽\x1b" "d\x05\x1dV\x01");
    env->commonConfig.setValue(common);
    ASSERT_EQ(env->currency.value(), common.currency_symbol);
    const QString printed = QStringLiteral("₽ d  V ");

    QString receipt;
    const QString order = addOrder(QStringLiteral("5"), &receipt);
    addDish(receipt, 1, 1, 35000, 35000);
    Printing::PredCheckDocument precheck(order, env.get());
    expectLines(built(precheck), {"К оплате: | 350.00" + printed});

    Printing::PrintOrder loaded;
    loaded.load(order);
    const std::unique_ptr<Printing::AbstractPrintableDocument> documents[] = {
        std::make_unique<Printing::PredCheckDocument>(order, env.get()),
        std::make_unique<Printing::XReportDocument>(shift, env.get()),
        std::make_unique<Printing::ManufactoryCheckDocument>(env.get(), loaded, 1, QStringLiteral("Кухня"), false),
        std::make_unique<Printing::WarehouseReportDocument>(env.get(), QJsonObject()),
        std::make_unique<Printing::PrintTestDocument>(env.get()),
        std::make_unique<Printing::AcquiringSlipDocument>(QString(), env.get()),
    };
    for (const auto& doc : documents)
        EXPECT_EQ(doc->currency, printed) << "document kind " << doc->kind;
}

} // namespace
