#include "devices/makers/kassatka/kassatkakktdevicemembers.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"

#include <QDateTime>

#include <cmath>

namespace Kassatka {

namespace {

QString key(const char* text)
{
    return QString::fromLatin1(text);
}

QJsonObject dateObject(const QDate& date)
{
    return {{key("Day"), date.day()}, {key("Month"), date.month()}, {key("Year"), date.year()}};
}

QJsonObject timeObject(const QTime& time)
{
    return {{key("Hour"), time.hour()}, {key("Minute"), time.minute()}, {key("Second"), time.second()}};
}

QJsonObject innerRequest(const char* path, const QJsonObject& body)
{
    return {{key("Path"), QStringLiteral("/fr/api/v2/") + QLatin1String(path)}, {key("Request"), body}};
}

// The register's document type and whether the receipt is a correction.
struct DocumentKind
{
    int type;
    bool correction;
};

DocumentKind documentKind(const Kkt::BaseSellTask& task)
{
    switch (task.operation()) {
    case Kkt::BaseSellTask::SaleCorrection:
        return {0, true};
    case Kkt::BaseSellTask::SaleReturn:
        return {2, false};
    case Kkt::BaseSellTask::SaleReturnCorrection:
        return {2, true};
    case Kkt::BaseSellTask::Purchase:
        return {1, false};
    case Kkt::BaseSellTask::PurchaseCorrection:
        return {5, true};
    case Kkt::BaseSellTask::PurchaseReturn:
        return {3, false};
    case Kkt::BaseSellTask::PurchaseReturnCorrection:
        return {7, true};
    case Kkt::BaseSellTask::Sale:
        break;
    }
    return {0, false};
}

void appendTableRows(QJsonArray& lines, const QList<Printing::DocTableRow>& rows, int depth)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    const int width = KktDeviceMembers::textRule().size();
    for (const Printing::DocTableRow& row : rows) {
        QString line = indent + row.name;
        const int gap = width - line.size() - int(row.value.size());
        line += gap > 0 ? QString(gap, QLatin1Char(' ')) + row.value : QStringLiteral(" ") + row.value;
        lines.append(line);
        appendTableRows(lines, row.children, depth + 1);
    }
}

// Payments of one kind go as a number, several of one kind as an array of
// all of them (the register counts each).
void addPayment(QJsonObject& body, const QString& name, int sum, bool alwaysArray)
{
    const QJsonValue earlier = body.value(name);
    if (earlier.isUndefined()) {
        body.insert(name, alwaysArray ? QJsonValue(QJsonArray{double(sum)}) : QJsonValue(double(sum)));
        return;
    }
    QJsonArray all = earlier.isArray() ? earlier.toArray() : QJsonArray{earlier};
    all.append(double(sum));
    body.insert(name, all);
}

} // namespace

QString KktDeviceMembers::textRule(bool doubleWidth, QChar fill)
{
    return QString(doubleWidth ? 32 : 64, fill);
}

KktDeviceMembers::KktDeviceMembers()
    : m_vatCodes{{key("vat20"), 1}, {key("vat10"), 2},  {key("vat0"), 3},    {key("no"), 4},
                 {key("vat120"), 5}, {key("vat110"), 6}, {key("vat5"), 7},   {key("vat7"), 8},
                 {key("vat105"), 9}, {key("vat107"), 10}, {key("vat22"), 11}, {key("vat122"), 12},
                 // the catalogue's own spelling of "no"
                 {key("none"), 4}},
      m_vatRates{{key("vat20"), 20.0},        {key("vat22"), 22.0},          {key("vat10"), 10.0},
                 {key("vat120"), 20.0 / 120 * 100}, {key("vat122"), 22.0 / 122 * 100},
                 {key("vat110"), 10.0 / 110 * 100}, {key("vat0"), 0.0},           {key("no"), 0.0},
                 {key("none"), 0.0}},
      m_taxationCodes{{key("osn"), 1}, {key("usn_income"), 2}, {key("usn_income_outcome"), 4}, {key("esn"), 16},
                      {key("patent"), 32}},
      m_markingDocumentTypes{{0, 0}, {2, 2}},
      m_unitCodes{{796, 0}, {163, 10}, {166, 11}, {168, 12}, {4, 20},   {5, 21},  {6, 22},
                  {51, 30}, {53, 31},  {55, 32},  {111, 40}, {112, 41}, {0, 255}}
{
    for (const char* vat : {"vat20", "vat22", "vat10", "vat0", "no", "vat120", "vat110"})
        m_taxTotals.insert(key(vat), 0.0);
}

QJsonObject KktDeviceMembers::withAdminPassword(QJsonObject body) const
{
    body.insert(key("Password"), m_adminPassword);
    return body;
}

RestRequest KktDeviceMembers::build(const QSharedPointer<Kkt::ITask>& task)
{
    if (!task)
        return {};
    switch (task->type) {
    case Kkt::OpenShift:
        return {key("OpenTurn"), {{key("Password"), m_password}}};
    case Kkt::CloseShift:
        return {key("CloseTurn"), {{key("Password"), m_password}}};
    case Kkt::CashIn:
        return {key("CashIn"), withAdminPassword({{key("Amount"), static_cast<const Kkt::CashInTask&>(*task).sum}})};
    case Kkt::CashOut:
        return {key("CashOut"), withAdminPassword({{key("Amount"), static_cast<const Kkt::CashOutTask&>(*task).sum}})};
    case Kkt::XReport:
        return {key("StateReport"), withAdminPassword({})};
    case Kkt::SyncDataTime:
        return {key("Batch"), dateTimeBatch()};
    case Kkt::OpenCashDraw:
        return {key("CashDrawer"), withAdminPassword({{key("Pin"), 1}, {key("Duration"), 15}})};
    case Kkt::Print:
        return {key("Batch"), printBatch(static_cast<const Kkt::PrintTask&>(*task))};
    case Kkt::Sell:
        return receipt(static_cast<const Kkt::BaseSellTask&>(*task));
    case Kkt::MarkingCheck:
        return markingCheck(static_cast<const Kkt::MarkingCheckTask&>(*task));
    case MarkingClear:
        return {key("ClearMarkingCodes"), withAdminPassword({})};
    case Kkt::Custom: {
        const auto& custom = static_cast<const Kkt::CustomTask&>(*task);
        if (custom.customName.isEmpty())
            return {};
        return {custom.customName, withAdminPassword(custom.body)};
    }
    default:
        return {};
    }
}

RestRequest KktDeviceMembers::markingCheck(const Kkt::MarkingCheckTask& task) const
{
    // One piece (1000 thousandths) of the code's article, for a sale or, for
    // an article being returned, a sale return.
    const QJsonObject code{{key("Qty"), 1000},
                           {key("Unit"), 0},
                           {key("DocumentType"), m_markingDocumentTypes.value(task.itemEstimatedStatus, 0)},
                           {key("MarkingCode"), QString::fromUtf8(task.code)}};
    return {key("PrepareMarkingCodes"),
            withAdminPassword({{key("CleanMarkingCodesId"), false}, {key("MarkingCodes"), QJsonArray{code}}})};
}

QJsonObject KktDeviceMembers::dateTimeBatch() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject date = dateObject(now.date());
    const QJsonObject time = timeObject(now.time());
    const QJsonArray requests{
        innerRequest("PrepareDate", withAdminPassword({{key("Date"), date}})),
        innerRequest("PrepareTime", withAdminPassword({{key("Time"), time}})),
        innerRequest("ConfirmDate", withAdminPassword({{key("Date"), date}, {key("Time"), time}})),
    };
    return {{key("Requests"), requests}};
}

QJsonObject KktDeviceMembers::printBatch(const Kkt::PrintTask& task) const
{
    // Every line of the document reaches the tape: the register prints text
    // only, so a document meant as a picture is printed as its text too.
    const QJsonArray lines = task.document ? textLines(task.document->elements) : QJsonArray();
    return {{key("Requests"), lines}};
}

QJsonArray KktDeviceMembers::textLines(const QList<Printing::DocElement*>& elements)
{
    QJsonArray lines;
    for (const Printing::DocElement* element : elements) {
        if (!element)
            continue;
        switch (element->kind) {
        case Printing::Text:
            for (const QString& line : static_cast<const Printing::DocText*>(element)->text.split(QLatin1Char('\n')))
                lines.append(line);
            break;
        case Printing::Line:
            lines.append(textRule());
            break;
        case Printing::Table:
            appendTableRows(lines, static_cast<const Printing::DocTable*>(element)->rows, 0);
            break;
        default:
            break;
        }
    }
    return lines;
}

RestRequest KktDeviceMembers::receipt(const Kkt::BaseSellTask& task)
{
    for (auto it = m_taxTotals.begin(); it != m_taxTotals.end(); ++it)
        it.value() = 0.0;

    QJsonObject body;
    QJsonArray lines;
    const qsizetype n = task.items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Kkt::SellRecord* record = task.items.at(i);
        if (!record || record->kind != Kkt::SellPosition)
            continue;
        lines.append(receiptLine(*static_cast<const Kkt::SellTaskItem*>(record), task, i == 0, i == n - 1));
    }
    body.insert(key("Lines"), lines);
    body.insert(key("Password"), m_password);
    const DocumentKind kind = documentKind(task);
    body.insert(key("DocumentType"), kind.type);
    for (const Kkt::SellPayment& payment : task.payments) {
        switch (payment.kind) {
        case 0:
            addPayment(body, key("Cash"), payment.sum, false);
            break;
        case 1:
            addPayment(body, key("NonCash"), payment.sum, true);
            break;
        case 2:
            addPayment(body, key("AdvancePayment"), payment.sum, false);
            break;
        case 3:
            addPayment(body, key("Credit"), payment.sum, false);
            break;
        default:
            break;
        }
    }
    body.insert(key("TaxMode"), m_taxationCodes.value(task.taxation, 0));
    body.insert(key("Person"), task.operatorName);
    body.insert(key("PersonINN"), task.operatorVatin);
    if (kind.correction) {
        body.insert(key("Correction"), true);
        body.insert(key("CorrectionType"), 0);
        QJsonArray tax;
        for (const char* vat : {"vat20", "vat10", "vat0", "no", "vat120", "vat110"})
            tax.append(m_taxTotals.value(key(vat)));
        body.insert(key("Tax"), tax);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
        body.insert(key("Reason"), QJsonObject{{key("Name"), today},
                                               {key("Number"), today},
                                               {key("Date"), dateObject(task.correctionBaseDay())}});
    }
    if (task.print)
        body.insert(key("FullResponse"), true);
    if (!task.clientEmail.isEmpty())
        body.insert(key("PhoneOrEmail"), task.clientEmail);
    if (!task.clientPhone.isEmpty())
        body.insert(key("PhoneOrEmail"), task.clientPhone);
    return {key("Complex"), body};
}

QJsonObject KktDeviceMembers::receiptLine(const Kkt::SellTaskItem& item, const Kkt::BaseSellTask& task, bool isFirst,
                                          bool isLast)
{
    // The register takes whole thousandths and whole kopecks; the line's sum
    // is what the order charged, the rest is its discount. The unit price of
    // a discounted line is its share rounded down, which times the quantity
    // can fall short of the line's sum (3 x 123.43 for 370.30): such a line
    // goes at the menu price (or the least price that covers its sum) with
    // the difference as its discount, so no kopeck is lost.
    const double thousandths = std::round(item.quantity * 1000.0);
    const auto sumAt = [&](double price) { return std::round(thousandths * price / 1000.0); };
    double price = item.price;
    if (item.amount > 0 && thousandths > 0 && sumAt(price) < item.amount) {
        if (item.menuPrice > 0 && sumAt(item.menuPrice) >= item.amount)
            price = item.menuPrice;
        else
            price = std::ceil(double(item.amount) * 1000.0 / thousandths);
    }
    const double fullSum = sumAt(price);
    QJsonObject line{
        {key("Qty"), thousandths},
        {key("Price"), price},
        {key("TaxId"), m_vatCodes.value(item.vat, 0)},
        {key("Description"), item.name},
        {key("LineAttribute"), item.paymentObject <= 16 ? item.paymentObject : 1},
        {key("PayAttribute"), 1},
        {key("Unit"), m_unitCodes.value(item.measurementCode, 255)},
    };
    const double discount = fullSum - item.amount;
    if (item.amount > 0 && discount > 0)
        line.insert(key("Discount"), discount);

    static const QStringList taxed{key("vat20"), key("vat10"), key("vat120"), key("vat110"), key("vat0"), key("no")};
    if (taxed.contains(item.vat)) {
        const double lineTotal = item.amount > 0 ? double(item.amount) : fullSum;
        m_taxTotals[item.vat] += std::round(lineTotal * m_vatRates.value(item.vat, 0.0) / 100.0);
    }
    if (!item.markcode.isEmpty())
        line.insert(key("MarkingCode"), item.markcode);
    if (isFirst)
        line.insert(key("PreText"), textLines({task.preItems.cbegin(), task.preItems.cend()}));
    if (isLast)
        line.insert(key("PostText"), textLines({task.postItems.cbegin(), task.postItems.cend()}));
    if (item.horeca) {
        line.insert(key("IndustryProps"),
                    QJsonArray{QJsonObject{{key("Id"), key("048")},
                                           {key("Number"), key("1944")},
                                           {key("Value"), key("mode=horeca")},
                                           {key("Date"), dateObject(QDate(2022, 12, 29))}}});
    }
    return line;
}

} // namespace Kassatka
