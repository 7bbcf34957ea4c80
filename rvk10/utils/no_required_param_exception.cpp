/*
 * Builds the error from its fixed code and a text that puts the parameter's table name in brackets
 * after a Russian phrase.
 */
#include "utils/no_required_param_exception.h"

#include "fiscal_printer/name_tables.h"
#include "librvk10_constants.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

NoRequiredParamException::NoRequiredParamException(int parameterId)
    : Exception(LIBRVK_ERROR_NO_REQUIRED_PARAM,
                StringUtils::format(L"%ls (%ls)", L"Не найден обязательный параметр",
                                    FiscalPrinter::NameTables::propertyName(parameterId).c_str()))
{
}

}
