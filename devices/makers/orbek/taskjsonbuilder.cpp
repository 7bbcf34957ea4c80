/*
 * Turns one task into the JSON object that the driver library runs. build() switches on the task's
 * type and hands its fields to the method for that type; receipt() and nonFiscal() assemble the
 * larger objects, using the shared print item maker for their printed lines. Numeric codes and
 * keys become the library's words through name(), which looks in tables filled by the constructor
 * and only read afterwards. Sums stay whole hundredths while they are added and become currency
 * units as they are written.
 */
#include "devices/makers/orbek/taskjsonbuilder.h"

#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/abstractprintabledocument.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/doctext.h"
#include "devices/shared/money.h"
#include "devices/tables/kkt-task-bodies.h"
#include "devices/tables/orbek-vocabulary.h"

#include <QLocale>

namespace Orbek {

using KktPrintingShared::centsToMoney;

namespace {

// Hundredths as currency units; a sum beyond what a register takes is still
// written exactly (the library refuses it with its own text).
double money(qint64 cents)
{
    // The range is tested before the cast, which would otherwise change a sum that does not fit an
    // int. 123456 goes through centsToMoney, while 3000000000 is divided here and gives
    // 30000000.0.
    if (cents >= INT_MIN && cents <= INT_MAX)
        return centsToMoney(int(cents));
    return double(cents) / 100.0;
}

QJsonObject typed(const char* type)
{
    return {{QStringLiteral("type"), QLatin1String(type)}};
}

// The planned marking status of a marked position by receipt kind: sold (1),
// returned (3), or none for purchases (255).
int positionEstimatedStatus(int receiptKind)
{
    // The kinds are those of receiptKind(). A correction shares the status of the receipt it
    // corrects, so 4 gives 1 like 0, and 6 gives 3 like 2; kinds 1, 3, 5 and 7 reach the last
    // return.
    if (receiptKind == 0 || receiptKind == 4)
        return 1;
    if (receiptKind == 2 || receiptKind == 6)
        return 3;
    return 255;
}

// The outer braces make an array with a single object in it, as a position's "industryInfo" is
// written as a list.
QJsonArray industryInfo(const char* fois, const char* date, const char* number, const QString& attribute)
{
    return {QJsonObject{{QStringLiteral("date"), QLatin1String(date)},
                        {QStringLiteral("fois"), QLatin1String(fois)},
                        {QStringLiteral("number"), QLatin1String(number)},
                        {QStringLiteral("industryAttribute"), attribute}}};
}

// How the first driver library reads print items: wrapping at words is
// "words", a font with every text, barcodes at scale 2, QR codes at 10,
// pictures at 100 % and at most their element's width; it sends texts to the
// register in code page 866 (a character that page lacks becomes a blank).
const Kkt::JsonPrintDialect orbekPrintDialect{"words", true, 2, 10, 100, 0, "IBM 866"};

} // namespace

// The print item maker is given a callback that holds `this`, so it must not outlive the builder,
// and a copied builder would go on asking the first one for names. The callback reads m_names,
// which is declared before m_printItems and therefore already constructed, but stays empty until
// the loop in the body has run.
TaskJsonBuilder::TaskJsonBuilder()
    : m_printItems(orbekPrintDialect, [this](const Printing::DocBarcode& barcode, QString*) {
          // A symbology without a name is written as EAN-8, which the
          // library checks (and refuses with its text) like any other.
          QString type = name(QStringLiteral("barcode"), QString::number(barcode.type), QStringLiteral("EAN8"));
          // Only the length is tested here: an EAN13 barcode with a text of 8 characters goes out
          // as EAN8, one with 13 stays EAN13.
          if (type == QLatin1String("EAN13") && barcode.text.size() <= 8)
              type = QStringLiteral("EAN8");
          return type;
      })
{
    // The first entry of a vocabulary creates its inner map. When a key is repeated within one
    // vocabulary, the later entry replaces the earlier.
    for (const VocabularyEntry& entry : vocabulary)
        m_names[QString::fromUtf8(entry.vocabulary)].insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.name));
}

// value() on both levels adds nothing to the maps, which keeps calls from several threads
// possible. An unknown vocabulary acts as an empty one, and an unknown key gives the fallback;
// callers that pass none, as for "taxation" and "vat", then write an empty string.
QString TaskJsonBuilder::name(const QString& vocabularyName, const QString& key, const QString& fallback) const
{
    return m_names.value(vocabularyName).value(key, fallback);
}

QString TaskJsonBuilder::typeOf(int taskType, int operation)
{
    // Both the task and the operation must match, and the first matching rule wins. With the
    // default operation of -1, only rules that carry -1 themselves are found.
    for (const Kkt::TaskBodyRule& rule : Kkt::taskBodyRules) {
        if (rule.task == taskType && rule.operation == operation)
            return QString::fromUtf8(rule.type);
    }
    return {};
}

// These numbers are used beyond this method: they are the keys of the "receiptType" names, they
// choose the marking status, and receipt() takes 4 and above as corrections. Each correction is 4
// above its plain receipt, so a sale return is 2 and its correction 6. Renumbering means changing
// all of these together.
int TaskJsonBuilder::receiptKind(const Kkt::BaseSellTask& task)
{
    switch (task.operation()) {
    case Kkt::BaseSellTask::Sale: return 0;
    case Kkt::BaseSellTask::Purchase: return 1;
    case Kkt::BaseSellTask::SaleReturn: return 2;
    case Kkt::BaseSellTask::PurchaseReturn: return 3;
    case Kkt::BaseSellTask::SaleCorrection: return 4;
    case Kkt::BaseSellTask::PurchaseCorrection: return 5;
    case Kkt::BaseSellTask::SaleReturnCorrection: return 6;
    case Kkt::BaseSellTask::PurchaseReturnCorrection: return 7;
    }
    // An operation outside the listed ones counts as a sale.
    return 0;
}

// The width parameter has no name because it is not used: the same task gives the same items
// whatever width is passed.
QJsonObject TaskJsonBuilder::build(const QSharedPointer<Kkt::ITask>& task, int) const
{
    // A null task ends like a type without a case below, with an empty object.
    if (!task)
        return {};
    const Kkt::ITask& t = *task;
    // The type alone decides which class the task is cast to, and static_cast checks nothing at
    // run time. A task must therefore carry the type that belongs to its class; a new case needs
    // the same agreement.
    switch (t.type) {
    case Kkt::OpenShift:
        return openShift(t.operatorName, t.operatorVatin);
    case Kkt::CloseShift:
        return closeShift(t.operatorName, t.operatorVatin);
    case Kkt::CashIn:
        return cashIn(static_cast<const Kkt::CashInTask&>(t).sum, t.operatorName, t.operatorVatin);
    case Kkt::CashOut:
        return cashOut(static_cast<const Kkt::CashOutTask&>(t).sum, t.operatorName, t.operatorVatin);
    case Kkt::XReport:
        return reportX(t.operatorName, t.operatorVatin);
    case Kkt::SyncDataTime:
        // The clock is read while the JSON is being built, so the object should be sent soon
        // after: any wait in between makes the register's time late by as much.
        return setDateTime(QDateTime::currentDateTime());
    case Kkt::OpenCashDraw:
        return openCashDrawer();
    case Kkt::Print:
        return nonFiscal(static_cast<const Kkt::PrintTask&>(t));
    case Kkt::Sell:
        return receipt(static_cast<const Kkt::BaseSellTask&>(t));
    case Kkt::MarkingCheck: {
        const auto& check = static_cast<const Kkt::MarkingCheckTask&>(t);
        return beginMarkingCodeValidation(check.code, check.itemEstimatedStatus);
    }
    case 12:
        return clearMarkingCodeValidationResult();
    case 13:
        return cancelMarkingCodeValidation();
    case Kkt::Custom:
        return static_cast<const Kkt::CustomTask&>(t).body;
    default:
        return {};
    }
}

// The operator object is written even when the name and the number are both empty.
QJsonObject TaskJsonBuilder::withOperator(const QString& type, const QString& operatorName, const QString& operatorVatin) const
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("operator"),
             QJsonObject{{QStringLiteral("name"), operatorName}, {QStringLiteral("vatin"), operatorVatin}}}};
}

QJsonObject TaskJsonBuilder::openShift(const QString& operatorName, const QString& operatorVatin) const
{
    return withOperator(QStringLiteral("openShift"), operatorName, operatorVatin);
}

QJsonObject TaskJsonBuilder::closeShift(const QString& operatorName, const QString& operatorVatin) const
{
    return withOperator(QStringLiteral("closeShift"), operatorName, operatorVatin);
}

QJsonObject TaskJsonBuilder::reportX(const QString& operatorName, const QString& operatorVatin) const
{
    return withOperator(QStringLiteral("reportX"), operatorName, operatorVatin);
}

// The amount is in hundredths of the currency unit: 15050 is written as 150.5.
QJsonObject TaskJsonBuilder::cashIn(int amount, const QString& operatorName, const QString& operatorVatin) const
{
    QJsonObject object = withOperator(QStringLiteral("cashIn"), operatorName, operatorVatin);
    object.insert(QStringLiteral("cashSum"), centsToMoney(amount));
    return object;
}

QJsonObject TaskJsonBuilder::cashOut(int amount, const QString& operatorName, const QString& operatorVatin) const
{
    QJsonObject object = withOperator(QStringLiteral("cashOut"), operatorName, operatorVatin);
    object.insert(QStringLiteral("cashSum"), centsToMoney(amount));
    return object;
}

QJsonObject TaskJsonBuilder::setDateTime(const QDateTime& at) const
{
    QJsonObject object = typed("setDateTime");
    // The C locale keeps digits and separators the same whatever the system's language. Parts of
    // one digit get a leading zero, so seven minutes past nine becomes 09:07:00.
    object.insert(QStringLiteral("dateTime"), QLocale::c().toString(at, QStringLiteral("yyyy.MM.dd HH:mm:ss")));
    return object;
}

QJsonObject TaskJsonBuilder::openCashDrawer() const { return typed("openCashDrawer"); }
QJsonObject TaskJsonBuilder::getMarkingCodeValidationStatus() const { return typed("getMarkingCodeValidationStatus"); }
QJsonObject TaskJsonBuilder::acceptMarkingCode() const { return typed("acceptMarkingCode"); }
QJsonObject TaskJsonBuilder::declineMarkingCode() const { return typed("declineMarkingCode"); }
QJsonObject TaskJsonBuilder::clearMarkingCodeValidationResult() const { return typed("clearMarkingCodeValidationResult"); }
QJsonObject TaskJsonBuilder::cancelMarkingCodeValidation() const { return typed("cancelMarkingCodeValidation"); }

// The code arrives as bytes and is decoded as UTF-8, because a JSON string holds text. A planned
// status that the "itemStatus" names do not know goes out as itemStatusUnchanged.
QJsonObject TaskJsonBuilder::beginMarkingCodeValidation(const QByteArray& code, int plannedStatus) const
{
    QJsonObject object = typed("beginMarkingCodeValidation");
    object.insert(QStringLiteral("params"),
                  QJsonObject{{QStringLiteral("imcType"), QStringLiteral("auto")},
                              {QStringLiteral("imc"), QString::fromUtf8(code)},
                              {QStringLiteral("itemEstimatedStatus"),
                               name(QStringLiteral("itemStatus"), QString::number(plannedStatus), QStringLiteral("itemStatusUnchanged"))},
                              {QStringLiteral("imcModeProcessing"), 0}});
    return object;
}

// A task without a document still gives a complete "nonFiscal" object, with an empty list of
// items.
QJsonObject TaskJsonBuilder::nonFiscal(const Kkt::PrintTask& task) const
{
    QJsonArray items;
    if (task.document) {
        if (task.asText) {
            items = printItems(task.document->elements);
        } else {
            // The whole document becomes one picture item. It is drawn at the task's picture
            // width, and the same width is passed on with it.
            const QImage picture = task.document->toImage(task.pictureWidth, QImage::Format_RGB16);
            items.append(m_printItems.pixels(picture, task.pictureWidth, Qt::AlignLeft));
        }
    }
    QJsonObject object = typed("nonFiscal");
    object.insert(QStringLiteral("ignoreNonFiscalPrintErrors"), false);
    object.insert(QStringLiteral("printFooter"), false);
    object.insert(QStringLiteral("items"), items);
    return object;
}

// Builds the receipt in two passes: the lists and the total first, then the object with the fields
// common to all kinds, and last the fields that depend on the kind or on the client's contact.
QJsonObject TaskJsonBuilder::receipt(const Kkt::BaseSellTask& task) const
{
    const int kind = receiptKind(task);
    QJsonArray items;
    // Kept in 64 bits because the sum may leave the range of an int although each position fits:
    // two of 1500000000 make 3000000000, which money() still writes. Only positions add to it;
    // attributes and payments do not.
    qint64 total = 0;
    // The record's kind picks the cast, so it must agree with the record's class. Records of other
    // kinds are passed over, and the order of the sale is kept.
    for (const Kkt::SellRecord* record : task.items) {
        if (record->kind == Kkt::SellPosition) {
            const auto& item = *static_cast<const Kkt::SellTaskItem*>(record);
            items.append(position(item, kind));
            total += item.amount;
        } else if (record->kind == Kkt::SellAttribute) {
            items.append(additionalAttribute(*static_cast<const Kkt::SellTaskAttribute*>(record)));
        }
    }
    // The sale's mark goes with the document, unprinted: read back by the
    // document's number, it tells this sale's receipt from another terminal's.
    if (!task.saleMark.isEmpty()) {
        QJsonObject mark = typed("userAttribute");
        mark.insert(QStringLiteral("name"), Kkt::LastDocument::SaleMarkName);
        mark.insert(QStringLiteral("value"), task.saleMark);
        mark.insert(QStringLiteral("print"), false);
        items.append(mark);
    }
    // The payment's kind is written as the text of its number, without a look in the names. The
    // sums are not compared with the total here.
    QJsonArray payments;
    for (const Kkt::SellPayment& payment : task.payments)
        payments.append(QJsonObject{{QStringLiteral("type"), QString::number(payment.kind)},
                                    {QStringLiteral("sum"), centsToMoney(payment.sum)}});
    // Only the pointers are copied, to get the list type that printItems takes; the elements
    // themselves stay the task's and must live until the call returns.
    const QList<Printing::DocElement*> pre(task.preItems.begin(), task.preItems.end());
    const QList<Printing::DocElement*> post(task.postItems.begin(), task.postItems.end());

    // The kind's name becomes the task's type, with "sell" for a kind that has no name.
    QJsonObject object = withOperator(name(QStringLiteral("receiptType"), QString::number(kind), QStringLiteral("sell")),
                                      task.operatorName, task.operatorVatin);
    object.insert(QStringLiteral("validateMarkingCodes"), false);
    object.insert(QStringLiteral("taxationType"), name(QStringLiteral("taxation"), task.taxation));
    // The flag is the reverse of the task's: a receipt to be printed is not electronic.
    object.insert(QStringLiteral("electronically"), !task.print);
    object.insert(QStringLiteral("items"), items);
    object.insert(QStringLiteral("preItems"), printItems(pre));
    object.insert(QStringLiteral("postItems"), printItems(post));
    object.insert(QStringLiteral("payments"), payments);
    object.insert(QStringLiteral("total"), money(total));
    // Kinds 4 to 7 are corrections and carry the type and the day of their basis; its number is
    // added only when there is one. Plain receipts get none of these fields.
    if (kind >= 4) {
        object.insert(QStringLiteral("correctionType"), task.correctionTypeOrSelf());
        object.insert(QStringLiteral("correctionBaseDate"),
                      QLocale::c().toString(task.correctionBaseDay(), QStringLiteral("yyyy.MM.dd")));
        if (!task.correctionBaseNumber.isEmpty())
            object.insert(QStringLiteral("correctionBaseNumber"), task.correctionBaseNumber);
    }
    // One field serves both contacts, and the e-mail wins when both are given. With neither,
    // "clientInfo" is left out altogether.
    const QString contact = !task.clientEmail.isEmpty() ? task.clientEmail : task.clientPhone;
    if (!contact.isEmpty())
        object.insert(QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("emailOrPhone"), contact}});
    return object;
}

QJsonObject TaskJsonBuilder::position(const Kkt::SellTaskItem& item, int receiptKind) const
{
    const QString unit = name(QStringLiteral("unit"), QString::number(item.measurementCode), QStringLiteral("otherUnits"));
    // Worked on a copy, as the item is constant. Without a code 31 becomes 30 and 33 becomes 32;
    // with a code both go out as they are.
    int paymentObject = item.paymentObject;
    if (item.markcode.isEmpty() && (paymentObject == 31 || paymentObject == 33))
        paymentObject -= 1; // marked goods sold without a code count as unmarked
    QJsonObject object{
        {QStringLiteral("type"), QStringLiteral("position")},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("price"), centsToMoney(item.price)},
        {QStringLiteral("quantity"), item.quantity},
        {QStringLiteral("amount"), centsToMoney(item.amount)},
        {QStringLiteral("infoDiscountAmount"), centsToMoney(item.totalDiscount)},
        // The library's "piece" marks a position counted in pieces: the
        // opposite of sold by weight.
        {QStringLiteral("piece"), !item.isBulk},
        {QStringLiteral("tax"), QJsonObject{{QStringLiteral("type"), name(QStringLiteral("vat"), item.vat)}}},
        {QStringLiteral("measurementUnit"), unit},
        {QStringLiteral("paymentMethod"), QStringLiteral("fullPayment")},
        {QStringLiteral("paymentObject"), QString::number(paymentObject)},
    };
    // Present only for a position with a marking code. The quantity and the unit repeat those of
    // the position itself, so a change to either must reach both places.
    if (!item.markcode.isEmpty()) {
        object.insert(QStringLiteral("imcParams"),
                      QJsonObject{{QStringLiteral("imcType"), QStringLiteral("auto")},
                                  {QStringLiteral("imc"), item.markcode},
                                  {QStringLiteral("imcModeProcessing"), 0},
                                  {QStringLiteral("itemEstimatedStatus"), positionEstimatedStatus(receiptKind)},
                                  {QStringLiteral("itemQuantity"), item.quantity},
                                  {QStringLiteral("itemUnits"), unit}});
    }
    const QString requisite = item.industryRequisiteValue();
    // A position gets one industry entry at most: the horeca mode comes first, and a requisite
    // value the item also has is then not written.
    if (item.horeca)
        object.insert(QStringLiteral("industryInfo"), industryInfo("048", "2022.12.29", "597", QStringLiteral("mode=horeca")));
    else if (!requisite.isEmpty())
        object.insert(QStringLiteral("industryInfo"), industryInfo("030", "2023.11.21", "1944", requisite));
    return object;
}

// The print flag is the attribute's own, unlike the sale's mark in receipt(), which is always
// written with false.
QJsonObject TaskJsonBuilder::additionalAttribute(const Kkt::SellTaskAttribute& item) const
{
    QJsonObject object = typed("additionalAttribute");
    object.insert(QStringLiteral("value"), item.value);
    object.insert(QStringLiteral("print"), item.print);
    return object;
}

// Text documents and the extra lines of receipts both pass through here, so the same dialect and
// barcode naming apply to them.
QJsonArray TaskJsonBuilder::printItems(const QList<Printing::DocElement*>& elements) const
{
    return m_printItems.items(elements);
}

} // namespace Orbek
