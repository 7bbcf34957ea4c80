#include "services/marking_code.h"

#include <string>
#include <vector>

#include "fiscal_printer/fiscal_printer.h"
#include "utils/encodings.h"
#include "utils/gs1_parser.h"
#include "utils/logger.h"
#include "utils/reg_exp.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::GS1Parser;

namespace {

const char *const UNWRAP_MARKERS[] = {"\x1d" "37", "\x1d" "95", "\x1d" "96", "\x1d" "97", "\x1d" "98", "\x1d" "99"};

std::wstring text(const std::string &bytes)
{
    return Utils::Encodings::to_wchar(bytes, Utils::Encodings::UTF8);
}

bool isIndustryOrCount(std::uint32_t tag)
{
    return tag == 37 || (tag >= 95 && tag <= 99);
}

std::string doubledAmpersands(const std::string &part)
{
    std::string result;
    for (char c : part) {
        result += c;
        if (c == '&')
            result += '&';
    }
    return result;
}

void logFound(std::uint32_t tag, const std::wstring &value)
{
    Logger::instance()->info(FiscalPrinter::TAG, L"Найден реквизит %02d - %ls", static_cast<int>(tag), value.c_str());
}

}

void unwrapMarkingCode(MarkingCode &code)
{
    const std::string s = code.code.asCString();
    if (s.size() < 3)
        return;
    bool marked = false;
    for (const char *marker : UNWRAP_MARKERS)
        marked = marked || s.find(marker) != std::string::npos;
    if (!marked)
        return;

    Logger *log = Logger::instance();
    const std::vector<GS1Parser::GS1Tag> fields = GS1Parser::parseTagsMetro(s);
    std::vector<std::string> requisiteParts;
    if (fields.empty()) {
        code.grouped = false;
    } else {
        long first = -1;
        bool found = false;
        bool replaced = false;
        for (const GS1Parser::GS1Tag &field : fields) {
            if (isIndustryOrCount(field.tag) && first == -1)
                first = field.position;
            const std::wstring value = text(field.value);
            switch (field.tag) {
            case 2:
                code.code = Utils::CmdBuf::fromString(field.value);
                replaced = true;
                logFound(field.tag, value);
                found = true;
                break;
            case 37:
                code.groupCount = std::atoi(field.value.c_str());
                log->info(FiscalPrinter::TAG, L"Найден реквизит 37 - %d", code.groupCount);
                found = true;
                break;
            case 95:
            case 97:
                if (field.value.size() >= (field.tag == 95 ? 4u : 33u)) {
                    log->error(FiscalPrinter::TAG, L"Найден реквизит %d - некорректная длина %d", static_cast<int>(field.tag),
                               static_cast<int>(field.value.size()));
                    return;
                }
                (field.tag == 95 ? code.industryInfo.authorityId : code.industryInfo.documentNumber) = value;
                logFound(field.tag, value);
                break;
            case 96:
                if (!Utils::RegExp::match("[0-9]{2}.[0-9]{2}.[0-9]{4}", field.value)) {
                    log->error(FiscalPrinter::TAG, L"Реквизит 96 не соответствует формату ДД.ММ.ГГГГ - %ls", value.c_str());
                    return;
                }
                code.industryInfo.documentDate = value;
                logFound(field.tag, value);
                break;
            case 98:
            case 99: {
                const std::string part = doubledAmpersands((field.tag == 98 ? "UUID=" : "Time=") + field.value);
                requisiteParts.push_back(part);
                logFound(field.tag, text(part));
                break;
            }
            default:
                if (first != -1) {
                    log->error(FiscalPrinter::TAG,
                               L"Ошибка разбора, начат разбор тегов 95-99, встретился недопустимый тег %d. Разбор "
                               L"прекращен, отраслевой реквизит не будет сформирован",
                               static_cast<int>(field.tag));
                    return;
                }
                break;
            }
        }
        code.grouped = found;
        // The field positions are those of the scanned text: once field 02 has replaced the
        // code, that value already ends at its separator and there is nothing to cut.
        if (first != -1 && !replaced) {
            const std::size_t cut = code.code[static_cast<int>(first - 1)] == GS1Parser::GS ? first - 1 : first;
            code.code = code.code.left(cut);
        }
        if (found && code.code.size() >= 2 && code.code[0] == '0' && code.code[1] == '2')
            code.code.remove(0, 2);
    }
    log->info(FiscalPrinter::TAG, L"Сформирован КМ - %ls", text(code.code.asCString()).c_str());
    if (!requisiteParts.empty()) {
        std::string joined;
        for (const std::string &part : requisiteParts)
            joined += (joined.empty() ? "" : "&") + part;
        code.industryInfo.requisiteValue = text(joined);
    }
}

}
