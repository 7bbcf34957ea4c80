#pragma once

#include "devices/kkt/itaskjsonbuilder.h"
#include "devices/kkt/jsonprintitems.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QString>

namespace Kkt {
class BaseSellTask;
class PrintTask;
struct SellTaskItem;
struct SellTaskAttribute;
} // namespace Kkt
namespace Printing {
struct DocElement;
struct DocTableRow;
} // namespace Printing

namespace Orbek {

// The first maker's converter: the service's tasks as the JSON tasks of the
// first driver library. Shifts and the X report carry "operator" ({"name",
// "vatin"}), cash in and out "cashSum", the clock "dateTime"; a non-fiscal
// document its print items (or one picture); a receipt its kind, taxation,
// positions (with marking and industry data), additional attributes, extra
// lines before and after, payments and total; the marking-code steps their
// requests; a custom task is its body. Money goes as currency units with
// two decimals. A task without a JSON form gives an empty object. Reads
// tasks and constant tables only; usable from any thread.
class TaskJsonBuilder : public Kkt::ITaskJsonBuilder
{
public:
    TaskJsonBuilder();
    TaskJsonBuilder(const TaskJsonBuilder&) = delete;
    TaskJsonBuilder& operator=(const TaskJsonBuilder&) = delete;

    QJsonObject build(const QSharedPointer<Kkt::ITask>& task, int lineWidthPx = 0) const override;

    QJsonObject openShift(const QString& operatorName, const QString& operatorVatin) const;
    QJsonObject closeShift(const QString& operatorName, const QString& operatorVatin) const;
    QJsonObject reportX(const QString& operatorName, const QString& operatorVatin) const;
    QJsonObject cashIn(int amount, const QString& operatorName, const QString& operatorVatin) const;
    QJsonObject cashOut(int amount, const QString& operatorName, const QString& operatorVatin) const;
    QJsonObject setDateTime(const QDateTime& at) const;
    QJsonObject openCashDrawer() const;
    QJsonObject nonFiscal(const Kkt::PrintTask& task) const;
    QJsonObject receipt(const Kkt::BaseSellTask& task) const;
    QJsonObject position(const Kkt::SellTaskItem& item, int receiptKind) const;
    QJsonObject additionalAttribute(const Kkt::SellTaskAttribute& item) const;
    QJsonObject beginMarkingCodeValidation(const QByteArray& code, int plannedStatus) const;
    QJsonObject getMarkingCodeValidationStatus() const;
    QJsonObject acceptMarkingCode() const;
    QJsonObject declineMarkingCode() const;
    QJsonObject clearMarkingCodeValidationResult() const;
    QJsonObject cancelMarkingCodeValidation() const;
    QJsonArray printItems(const QList<Printing::DocElement*>& elements) const;
    const Kkt::JsonPrintItems& printItemMaker() const { return m_printItems; }

    // The receipt kind of a sell task: 0 sale, 1 purchase, 2 sale return,
    // 3 purchase return, 4 to 7 their corrections.
    static int receiptKind(const Kkt::BaseSellTask& task);
    // The JSON task type of a task type code (and receipt operation) in the
    // vocabulary the task journal records; empty when it has none.
    static QString typeOf(int taskType, int operation = -1);

private:
    QString name(const QString& vocabulary, const QString& key, const QString& fallback = {}) const;
    QJsonObject withOperator(const QString& type, const QString& operatorName, const QString& operatorVatin) const;

    QMap<QString, QMap<QString, QString>> m_names;
    Kkt::JsonPrintItems m_printItems;
};

} // namespace Orbek
