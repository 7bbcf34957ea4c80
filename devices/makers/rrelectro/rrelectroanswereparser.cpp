#include "devices/makers/rrelectro/rrelectroanswereparser.h"

#include "devices/kkt/registernumbers.h"

#include <QJsonObject>

KktFiscalResult RRElectroAnswereParser::parse(const QJsonObject& answer)
{
    KktFiscalResult result = Kkt::FiscalParamsParser::parse(answer);
    const QJsonObject params = answer.value(QStringLiteral("fiscalParams")).toObject();
    const qint64 number = Kkt::documentNumber(Kkt::wholeNumber(params.value(QStringLiteral("fiscalDocumentNumber"))));
    // The result holds a document number in an int: one beyond it is unknown too.
    result.documentNumber = number > 0 && number <= 2147483647 ? int(number) : 0;
    result.documentSign = Kkt::fiscalSign(params.value(QStringLiteral("fiscalDocumentSign")).toString());
    return result;
}
