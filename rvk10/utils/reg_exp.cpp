#include "utils/reg_exp.h"

#include <regex>

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

bool RegExp::match(const std::string &pattern, const std::string &text)
{
    try {
        const std::regex expression(pattern, std::regex::ECMAScript);
        return std::regex_search(text, expression);
    } catch (const std::regex_error &e) {
        throw Exception(LIBRVK_ERROR_INTERNAL, StringUtils::format(L"Ошибка регулярного выражения: %ls",
                                                                   Encodings::to_wchar(e.what(), Encodings::UTF8).c_str()));
    }
}

}
