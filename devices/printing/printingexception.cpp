/*
 * Keeps just the failure number and looks up its row in printingErrorTexts whenever a text is
 * asked for, so the wording follows the translation in force at that moment.
 */
#include "devices/printing/printingexception.h"

#include "devices/shared/tablerow.h"
#include "devices/tables/printing-error-texts.h"

#include <QCoreApplication>

namespace {

const Printing::PrintingErrorText* rowOf(int type)
{
    return KktPrintingShared::findRow(Printing::printingErrorTexts, &Printing::PrintingErrorText::type, type);
}

} // namespace

PrintingException::PrintingException(int type) : m_type(type) {}

QString PrintingException::message() const
{
    const Printing::PrintingErrorText* row = rowOf(m_type);
    // A number without a row still gets a general message, while description() stays empty.
    return QCoreApplication::translate("QObject", row ? row->message : "Неизвестная ошибка принтера");
}

QString PrintingException::description() const
{
    const Printing::PrintingErrorText* row = rowOf(m_type);
    return row && *row->description ? QCoreApplication::translate("QObject", row->description) : QString();
}
