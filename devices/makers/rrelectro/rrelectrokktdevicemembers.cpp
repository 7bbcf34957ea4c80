/*
 * Builds the JSON request for a task, from a lookup in the vocabulary tables to a finished object.
 * The entry point picks a branch by task type; a sale goes on to the receipt builder, which adds
 * positions, printed lines, payments and the correction's ground. Every object made here starts
 * from the same base of type and password, while a custom task's body passes through as it stands.
 * A refusal travels back as text beside an empty object, so a half-built request is not handed
 * over. The names and the password are set in the constructor and only read afterwards.
 */
#include "devices/makers/rrelectro/rrelectrokktdevicemembers.h"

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
#include "devices/tables/rrelectro-vocabulary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace RRElectro {

namespace {

using KktPrintingShared::centsToMoney;

// The context is spelled out because a free function has no class of its own to take it from;
// translations have to be filed under exactly this string.
QString tr(const char* text)
{
    return QCoreApplication::translate("RRElectro::KktDeviceMembers", text);
}

// The receipt kind (0 sale ... 7 purchase return correction) of a sell task.
int receiptKind(const Kkt::BaseSellTask& task)
{
    // These numbers are keys of the "receiptType" vocabulary and are also compared directly: 4 and
    // above means a correction, and plannedItemStatus() tells sales from returns by them.
    // Renumbering one means changing all three places.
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
    return 0;
}

// The planned status of a marked item by receipt kind: sold, returned, or unchanged.
QString plannedItemStatus(int kind)
{
    // Kinds 0 and 4 (sale and its correction) give "itemPieceSold", 2 and 6 (sale return and its
    // correction) "itemPieceReturn"; the odd kinds, all purchases, fall through to the unchanged
    // status.
    if (kind == 0 || kind == 4)
        return QStringLiteral("itemPieceSold");
    if (kind == 2 || kind == 6)
        return QStringLiteral("itemPieceReturn");
    return QStringLiteral("itemStatusUnchanged");
}

// How the second driver library reads print items: wrapping at words is
// "word", pictures at most 512 dots wide, everything at scale 1; it sends
// texts to the register in code page 1251.
const Kkt::JsonPrintDialect rrElectroPrintDialect{"word", false, 1, 1, 1, 512, "Windows-1251"};

} // namespace

// The barcode callback keeps a pointer to this object, so a copy would go on calling into the
// original; the class is therefore not copyable. The callback reads m_names, which the body fills,
// so it must not run before the constructor is done.
KktDeviceMembers::KktDeviceMembers(int operatorPassword)
    : m_password(operatorPassword),
      m_printItems(rrElectroPrintDialect, [this](const Printing::DocBarcode& barcode, QString* refusal) {
          QString type = name(QStringLiteral("barcode"), QString::number(barcode.type));
          // One vocabulary name covers both lengths, and the text decides: 8 characters or fewer
          // become EAN8, 13 stay EAN13.
          if (type == QLatin1String("EAN13") && barcode.text.size() <= 8)
              type = QStringLiteral("EAN8");
          // An empty name means the vocabulary has no entry for this symbology; the refusal set
          // here is what ends up as the error of the whole document.
          if (type.isEmpty())
              *refusal = tr("ККТ «РР-Электро» не печатает штрихкод этого типа (%1)").arg(barcode.type);
          return type;
      })
{
    // Keys are kept as text, also the numeric ones, which is why callers pass numbers through
    // QString::number(). A repeated key within one vocabulary would overwrite the earlier name.
    for (const VocabularyEntry& entry : vocabulary)
        m_names[QString::fromUtf8(entry.vocabulary)].insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.name));
}

QString KktDeviceMembers::name(const QString& vocabularyName, const QString& key, const QString& fallback) const
{
    // A missing vocabulary acts like an empty one, so both kinds of miss end in the fallback, an
    // empty string unless the caller gives another.
    return m_names.value(vocabularyName).value(key, fallback);
}

QJsonObject KktDeviceMembers::common(const QString& type) const
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("password"), m_password}};
}

QJsonObject KktDeviceMembers::withOperator(const QString& type, const Kkt::ITask& task) const
{
    QJsonObject object = common(type);
    object.insert(QStringLiteral("operator"),
                  QJsonObject{{QStringLiteral("name"), task.operatorName}, {QStringLiteral("vatin"), task.operatorVatin}});
    return object;
}

KktDeviceMembers::Document KktDeviceMembers::taskDocument(const QSharedPointer<Kkt::ITask>& task) const
{
    // The type alone selects the class for the unchecked casts below, so a task must carry the
    // type that belongs to its class; a mismatch is undefined behaviour.
    switch (task->type) {
    case Kkt::OpenShift:
        return {withOperator(QStringLiteral("openShift"), *task), {}};
    case Kkt::CloseShift:
        return {withOperator(QStringLiteral("closeShift"), *task), {}};
    case Kkt::XReport:
        return {withOperator(QStringLiteral("reportX"), *task), {}};
    case Kkt::CashIn:
    case Kkt::CashOut: {
        const int sum = task->type == Kkt::CashIn ? static_cast<const Kkt::CashInTask&>(*task).sum
                                                  : static_cast<const Kkt::CashOutTask&>(*task).sum;
        QJsonObject object = withOperator(task->type == Kkt::CashIn ? QStringLiteral("cashIn") : QStringLiteral("cashOut"), *task);
        // The whole amount: a cash deposit of 123.45 is 123.45, never 123.
        object.insert(QStringLiteral("cashSum"), centsToMoney(sum));
        return {object, {}};
    }
    case Kkt::SyncDataTime: {
        QJsonObject object = common(QStringLiteral("setDateTime"));
        // The terminal's local time is taken when the document is built, not when it is sent. The
        // C locale keeps the digits and separators independent of the system's language settings.
        object.insert(QStringLiteral("dateTime"),
                      QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy.MM.dd HH:mm:ss")));
        return {object, {}};
    }
    case Kkt::Print: {
        const auto& print = static_cast<const Kkt::PrintTask&>(*task);
        QJsonObject object = common(QStringLiteral("nonFiscal"));
        QString error;
        // A print task without a document gives an empty list of items and no error.
        const QJsonArray items = print.document ? printItems(print.document->elements, &error) : QJsonArray();
        if (!error.isEmpty())
            return {{}, error};
        object.insert(QStringLiteral("items"), items);
        object.insert(QStringLiteral("ignoreNonFiscalPrintErrors"), false);
        object.insert(QStringLiteral("printFooter"), false);
        return {object, {}};
    }
    case Kkt::Sell:
        return receiptDocument(static_cast<const Kkt::BaseSellTask&>(*task));
    case Kkt::MarkingCheck: {
        const auto& check = static_cast<const Kkt::MarkingCheckTask&>(*task);
        return {beginValidationDocument(check.code, check.itemEstimatedStatus), {}};
    }
    case Kkt::Custom:
        // The body goes out unchanged: no password or operator is added, so it has to bring
        // whatever the request needs.
        return {static_cast<const Kkt::CustomTask&>(*task).body, {}};
    default:
        // No document (the cash drawer among them): the library answers an
        // object without "type" with its own refusal, which the task gets.
        return {{}, {}};
    }
}

QJsonObject KktDeviceMembers::beginValidationDocument(const QByteArray& code, int itemEstimatedStatus) const
{
    // A group separator inside the code is plain ASCII and comes through the UTF-8 decoding
    // intact. The status here is the caller's, looked up by number, whereas a position in a
    // receipt derives its own from the receipt kind.
    QJsonObject object = common(QStringLiteral("beginMarkingCodeValidation"));
    object.insert(QStringLiteral("params"),
                  QJsonObject{
                      {QStringLiteral("imcType"), QStringLiteral("auto")},
                      {QStringLiteral("imc"), QString::fromUtf8(code)},
                      {QStringLiteral("itemEstimatedStatus"),
                       name(QStringLiteral("itemStatus"), QString::number(itemEstimatedStatus), QStringLiteral("itemStatusUnchanged"))},
                      {QStringLiteral("imcModeProcessing"), 0},
                  });
    return object;
}

QJsonObject KktDeviceMembers::acceptDocument() const
{
    return common(QStringLiteral("acceptMarkingCode"));
}

QJsonObject KktDeviceMembers::declineDocument() const
{
    return common(QStringLiteral("declineMarkingCode"));
}

KktDeviceMembers::Document KktDeviceMembers::receiptDocument(const Kkt::BaseSellTask& task) const
{
    const int kind = receiptKind(task);
    QJsonArray items;
    // Summed in 64 bits, because several int amounts together can exceed the int that
    // centsToMoney() is given below.
    qint64 total = 0;
    for (const Kkt::SellRecord* record : task.items) {
        // The kind tag decides the cast, and positions and attributes share one array in the
        // task's order. Records of another kind are skipped and add nothing to the total.
        if (record->kind == Kkt::SellPosition) {
            const auto& item = *static_cast<const Kkt::SellTaskItem*>(record);
            items.append(positionObject(item, kind));
            total += item.amount;
        } else if (record->kind == Kkt::SellAttribute) {
            const auto& attribute = *static_cast<const Kkt::SellTaskAttribute*>(record);
            QJsonObject object = common(QStringLiteral("additionalAttribute"));
            object.insert(QStringLiteral("value"), attribute.value);
            object.insert(QStringLiteral("print"), attribute.print);
            items.append(object);
        }
    }
    QJsonArray payments;
    for (const Kkt::SellPayment& payment : task.payments)
        payments.append(QJsonObject{{QStringLiteral("type"), QString::number(payment.kind)},
                                    {QStringLiteral("sum"), centsToMoney(payment.sum)}});
    QString error;
    // Only pointers are copied; the elements still belong to the task, which has to outlive the
    // conversion.
    QList<Printing::DocElement*> pre(task.preItems.begin(), task.preItems.end());
    QList<Printing::DocElement*> post(task.postItems.begin(), task.postItems.end());
    const QJsonArray preItems = printItems(pre, &error);
    const QJsonArray postItems = printItems(post, &error);
    if (!error.isEmpty())
        return {{}, error};
    // Must come before the narrowing to int below. The largest total that passes is 2147483647,
    // that is 21474836.47 in currency units.
    if (total > INT_MAX)
        return {{}, tr("Сумма чека больше допустимой")};

    // The fallback makes a receipt kind absent from the vocabulary go out as "sell".
    QJsonObject object = withOperator(name(QStringLiteral("receiptType"), QString::number(kind), QStringLiteral("sell")), task);
    object.insert(QStringLiteral("validateMarkingCodes"), false);
    object.insert(QStringLiteral("taxationType"), name(QStringLiteral("taxation"), task.taxation));
    object.insert(QStringLiteral("electronically"), !task.print);
    object.insert(QStringLiteral("items"), items);
    object.insert(QStringLiteral("preItems"), preItems);
    object.insert(QStringLiteral("postItems"), postItems);
    object.insert(QStringLiteral("payments"), payments);
    object.insert(QStringLiteral("total"), centsToMoney(int(total)));
    if (kind >= 4) {
        // The correction's ground: its type, the base document's day and,
        // when the task has one, its number.
        object.insert(QStringLiteral("correctionType"), task.correctionTypeOrSelf());
        object.insert(QStringLiteral("correctionBaseDate"),
                      QLocale::c().toString(task.correctionBaseDay(), QStringLiteral("yyyy.MM.dd")));
        if (!task.correctionBaseNumber.isEmpty())
            object.insert(QStringLiteral("correctionBaseNumber"), task.correctionBaseNumber);
    }
    // Only one contact is sent, and the e-mail wins when both are set; with neither, "clientInfo"
    // is left out altogether.
    const QString contact = !task.clientEmail.isEmpty() ? task.clientEmail : task.clientPhone;
    if (!contact.isEmpty())
        object.insert(QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("emailOrPhone"), contact}});
    return {object, {}};
}

QJsonObject KktDeviceMembers::positionObject(const Kkt::SellTaskItem& item, int kind) const
{
    const QString unit = name(QStringLiteral("unit"), QString::number(item.measurementCode), QStringLiteral("otherUnits"));
    int paymentObject = item.paymentObject;
    // Without a code 31 becomes 30 and 33 becomes 32; with a code both stay. The change is made on
    // a local copy before the name is looked up, so the task keeps its own value.
    if (item.markcode.isEmpty() && (paymentObject == 31 || paymentObject == 33))
        paymentObject -= 1; // marked goods sold without a code count as unmarked
    QJsonObject object{
        {QStringLiteral("type"), QStringLiteral("position")},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("price"), centsToMoney(item.price)},
        {QStringLiteral("quantity"), item.quantity},
        {QStringLiteral("amount"), centsToMoney(item.amount)},
        {QStringLiteral("infoDiscountAmount"), centsToMoney(item.totalDiscount)},
        {QStringLiteral("piece"), !item.isBulk},
        {QStringLiteral("tax"), QJsonObject{{QStringLiteral("type"), name(QStringLiteral("vat"), item.vat)}}},
        {QStringLiteral("measurementUnit"), unit},
        {QStringLiteral("paymentMethod"), QStringLiteral("fullPayment")},
        {QStringLiteral("paymentObject"), name(QStringLiteral("paymentObject"), QString::number(paymentObject))},
    };
    // Quantity and unit are repeated here from the position itself; the two places must agree, so
    // change them together.
    if (!item.markcode.isEmpty()) {
        object.insert(QStringLiteral("imcParams"),
                      QJsonObject{
                          {QStringLiteral("imcType"), QStringLiteral("auto")},
                          {QStringLiteral("imc"), item.markcode},
                          {QStringLiteral("imcModeProcessing"), 0},
                          {QStringLiteral("itemEstimatedStatus"), plannedItemStatus(kind)},
                          {QStringLiteral("itemQuantity"), item.quantity},
                          {QStringLiteral("itemUnits"), unit},
                      });
    }
    const QString requisite = item.industryRequisiteValue();
    // A position carries one "industryInfo" at most: the horeca flag takes precedence, and a
    // requisite value present at the same time is not sent.
    if (item.horeca) {
        object.insert(QStringLiteral("industryInfo"),
                      QJsonObject{{QStringLiteral("fois"), QStringLiteral("048")},
                                  {QStringLiteral("date"), QStringLiteral("2022.12.29")},
                                  {QStringLiteral("number"), QStringLiteral("597")},
                                  {QStringLiteral("industryAttribute"), QStringLiteral("mode=horeca")}});
    } else if (!requisite.isEmpty()) {
        object.insert(QStringLiteral("industryInfo"),
                      QJsonObject{{QStringLiteral("fois"), QStringLiteral("030")},
                                  {QStringLiteral("date"), QStringLiteral("2023.11.21")},
                                  {QStringLiteral("number"), QStringLiteral("1944")},
                                  {QStringLiteral("industryAttribute"), requisite}});
    }
    return object;
}

QJsonArray KktDeviceMembers::printItems(const QList<Printing::DocElement*>& lines, QString* error) const
{
    return m_printItems.items(lines, error);
}

} // namespace RRElectro
