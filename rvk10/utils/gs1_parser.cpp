#include "utils/gs1_parser.h"

#include <map>

#include "librvk10_constants.h"
#include "utils/exception.h"
#include "utils/reg_exp.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

namespace {

struct GS1Lookup {
    std::map<std::uint32_t, const GS1Parser::GS1TagDescription *> byTag;
    std::uint64_t limit = 1;  // 10 to the power of the digits of the largest identifier
};

const GS1Lookup &gs1Lookup()
{
    static const GS1Lookup lookup = [] {
        GS1Lookup built;
        std::uint32_t largest = 0;
        for (std::size_t i = 0; i < GS1Parser::GS1TagsCount; ++i) {
            built.byTag[GS1Parser::GS1Tags[i].tag] = &GS1Parser::GS1Tags[i];
            largest = std::max(largest, GS1Parser::GS1Tags[i].tag);
        }
        for (; largest > 0; largest /= 10)
            built.limit *= 10;
        return built;
    }();
    return lookup;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}

std::vector<GS1Parser::GS1Tag> GS1Parser::parseTags(const std::string &code)
{
    const GS1Lookup &lookup = gs1Lookup();
    std::vector<GS1Tag> result;
    std::size_t position = 0;
    while (position < code.size()) {
        const std::size_t start = code[position] == GS ? position + 1 : position;
        std::uint64_t number = 0;
        std::size_t i = start;
        int digits = 0;
        while (i < code.size() && isDigit(code[i]) && number < lookup.limit) {
            if (digits >= 2 && lookup.byTag.count(static_cast<std::uint32_t>(number)))
                break;
            number = number * 10 + static_cast<std::uint64_t>(code[i] - '0');
            ++digits;
            ++i;
        }
        const auto found = lookup.byTag.find(static_cast<std::uint32_t>(number));
        if (digits == 0 || number > UINT32_MAX || found == lookup.byTag.end())
            throw Exception(LIBRVK_ERROR_INVALID_GS1,
                            StringUtils::format(L"Неизвестный тег (%d)", digits == 0 ? 0 : static_cast<int>(number)));
        const GS1TagDescription &description = *found->second;
        std::string value;
        if (!description.variable) {
            value = code.substr(i, static_cast<std::size_t>(description.length));
            position = i + value.size();
        } else if (i >= code.size() || code[i] == GS) {
            position = i + 1;
        } else {
            std::size_t end = i;
            while (end < code.size() && end - i < static_cast<std::size_t>(description.length) && code[end] != GS)
                ++end;
            value = code.substr(i, end - i);
            position = end + 1;
        }
        if (!RegExp::match(description.pattern, value))
            throw Exception(LIBRVK_ERROR_INVALID_GS1,
                            StringUtils::format(L"Значение тега %d не прошло проверку", static_cast<int>(number)));
        result.push_back(GS1Tag{static_cast<std::uint32_t>(number), value, static_cast<std::uint32_t>(start)});
    }
    return result;
}

std::vector<GS1Parser::GS1Tag> GS1Parser::parseTagsMetro(const std::string &code)
{
    std::vector<GS1Tag> result;
    std::size_t k = 0;
    while (k < code.size()) {
        if (code[k] != GS) {
            ++k;
            continue;
        }
        if (code.size() - k - 1 < 2)
            break;
        if (!isDigit(code[k + 1]) || !isDigit(code[k + 2])) {
            ++k;
            continue;
        }
        const std::size_t next = code.find(GS, k + 3);
        const std::uint32_t tag = static_cast<std::uint32_t>((code[k + 1] - '0') * 10 + (code[k + 2] - '0'));
        result.push_back(GS1Tag{tag, code.substr(k + 3, next == std::string::npos ? std::string::npos : next - k - 3),
                                static_cast<std::uint32_t>(k + 1)});
        if (next == std::string::npos)
            break;
        k = next;
    }
    return result;
}

}
