/*
 * Builds the JSON request for a task and changes nothing but its own tax totals. A task enters
 * through build(), which picks the path and the body by the task's type, and a task with no
 * request comes out with an empty path. Receipts take the longest way: receipt() goes through the
 * positions, receiptLines() turns each into lines with linePrices() choosing quantities and
 * prices, and the tax of each position is added up on the way. A correction reads those totals, so
 * the lines must be made before its tax array. makesDocument() later judges a finished request by
 * its path alone.
 */
#include "devices/makers/kassatka/kassatkakktdevicemembers.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/abstractprintabledocument.h"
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

// A request inside a batch names its full path, while the requests build() returns carry the bare
// name and get their prefix from the driver.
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

// Corrections of a sale and of a sale return keep the plain types 0 and 2 and differ by the flag
// alone, while those of a purchase and of a purchase return have types of their own, 5 and 7. A
// plain sale leaves the switch and shares the last return with an operation not listed.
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

// Payments of one kind go as a number, several of one kind as an array of
// all of them (the register counts each).
void addPayment(QJsonObject& body, const QString& name, int sum, bool alwaysArray)
{
    // The body itself keeps the running state: the first payment of a kind is stored, and the next
    // one finds it and widens it to an array. Cash of 500 and then 300 becomes 500 and then [500,
    // 300]; with alwaysArray a single 700 is [700] from the start.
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
    // Every key is present from the start, so a receipt only has to zero the values, and
    // taxTotals() has these keys even before the first receipt.
    for (const char* vat : {"vat20", "vat22", "vat10", "vat0", "no", "vat120", "vat110"})
        m_taxTotals.insert(key(vat), 0.0);
}

// The body is taken by value, so the caller's copy stays as it was. A "Password" already in it is
// replaced, also one that came with a custom task.
QJsonObject KktDeviceMembers::withAdminPassword(QJsonObject body) const
{
    body.insert(key("Password"), m_adminPassword);
    return body;
}

// The casts below are unchecked: a task's type must agree with its class. Opening and closing a
// shift and receipts go under the access password, the other requests that carry a password under
// the administrator's.
RestRequest KktDeviceMembers::build(const QSharedPointer<Kkt::ITask>& task)
{
    if (!task)
        return {};
    switch (task->type) {
    case Kkt::OpenShift:
        return {key("OpenTurn"), {{key("Password"), m_password}}};
    case Kkt::CloseShift:
        return {key("CloseTurn"), {{key("Password"), m_password}}};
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
        // Without a name there is no path to send to, so the task is answered like one the
        // register has no request for.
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
    // The clock is read once, so that the preparing and the confirming requests carry the same
    // values. Separate readings could fall on two sides of a second or of midnight, and the
    // confirmation would then differ from what was prepared. The confirmation stands last and
    // repeats both values.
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
    // The register prints a document of the terminal as its rules: text
    // documents bring their separators, a picture document nothing.
    const QJsonArray lines = task.asText && task.document ? ruleLines(task.document->elements) : QJsonArray();
    return {{key("Requests"), lines}};
}

// Null elements are passed over. Without separators the result is an empty array, not an absent
// value.
QJsonArray KktDeviceMembers::ruleLines(const QList<Printing::DocElement*>& elements)
{
    QJsonArray lines;
    for (const Printing::DocElement* element : elements) {
        if (element && element->kind == Printing::Line)
            lines.append(textRule());
    }
    return lines;
}

// The request is judged, not the task it came from, so a custom task that names one of these paths
// counts as well. This is also how "CashIn" and "CashOut" can turn up here, as build() makes
// neither.
bool KktDeviceMembers::makesDocument(const RestRequest& request)
{
    static const QStringList documents{key("Complex"), key("OpenTurn"), key("CloseTurn"), key("CashIn"),
                                       key("CashOut")};
    if (documents.contains(request.path))
        return true;
    if (request.path != QLatin1String("Batch"))
        return false;
    for (const QJsonValue& inner : request.body.value(key("Requests")).toArray()) {
        // An entry that is not an object, such as a rule line of a print batch, reads as an empty
        // object with an empty path and matches nothing. For the others only the part after the
        // last slash is compared, since the inner paths are full ones.
        const QString path = inner.toObject().value(key("Path")).toString();
        if (documents.contains(path.section(QLatin1Char('/'), -1)))
            return true;
    }
    return false;
}

RestRequest KktDeviceMembers::receipt(const Kkt::BaseSellTask& task)
{
    // receiptLines() only adds to the totals. Left as they were, they would carry the previous
    // receipt's tax into this one.
    for (auto it = m_taxTotals.begin(); it != m_taxTotals.end(); ++it)
        it.value() = 0.0;

    QJsonObject body;
    QJsonArray lines;
    const qsizetype n = task.items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Kkt::SellRecord* record = task.items.at(i);
        // The test of the kind is what makes the cast below valid; null records and records of
        // other kinds give no line.
        if (!record || record->kind != Kkt::SellPosition)
            continue;
        for (const QJsonValue& line :
             receiptLines(*static_cast<const Kkt::SellTaskItem*>(record), task, i == 0, i == n - 1))
            lines.append(line);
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
    // A taxation name that is not in the map goes as 0.
    body.insert(key("TaxMode"), m_taxationCodes.value(task.taxation, 0));
    body.insert(key("Person"), task.operatorName);
    body.insert(key("PersonINN"), task.operatorVatin);
    if (kind.correction) {
        body.insert(key("Correction"), true);
        body.insert(key("CorrectionType"), 0);
        // The totals go by position, without their names, so the order of the keys below is part
        // of the request. Walking through m_taxTotals instead would give them in the map's
        // alphabetical order.
        QJsonArray tax;
        for (const char* vat : {"vat20", "vat10", "vat0", "no", "vat120", "vat110"})
            tax.append(m_taxTotals.value(key(vat)));
        body.insert(key("Tax"), tax);
        // The current day serves as both the name and the number of the reason, while its date is
        // the day being corrected.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
        body.insert(key("Reason"), QJsonObject{{key("Name"), today},
                                               {key("Number"), today},
                                               {key("Date"), dateObject(task.correctionBaseDay())}});
    }
    if (task.print)
        body.insert(key("FullResponse"), true);
    if (!task.clientEmail.isEmpty())
        body.insert(key("PhoneOrEmail"), task.clientEmail);
    // Both contacts share one field and insert() replaces, so the phone wins when both are given.
    if (!task.clientPhone.isEmpty())
        body.insert(key("PhoneOrEmail"), task.clientPhone);
    return {key("Complex"), body};
}

// Whole numbers keep the rounding exact: 1500 thousandths at 333 give 499500, plus 500 is 500000,
// so 500 kopecks for the exact 499.5. The division cuts towards zero, so halves go up only while
// the product is not negative.
qint64 KktDeviceMembers::registerSum(const LinePart& part)
{
    return (part.thousandths * part.price + 500) / 1000;
}

QList<KktDeviceMembers::LinePart> KktDeviceMembers::linePrices(qint64 thousandths, qint64 price, qint64 amount)
{
    const QList<LinePart> asGiven{{thousandths, price}};
    if (amount <= 0 || thousandths <= 0 || registerSum({thousandths, price}) == amount)
        return asGiven;
    // The least unit price whose sum reaches the position's: a quantity of
    // up to one unit reaches every sum so.
    const qint64 single = (amount * 1000 - 500 + thousandths - 1) / thousandths;
    // Below one unit a kopeck more in the price moves the sum by less than a kopeck, so no sum is
    // skipped. For 300 thousandths and a sum of 100 the price is 99799 / 300 = 332, and 99600 +
    // 500 gives 100 again.
    if (registerSum({thousandths, single}) == amount || thousandths < 1000)
        return {{thousandths, single}};
    const qint64 units = thousandths / 1000;
    const qint64 fraction = thousandths % 1000;
    QList<LinePart> parts;
    qint64 rest = amount;
    // The fraction is priced first and its rounded sum taken off, so the whole units only have to
    // share a whole number of kopecks. For 2500 thousandths and 1001 kopecks the price is 401, the
    // half unit makes 201, and two units at 400 make the other 800.
    if (fraction > 0) {
        const LinePart part{fraction, single};
        rest -= registerSum(part);
        parts.append(part);
    }
    // Three units for 1000 kopecks give a base of 333 and a remainder of 1: two units at 333 and
    // one at 334. The remainder is less than the number of units, so a kopeck more on that many of
    // them uses it up.
    const qint64 base = rest / units;
    const qint64 dearer = rest % units;
    // Prepending leaves the cheaper units first, then the dearer ones, then the fraction. A group
    // without units is left out, so no line has a zero quantity.
    if (dearer > 0)
        parts.prepend({dearer * 1000, base + 1});
    if (units > dearer)
        parts.prepend({(units - dearer) * 1000, base});
    return parts;
}

QJsonArray KktDeviceMembers::receiptLines(const Kkt::SellTaskItem& item, const Kkt::BaseSellTask& task, bool isFirst,
                                          bool isLast)
{
    // The register takes whole thousandths and whole kopecks.
    const qint64 thousandths = qint64(std::llround(item.quantity * 1000.0));
    // There is at least one part in every case, so the texts before and after the receipt have a
    // line to go on.
    const QList<LinePart> parts = linePrices(thousandths, item.price, item.amount);
    qint64 fullSum = 0;
    for (const LinePart& part : parts)
        fullSum += registerSum(part);

    static const QStringList taxed{key("vat20"), key("vat10"), key("vat120"), key("vat110"), key("vat0"), key("no")};
    if (taxed.contains(item.vat)) {
        // Tax is rounded for each position and not for the receipt, and a split position is still
        // taxed once, on its whole sum. A position of 1100 kopecks under "vat110" adds 1100 x
        // 9.0909 / 100, rounded to 100.
        const double lineTotal = item.amount > 0 ? double(item.amount) : double(fullSum);
        m_taxTotals[item.vat] += std::round(lineTotal * m_vatRates.value(item.vat, 0.0) / 100.0);
    }
    QJsonObject industry;
    // A line carries one industry requisite at most. The horeca mark comes first, and the item's
    // own value is not even asked for then.
    if (item.horeca) {
        industry = {{key("Id"), key("048")},
                    {key("Number"), key("1944")},
                    {key("Value"), key("mode=horeca")},
                    {key("Date"), dateObject(QDate(2022, 12, 29))}};
    } else if (const QString value = item.industryRequisiteValue(); !value.isEmpty()) {
        industry = {{key("Id"), key("030")},
                    {key("Number"), key("1944")},
                    {key("Value"), value},
                    {key("Date"), dateObject(QDate(2023, 11, 21))}};
    }
    QJsonArray lines;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Values outside the vocabulary still give a line: an unknown VAT key goes as 0, an
        // unknown measure as 255 and a payment object above 16 as 1.
        QJsonObject line{
            {key("Qty"), double(parts.at(i).thousandths)},
            {key("Price"), double(parts.at(i).price)},
            {key("TaxId"), m_vatCodes.value(item.vat, 0)},
            {key("Description"), item.name},
            {key("LineAttribute"), item.paymentObject <= 16 ? item.paymentObject : 1},
            {key("PayAttribute"), 1},
            {key("Unit"), m_unitCodes.value(item.measurementCode, 255)},
        };
        if (!item.markcode.isEmpty())
            line.insert(key("MarkingCode"), item.markcode);
        // The flags speak of the position, the index of its parts. Both are needed, or a split
        // first or last position would repeat the text on each of its lines.
        if (isFirst && i == 0)
            line.insert(key("PreText"), ruleLines({task.preItems.cbegin(), task.preItems.cend()}));
        if (isLast && i == parts.size() - 1)
            line.insert(key("PostText"), ruleLines({task.postItems.cbegin(), task.postItems.cend()}));
        if (!industry.isEmpty())
            line.insert(key("IndustryProps"), QJsonArray{industry});
        lines.append(line);
    }
    return lines;
}

} // namespace Kassatka
