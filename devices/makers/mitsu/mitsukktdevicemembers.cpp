/*
 * Turns a task into the ordered list of text commands that carries it out, and finds in such a
 * list the command that makes the document. taskCommands picks a builder by the task's type; the
 * builders join fixed texts with commands composed from the task's values, and the list is
 * returned unsent. Words such as a tax or a unit become register codes through tables filled once
 * in the constructor and read by code(). documentCommand, makesReceipt and opensDocument work the
 * other way: they read a finished list, a custom batch included, by the text of its commands. The
 * texts written by the builders and the patterns in commandAction therefore have to change
 * together.
 */
#include "devices/makers/mitsu/mitsukktdevicemembers.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/mitsu/mitsucommands.h"
#include "devices/makers/mitsu/mitsucommandwriter.h"
#include "devices/makers/mitsu/mitsuprintdocument.h"
#include "devices/tables/mitsu-vocabulary.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace Mitsu {

namespace {

// One ADD of a position: its quantity and unit price in hundredths.
struct PositionPart
{
    double quantity;
    qint64 price;
};

// The sum the register makes of a unit price and a quantity (to the kopeck,
// halves up).
qint64 registerSum(qint64 price, double quantity)
{
    // Adding 0.5 before the floor rounds halves up: 333 at 1.5 units is 499.5 and gives 500. The
    // extra 1e-9 keeps a product that binary fractions leave a hair under a half from being
    // rounded down.
    return qint64(std::floor(double(price) * quantity + 0.5 + 1e-9));
}

// The register takes a position as unit price and quantity and makes its sum
// itself, while the order's sum of a line (a discount spread over its units)
// need not be a whole multiple of the quantity. Such a line goes as two
// positions, the lower price and, for the rest of the units, a kopeck more;
// a fractional quantity gets the unit price whose sum is the order's. The
// register's receipt then matches the order to the kopeck.
QList<PositionPart> positionParts(const Kkt::SellTaskItem& item)
{
    const QList<PositionPart> asGiven{{item.quantity, item.price}};
    // A line without a positive sum or quantity is left alone, which also keeps the divisions
    // below from dividing by zero.
    if (item.amount <= 0 || item.quantity <= 0 || registerSum(item.price, item.quantity) == item.amount)
        return asGiven;
    const double whole = std::round(item.quantity);
    // A quantity within 1e-9 of a whole number counts as whole, so noise from earlier arithmetic
    // does not send it down the fractional path. The lower bound keeps units at 1 or more.
    if (std::abs(item.quantity - whole) < 1e-9 && whole >= 1 && whole <= 1e6) {
        const qint64 units = qint64(whole);
        const qint64 price = item.amount / units;
        // The remainder is the number of units that cost a kopeck more. A sum of 1000 for 3 units
        // gives price 333 and remainder 1, so 2 units go at 333 and 1 at 334: 666 + 334 = 1000.
        const qint64 dearer = item.amount % units;
        if (dearer == 0)
            return {{whole, price}};
        return {{double(units - dearer), price}, {double(dearer), price + 1}};
    }
    // Rounding the unit price can miss the sum, so its neighbours are tried too, and registerSum
    // decides. For 0.3 units and a sum of 100 the guess is 333, and 99.9 rounds to 100, so it is
    // taken at once.
    const qint64 guess = std::llround(double(item.amount) / item.quantity);
    for (const qint64 price : {guess, guess - 1, guess + 1}) {
        if (price >= 0 && registerSum(price, item.quantity) == item.amount)
            return {{item.quantity, price}};
    }
    // Reached when none of the three prices gives the sum: for 2.5 units and 101, the prices 40,
    // 39 and 41 give 100, 98 and 103. The position then keeps the item's own price.
    return asGiven;
}

const QByteArray BeginText = QByteArrayLiteral("<DO CHECK='BEGIN'/>");
const QByteArray EndText = QByteArrayLiteral("<DO CHECK='END'/>");
// Ends both plain receipts and cash documents; documentCommand takes it as the command that makes
// them.
const QByteArray CloseText = QByteArrayLiteral("<DO CHECK='CLOSE'/>");
const QByteArray TotalText = QByteArrayLiteral("<DO CHECK='TOTAL'/>");
const QByteArray LineText = QByteArrayLiteral("<ADD LINE='0'/>");
const QByteArray PrintText = QByteArrayLiteral("<PRINT/>");
// Opens a cash document. opensDocument recognises it by the value TXT.
const QByteArray NonFiscalText = QByteArrayLiteral("<DO CHECK='TXT'/>");
const QByteArray SaveMarksText = QByteArrayLiteral("<DO Mark='SAVE'/>");

// A custom task's body: {"xml": one command} or {"batch": [{"xml": ...}, ...]}
// (a command that is not a text is sent as nothing).
QList<QByteArray> customCommands(const QJsonObject& body)
{
    // A batch array wins over "xml" when both are present. An empty array gives an empty list,
    // while a body with neither key gives a list holding one empty command.
    const QJsonValue batch = body.value(QStringLiteral("batch"));
    if (batch.isArray()) {
        QList<QByteArray> commands;
        for (const QJsonValue& element : batch.toArray())
            commands.append(element.toObject().value(QStringLiteral("xml")).toString().toUtf8());
        return commands;
    }
    return {body.value(QStringLiteral("xml")).toString().toUtf8()};
}

// The buyer's contact: "+" and the digits of the phone, else the e-mail.
QString contactText(const Kkt::BaseSellTask& task)
{
    if (task.clientPhone.isEmpty())
        return task.clientEmail;
    // Only the digits are kept and no country code is added or changed: "7 (000) 111" becomes
    // "+7000111". The phone wins when both contacts are given.
    QString digits = task.clientPhone;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return QStringLiteral("+%1").arg(digits);
}

// Takes the number made by receiptKind, where a correction is its plain kind plus 4; hence 0 and 4
// share a status, as do 2 and 6. The two buying kinds and their corrections get 255.
int markStatus(int kind)
{
    switch (kind) {
    case 0:
    case 4:
        return 1;
    case 2:
    case 6:
        return 3;
    default:
        return 255;
    }
}

// Adds one nested T1260 group to a position that is still being written. The begin and end calls
// must stay paired, or what is written next would land inside the group.
void writeIndustry(CommandWriter& writer, const char* fois, const char* date, const char* number, const QString& value)
{
    writer.begin(QStringLiteral("T1260"))
        .text(QStringLiteral("T1262"), QString::fromLatin1(fois))
        .text(QStringLiteral("T1263"), QString::fromLatin1(date))
        .text(QStringLiteral("T1264"), QString::fromLatin1(number))
        .text(QStringLiteral("T1265"), value)
        .end();
}

} // namespace

KktDeviceMembers::KktDeviceMembers()
{
    // An entry that repeats a vocabulary and key takes the place of the earlier one.
    for (const VocabularyEntry& entry : vocabulary)
        m_codes[QString::fromUtf8(entry.vocabulary)].insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.code));
}

// An unknown vocabulary and an unknown key both give an empty string, with no error. Most builders
// write that straight into the command, so a new kind, tax or unit needs its entry in the
// vocabulary table first.
QString KktDeviceMembers::code(const QString& vocabularyName, const QString& key) const
{
    return m_codes.value(vocabularyName).value(key);
}

// The place in this list is the number used as key in the "receiptType" vocabulary and by
// markStatus, so the order must not change. TYPE_RETURN is 2, and its correction 6. An unknown
// type gives 0, the same as TYPE_FULL, whether or not it is a correction.
int KktDeviceMembers::receiptKind(const Kkt::BaseSellTask& task)
{
    static const QStringList types{Kkt::BaseSellTask::TYPE_FULL, Kkt::BaseSellTask::TYPE_BUY,
                                   Kkt::BaseSellTask::TYPE_RETURN, Kkt::BaseSellTask::TYPE_BUY_RETURN};
    const int index = int(types.indexOf(task.receiptType));
    if (index < 0)
        return 0;
    return task.correction ? index + 4 : index;
}

// The answers come back one per command in this order, so moving a query changes which answer
// stands at which index.
QList<QByteArray> KktDeviceMembers::lastDocumentCommands() const
{
    return {QByteArrayLiteral("<GET INFO='F'/>"), QByteArrayLiteral("<GET INFO='0'/>"),
            QByteArrayLiteral("<GET DOC='0'/>"), QByteArrayLiteral("<GET REG='?'/>"),
            QByteArrayLiteral("<GET INFO='O'/>")};
}

// Number 123 gives <GET DOC='123'/>. Number 0 gives the same text as the document query in
// lastDocumentCommands.
QByteArray KktDeviceMembers::fiscalDocumentCommand(qint64 number)
{
    return QByteArrayLiteral("<GET DOC='") + QByteArray::number(number) + QByteArrayLiteral("'/>");
}

namespace {

// What a command does, as its element and first attribute tell it:
// "CHECK=OPEN", "CHECK=CLOSE", "SHIFT", "CASH" ...; empty for the rest.
QString commandAction(const QByteArray& command)
{
    // The patterns ignore case and extra spaces and take either quote, since a custom command is
    // written by hand. They are anchored at the start, so only the first attribute counts: CHECK
    // has to be written before TYPE or TAX to be seen.
    static const QRegularExpression check(QStringLiteral("^\\s*<\\s*do\\s+check\\s*=\\s*['\"](\\w+)['\"]"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression shift(QStringLiteral("^\\s*<\\s*do\\s+shift\\s*="),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cash(QStringLiteral("^\\s*<\\s*add\\s+cash\\s*="),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(command);
    if (const QRegularExpressionMatch match = check.match(text); match.hasMatch())
        return QStringLiteral("CHECK=") + match.captured(1).toUpper();
    if (shift.match(text).hasMatch())
        return QStringLiteral("SHIFT");
    if (cash.match(text).hasMatch())
        return QStringLiteral("CASH");
    return {};
}

// Commands without a known action keep their place as empty strings, so an index in the result is
// also the index of the command. documentCommand relies on this.
QStringList commandActions(const QList<QByteArray>& commands)
{
    QStringList actions;
    for (const QByteArray& command : commands)
        actions.append(commandAction(command));
    return actions;
}

} // namespace

// Gives the index of the command that makes the document, or -1 when the list makes none or never
// reaches that command. Actions CHECK=TXT, CASH, CHECK=CLOSE and an empty one give 2, so a failure
// at index 3, the printing, comes after the document was made.
qsizetype KktDeviceMembers::documentCommand(const QList<QByteArray>& commands)
{
    const QStringList actions = commandActions(commands);
    if (const qsizetype shift = actions.indexOf(QStringLiteral("SHIFT")); shift >= 0)
        return shift;
    // The search for the closing starts at the opening, so a CLOSE standing earlier in a batch is
    // not mistaken for this receipt's.
    if (const qsizetype open = actions.indexOf(QStringLiteral("CHECK=OPEN")); open >= 0)
        return actions.indexOf(QStringLiteral("CHECK=CLOSE"), open);
    // A correction is made by its payment: receiptCommands sends no CLOSE for one.
    if (const qsizetype correction = actions.indexOf(QStringLiteral("CHECK=CORR")); correction >= 0)
        return actions.indexOf(QStringLiteral("CHECK=PAY"), correction);
    if (const qsizetype cash = actions.indexOf(QStringLiteral("CASH")); cash >= 0)
        return actions.indexOf(QStringLiteral("CHECK=CLOSE"), cash);
    return -1;
}

bool KktDeviceMembers::makesReceipt(const QList<QByteArray>& commands)
{
    const QStringList actions = commandActions(commands);
    return actions.contains(QStringLiteral("CHECK=OPEN")) || actions.contains(QStringLiteral("CHECK=CORR"));
}

// Wider than makesReceipt: cash documents count here as well, because they begin with
// NonFiscalText. Shift commands and reports count in neither.
bool KktDeviceMembers::opensDocument(const QList<QByteArray>& commands)
{
    const QStringList actions = commandActions(commands);
    return makesReceipt(commands) || actions.contains(QStringLiteral("CHECK=TXT"));
}

// The casts are unchecked, so the type field must agree with the task's real class. A type with no
// case gives an empty list, not an error.
QList<QByteArray> KktDeviceMembers::taskCommands(const QSharedPointer<Kkt::ITask>& task) const
{
    switch (task->type) {
    case Kkt::OpenShift:
        return openShiftCommands(task->operatorName, task->operatorVatin);
    case Kkt::CloseShift:
        return closeShiftCommands(task->operatorName, task->operatorVatin);
    case Kkt::CashIn:
        return cashInCommands(static_cast<const Kkt::CashInTask&>(*task).sum);
    case Kkt::CashOut:
        return cashOutCommands(static_cast<const Kkt::CashOutTask&>(*task).sum);
    case Kkt::XReport:
        return xReportCommands();
    case Kkt::SyncDataTime:
        // The clock is read when the list is built, not when the command is sent, so time spent
        // waiting in between is not made up for.
        return dateTimeCommands(QDateTime::currentDateTime());
    case Kkt::OpenCashDraw:
        return cashDrawerCommands();
    case Kkt::Print:
        return printCommands(static_cast<const Kkt::PrintTask&>(*task));
    case Kkt::Sell:
        return receiptCommands(static_cast<const Kkt::BaseSellTask&>(*task));
    case Kkt::MarkingCheck: {
        const auto& check = static_cast<const Kkt::MarkingCheckTask&>(*task);
        // With save false the list ends at the request, and SaveMarksText is left out.
        return markingCheckCommands(check.code, check.itemEstimatedStatus, false);
    }
    case 12:
        return clearMarkingCommands();
    case 13:
        return cancelMarkingCommands();
    case Kkt::Custom:
        return customCommands(static_cast<const Kkt::CustomTask&>(*task).body);
    default:
        return {};
    }
}

// The cashier goes first so that the shift command follows a named operator. Printing is a
// separate last command, so its failure comes after the one documentCommand points at.
QList<QByteArray> KktDeviceMembers::shiftCommands(const QString& action, const QString& operatorName,
                                                  const QString& operatorVatin) const
{
    return {cashierCommand(operatorName, operatorVatin), shiftCommand(action), PrintText};
}

QList<QByteArray> KktDeviceMembers::openShiftCommands(const QString& operatorName, const QString& operatorVatin) const
{
    return shiftCommands(QStringLiteral("OPEN"), operatorName, operatorVatin);
}

QList<QByteArray> KktDeviceMembers::closeShiftCommands(const QString& operatorName, const QString& operatorVatin) const
{
    return shiftCommands(QStringLiteral("CLOSE"), operatorName, operatorVatin);
}

QList<QByteArray> KktDeviceMembers::cashCommands(int amount, bool income) const
{
    return {NonFiscalText, cashCommand(amount, income), CloseText, PrintText};
}

QList<QByteArray> KktDeviceMembers::cashInCommands(int amount) const
{
    return cashCommands(amount, true);
}

QList<QByteArray> KktDeviceMembers::cashOutCommands(int amount) const
{
    return cashCommands(amount, false);
}

// No command here has an action known to commandAction, so a failed report counts neither as an
// open document nor as a made one.
QList<QByteArray> KktDeviceMembers::xReportCommands() const
{
    return {QByteArrayLiteral("<MAKE REPORT='X'/>"), PrintText};
}

// Writes the time as it stands in the given value, without an offset; taskCommands passes local
// time.
QList<QByteArray> KktDeviceMembers::dateTimeCommands(const QDateTime& at) const
{
    return {CommandWriter(QStringLiteral("SET"))
                .attribute(QStringLiteral("DATE"), at.toString(QStringLiteral("yyyy-MM-dd")))
                .attribute(QStringLiteral("Time"), at.toString(QStringLiteral("hh:mm:ss")))
                .command()};
}

QList<QByteArray> KktDeviceMembers::cashDrawerCommands() const
{
    return {QByteArrayLiteral("<DEVICE JOB='4'/>")};
}

QList<QByteArray> KktDeviceMembers::printCommands(const Kkt::PrintTask& task) const
{
    return PrintDocument::commands(task);
}

// CHECK must stay the first attribute, since commandAction looks for it only there. The value,
// CORR or OPEN, later decides whether documentCommand looks for the payment or the closing.
QByteArray KktDeviceMembers::openReceiptCommand(const Kkt::BaseSellTask& task, int kind) const
{
    CommandWriter writer(QStringLiteral("DO"));
    writer.attribute(QStringLiteral("CHECK"), task.correction ? QStringLiteral("CORR") : QStringLiteral("OPEN"))
        .attribute(QStringLiteral("TYPE"), code(QStringLiteral("receiptType"), QString::number(kind)))
        .attribute(QStringLiteral("TAX"), code(QStringLiteral("taxation"), task.taxation));
    if (task.correction) {
        // The correction's type and the base document's day.
        writer.text(QStringLiteral("T1173"), code(QStringLiteral("correctionType"), task.correctionTypeOrSelf()))
            .begin(QStringLiteral("T1174"))
            .text(QStringLiteral("T1178"), task.correctionBaseDay().toString(QStringLiteral("yyyy-MM-dd")))
            .end();
    }
    return writer.command();
}

// Builds the whole receipt in sending order: cashier, opening, contact, positions, total, payment,
// closing, print. A correction goes without BEGIN, END and CLOSE. The items are dereferenced
// unchecked, so the list must hold no null.
QList<QByteArray> KktDeviceMembers::receiptCommands(const Kkt::BaseSellTask& task) const
{
    const int kind = receiptKind(task);
    QList<QByteArray> commands{cashierCommand(task.operatorName, task.operatorVatin), openReceiptCommand(task, kind)};
    if (!task.correction)
        commands.append(BeginText);
    if (!task.clientPhone.isEmpty() || !task.clientEmail.isEmpty()) {
        commands.append(CommandWriter(QStringLiteral("ADD"))
                            .attribute(QStringLiteral("DATA"), QString())
                            .text(QStringLiteral("T1008"), contactText(task))
                            .command());
    }
    bool marked = false;
    for (const Kkt::SellRecord* record : task.items) {
        if (record->kind == Kkt::SellAttribute) {
            const auto& attribute = static_cast<const Kkt::SellTaskAttribute&>(*record);
            commands.append(CommandWriter(QStringLiteral("ADD"))
                                .attribute(QStringLiteral("DATA"), QString())
                                .text(QStringLiteral("T1192"), attribute.value)
                                .command());
            commands.append(LineText);
            continue;
        }
        // Records of other kinds are passed over silently and leave nothing on the receipt.
        if (record->kind != Kkt::SellPosition)
            continue;
        const auto& item = static_cast<const Kkt::SellTaskItem&>(*record);
        if (!item.markcode.isEmpty()) {
            marked = true;
            // The mark is sent before the ADD of its position, and once per item even when the
            // position is split in two. Latin-1 keeps each character up to U+00FF, control
            // separators included, as one byte.
            commands.append(markSetCommand(item.markcode.toLatin1(), markStatus(kind)));
        }
        const QString industry = item.industryRequisiteValue();
        // Usually one part. When the sum does not divide evenly, both parts repeat the same name,
        // tax, unit and industry value and differ only in quantity and price.
        for (const PositionPart& part : positionParts(item)) {
            CommandWriter writer(QStringLiteral("ADD"));
            writer.attribute(QStringLiteral("Item"), quantityText(part.quantity))
                .attribute(QStringLiteral("Tax"), code(QStringLiteral("vat"), item.vat))
                .attribute(QStringLiteral("Price"), QString::number(part.price))
                .attribute(QStringLiteral("Unit"), code(QStringLiteral("unit"), QString::number(item.measurementCode)))
                .attribute(QStringLiteral("Type"), QStringLiteral("1"))
                .text(QStringLiteral("Name"), item.name);
            // The horeca flag wins: an item that also has an industry value gets only the horeca
            // group.
            if (item.horeca)
                writeIndustry(writer, "048", "2022.12.29", "597", QStringLiteral("mode=horeca"));
            else if (!industry.isEmpty())
                writeIndustry(writer, "030", "2023.11.21", "1944", industry);
            commands.append(writer.command());
            commands.append(LineText);
        }
    }
    commands.append(TotalText);
    // Payments of one kind are added up, and a kind outside 0 to 3 counts as kind 1. Sums of 500
    // of kind 0, 300 of kind 1 and 200 of kind 7 give 500, 500, 0, 0.
    qint64 paid[4] = {0, 0, 0, 0};
    for (const Kkt::SellPayment& payment : task.payments)
        paid[payment.kind >= 0 && payment.kind <= 3 ? payment.kind : 1] += payment.sum;
    // Sent even when there are no payments, with four zeros; for a correction this is the command
    // that makes the document.
    commands.append(payCommand(paid[0], paid[1], paid[2], paid[3]));
    if (!task.correction) {
        commands.append(EndText);
        commands.append(CloseText);
    }
    commands.append(PrintText);
    // Comes after the print, so the marks stay in place until the receipt that uses them is
    // finished.
    if (marked)
        commands.append(clearMarkingCommands());
    return commands;
}

// The three commands go in a fixed order: try the mark, get it, then make the request with the
// status. The status is looked up by statusIndex; a missing or non-numeric code is sent as 0.
QList<QByteArray> KktDeviceMembers::markingCheckCommands(const QByteArray& markingCode, int statusIndex, bool save) const
{
    const QString status = code(QStringLiteral("markStatus"), QString::number(statusIndex));
    QList<QByteArray> commands{markTryCommand(markingCode), markGetCommand(markingCode),
                               markRequestCommand(status.isEmpty() ? 0 : status.toInt())};
    if (save)
        commands.append(SaveMarksText);
    return commands;
}

QList<QByteArray> KktDeviceMembers::clearMarkingCommands() const
{
    return {QByteArrayLiteral("<Do MARK='CLEAR'/>")};
}

QList<QByteArray> KktDeviceMembers::cancelMarkingCommands() const
{
    return {QByteArrayLiteral("<Do Mark='CLEAR'/>")};
}

QList<QByteArray> KktDeviceMembers::resetMarkingCommands() const
{
    return {QByteArrayLiteral("<Do Mark='RESET'/>")};
}

} // namespace Mitsu
