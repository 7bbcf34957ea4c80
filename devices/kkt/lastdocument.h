#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Kkt {

class BaseSellTask;

// The register's last fiscal document as the register reports it, in one form
// for every register family: the answer of LastDocumentTask. A field the
// register did not give keeps its "unknown" value (-1, 0 or empty as noted).
struct LastDocument
{
    // Document types, as the answer names them.
    static inline const QString Sell = QStringLiteral("sell");
    static inline const QString SellReturn = QStringLiteral("sellReturn");
    static inline const QString SellCorrection = QStringLiteral("sellCorrection");
    static inline const QString SellReturnCorrection = QStringLiteral("sellReturnCorrection");
    static inline const QString OpenShift = QStringLiteral("openShift");
    static inline const QString CloseShift = QStringLiteral("closeShift");
    static inline const QString CashIn = QStringLiteral("cashIn");
    static inline const QString CashOut = QStringLiteral("cashOut");
    static inline const QString Other = QStringLiteral("other");

    // The number of the last fiscal document in the fiscal storage (its
    // document counter); 0 when the storage holds none; -1 unknown.
    qint64 documentNumber = -1;
    // Its fiscal sign as the register prints it (digits); empty unknown.
    QString fiscalSign;
    // One of the types above; empty unknown.
    QString documentType;
    // Its total in kopecks (hundredths); -1 unknown.
    qint64 total = -1;
    // When the register made it, Unix seconds on the register's clock; 0 unknown.
    qint64 dateTime = 0;
    // The receipt's number within its shift, and the shift's number; -1 unknown.
    qint64 receiptNumber = -1;
    qint64 shiftNumber = -1;
    // A document is open on the register now (begun, not closed): 1 yes,
    // 0 no, -1 unknown.
    int openDocument = -1;
    // A receipt of this terminal's was open when the register was asked, and
    // the driver cancelled it before the register told the rest: the register
    // is free again and made nothing of it. Where the register answers its
    // link in order, nothing of that receipt is still to come; where every
    // request takes a connection of its own, a command given up on (another
    // position, the closing one) may still reach the register later, and this
    // proves nothing by itself.
    bool cancelledOpen = false;
    // The register's and the fiscal storage's numbers; empty unknown.
    QString registerNumber;
    QString fnNumber;

    // What the register tells of a receipt beyond its type and total, where
    // it reads its document back: its positions in their order (empty
    // unknown), the sum paid otherwise than in cash (kopecks; -1 unknown) and
    // the operator's name (empty unknown). They are compared with the task;
    // another terminal's receipt may have the same, so they never name the
    // sale by themselves (the sale's mark below does).
    struct Line
    {
        QString name;
        qint64 quantity = -1; // thousandths of the unit
        qint64 amount = -1;   // the position's sum in kopecks
        bool operator==(const Line& other) const = default;
    };
    QList<Line> lines;
    qint64 nonCash = -1;
    QString operatorName;

    // The requisite that names the sale a document was made for: a user
    // attribute (tag 1084) of the name SaleMarkName whose value is the sale
    // task's own mark (BaseSellTask::saleMark). Where the register reads the
    // document back whole, `marksRead` is true and `saleMark` holds the mark
    // the document carries (empty: it carries none); elsewhere the register
    // cannot tell, and both stay unknown.
    static inline const QString SaleMarkName = QStringLiteral("Идентификатор продажи");
    QString saleMark;
    bool marksRead = false;

    // The register told its document counter.
    bool knowsNumber() const { return documentNumber >= 0; }

    // The keys: "document_number", "fiscal_sign", "document_type", "total",
    // "date_time", "receipt_number", "shift_number", "open_document",
    // "cancelled_open" (present only when true),
    // "register_number", "fn_number", "lines" (objects of "name", "quantity",
    // "amount"), "non_cash", "operator", "sale_mark" (present, maybe empty,
    // when the marks were read); an unknown field is left out.
    QJsonObject toJson() const;
    // The reverse of toJson(); a key that is missing, or of another JSON type
    // than it should be, reads as unknown (a line of another form makes all
    // the lines unknown).
    static LastDocument fromJson(const QJsonObject& object);

    // The positions of a receipt task, and those of a receipt in the first
    // maker's JSON task form (its "items" of type "position"), as a register
    // that reads its documents back tells them.
    static QList<Line> linesOf(const BaseSellTask& receipt);
    static QList<Line> linesOfTask(const QJsonObject& task);
    // The sum a receipt task pays otherwise than in cash (kopecks), and the
    // same of the first maker's JSON task ("payments" of another type than
    // "cash"; -1 when it has none listed).
    static qint64 nonCashOf(const BaseSellTask& receipt);
    static qint64 nonCashOfTask(const QJsonObject& task);
    // The sale's mark of a receipt in the first maker's JSON task form (its
    // "userAttribute" item of the name SaleMarkName); empty for none.
    static QString saleMarkOfTask(const QJsonObject& task);
    // The form in which two texts of one fiscal sign compare: its digits
    // without leading zeros (a register may give "0934137851" in one answer
    // and "934137851" in another); empty for no sign or a sign of zeros.
    static QString signKey(const QString& sign);
    // The form in which a fiscal sign is kept: as the register prints it,
    // ten digits with the leading zeros ("934137851" is "0934137851"); empty
    // for no sign or a sign of zeros; a text that is no sign of that form
    // (letters, more than ten digits) as it came.
    static QString printedSign(const QString& sign);
};

} // namespace Kkt
