/*
 * Builds the error from its code and one line: a fixed Russian phrase, the name and the bracketed
 * reason.
 */
#include "utils/not_loaded_exception.h"

#include "librvk10_constants.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

NotLoadedException::NotLoadedException(const std::wstring &name, const std::wstring &reason)
    : Exception(LIBRVK_ERROR_NOT_LOADED,
                StringUtils::format(L"%ls %ls (%ls)", L"Не удалось загрузить библиотеку", name.c_str(), reason.c_str()))
{
}

}
