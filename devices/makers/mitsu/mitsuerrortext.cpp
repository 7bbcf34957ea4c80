/*
 * Finds the row of an error number in a constant table and translates its text at each call.
 */
#include "devices/makers/mitsu/mitsuerrortext.h"

#include "devices/shared/tablerow.h"
#include "devices/tables/mitsu-error-texts.h"

#include <QObject>

namespace Mitsu {

QString errorText(int code)
{
    const ErrorText* row = KktPrintingShared::findRow(errorTexts, &ErrorText::code, code);
    return row ? QObject::tr(row->text) : QObject::tr("Неизвестная ошибка");
}

} // namespace Mitsu
