/*
 * Turns a failure code into translated user texts by looking it up in the kktErrorTexts table. The
 * exception keeps only the code, number and text; the wording is found anew at each call.
 */
#include "devices/kkt/kktexception.h"

#include "devices/shared/tablerow.h"
#include "devices/tables/kkt-error-texts.h"

#include <QCoreApplication>

namespace {

const Kkt::KktErrorText* rowOf(int code)
{
    return KktPrintingShared::findRow(Kkt::kktErrorTexts, &Kkt::KktErrorText::code, code);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

KktException::KktException(int code, int errorNumber, const QString& text)
    : m_code(code), m_errorNumber(errorNumber), m_text(text)
{
}

QString KktException::message() const
{
    const Kkt::KktErrorText* row = rowOf(m_code);
    if (!row)
        return tr("Неизвестная ошибка ККТ");
    // Only this message has places for the register's own number and text. Both are filled in one
    // call, so a "%1" inside m_text is not replaced in turn.
    if (m_code == -6)
        return tr(row->message).arg(QString::number(m_errorNumber), m_text);
    return tr(row->message);
}

QString KktException::description() const
{
    const Kkt::KktErrorText* row = rowOf(m_code);
    return row && *row->description ? tr(row->description) : QString();
}
