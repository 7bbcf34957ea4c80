// Status, counters and identification of the protocol 5.0 device.
#include "protocol50/orbek50_fiscal_printer.h"

#include <sstream>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

int driverTaxTypeToEcr(int taxType)
{
    switch (taxType) {
    case LIBRVK_TAX_VAT18:
    case LIBRVK_TAX_VAT20:
        return 1;
    case LIBRVK_TAX_VAT10:
        return 2;
    case LIBRVK_TAX_VAT118:
    case LIBRVK_TAX_VAT120:
        return 3;
    case LIBRVK_TAX_VAT110:
        return 4;
    case LIBRVK_TAX_VAT0:
        return 5;
    case LIBRVK_TAX_NO:
        return 6;
    case LIBRVK_TAX_VAT5:
        return 7;
    case LIBRVK_TAX_VAT7:
        return 8;
    case LIBRVK_TAX_VAT105:
        return 9;
    case LIBRVK_TAX_VAT107:
        return 10;
    case LIBRVK_TAX_VAT22:
        return 11;
    case LIBRVK_TAX_VAT122:
        return 12;
    default:
        throw Utils::Exception(LIBRVK_ERROR_INVALID_TAX_TYPE, std::wstring());
    }
}

int Orbek50FiscalPrinter::receiptTypeOfDocument(unsigned documentCode)
{
    switch (documentCode) {
    case 1:
        return LIBRVK_RT_SELL;
    case 2:
        return LIBRVK_RT_SELL_RETURN;
    case 3:
        return LIBRVK_RT_BUY;
    case 4:
        return LIBRVK_RT_BUY_RETURN;
    case 12:
        return LIBRVK_RT_SELL_CORRECTION;
    case 13:
        return LIBRVK_RT_SELL_RETURN_CORRECTION;
    case 14:
        return LIBRVK_RT_BUY_CORRECTION;
    case 15:
        return LIBRVK_RT_BUY_RETURN_CORRECTION;
    default:
        return LIBRVK_RT_CLOSED;
    }
}

bool Orbek50FiscalPrinter::isDrawerOpened()
{
    const Fields answer = queryFiscal('q', '1');
    const bool opened = !answer.empty() && Orbek50Fields::string(answer[0]) == "1";
    return settings().InvertCashDrawerStatus ? !opened : opened;
}

std::uint64_t Orbek50FiscalPrinter::doGetPrinterStatus()
{
    const Fields answer = queryFiscal('0', '2');
    return static_cast<std::uint64_t>(Orbek50Fields::unsignedAt(answer, 0)) |
           (static_cast<std::uint64_t>(Orbek50Fields::unsignedAt(answer, 1)) << 32);
}

std::vector<std::wstring> Orbek50FiscalPrinter::doGetFirmwareVersionList()
{
    return firmwareVersionsOf(queryFiscal('2', '2'));
}

std::vector<std::wstring> Orbek50FiscalPrinter::firmwareVersionsOf(const Fields &answer)
{
    std::vector<std::wstring> versions;
    for (const Utils::CmdBuf &field : answer)
        versions.push_back(Utils::Encodings::to_wchar(Orbek50Fields::string(field), Utils::Encodings::CP866));
    return versions;
}

std::int64_t Orbek50FiscalPrinter::doGetDateTime(bool clockFaultIsZero)
{
    try {
        const Fields answer = queryFiscal('A', '1', {}, 0, -1, QUERY_NO_CLOCK_RECOVERY);
        return answer.empty() ? 0 : convertDateTimeToUnix(Orbek50Fields::string(answer[0]), false);
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_RTC_FAULT && clockFaultIsZero)
            return 0;
        throw;
    }
}

void Orbek50FiscalPrinter::doGetCounters(int *shiftNumber, int *documentNumber, int *receiptNumber)
{
    const Fields answer = queryFiscal('1', '1');
    if (shiftNumber)
        *shiftNumber = Orbek50Fields::unsignedAt(answer, 0);
    if (documentNumber)
        *documentNumber = Orbek50Fields::unsignedAt(answer, 1);
    if (receiptNumber)
        *receiptNumber = Orbek50Fields::unsignedAt(answer, 2);
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::getShiftCounters(int receiptType)
{
    const char *group = nullptr;
    switch (receiptType) {
    case LIBRVK_RT_CLOSED:
        group = "8";
        break;
    case LIBRVK_RT_SELL:
        group = "1";
        break;
    case LIBRVK_RT_SELL_RETURN:
        group = "2";
        break;
    case LIBRVK_RT_BUY:
        group = "3";
        break;
    case LIBRVK_RT_BUY_RETURN:
        group = "4";
        break;
    case LIBRVK_RT_SELL_CORRECTION:
        group = "9";
        break;
    case LIBRVK_RT_SELL_RETURN_CORRECTION:
        group = "10";
        break;
    case LIBRVK_RT_BUY_CORRECTION:
        group = "11";
        break;
    case LIBRVK_RT_BUY_RETURN_CORRECTION:
        group = "12";
        break;
    default:
        throw Utils::Exception(LIBRVK_ERROR_INVALID_RECEIPT_TYPE, std::wstring());
    }
    return queryFiscal('1', '4', {Utils::CmdBuf(group, std::char_traits<char>::length(group))});
}

std::pair<std::wstring, std::wstring> Orbek50FiscalPrinter::doGetDeviceInfo()
{
    return deviceInfoOf(queryFiscal('2', '1'));
}

std::pair<std::wstring, std::wstring> Orbek50FiscalPrinter::deviceInfoOf(const Fields &answer)
{
    std::pair<std::wstring, std::wstring> info;
    if (!answer.empty())
        info.first = Utils::Encodings::to_wchar(Orbek50Fields::string(answer[0]), Utils::Encodings::UTF8);
    if (answer.size() > 1)
        info.second = Utils::Encodings::to_wchar(Orbek50Fields::string(answer[1]), Utils::Encodings::CP866);
    m_serialNumber = info.first;
    return info;
}

std::wstring Orbek50FiscalPrinter::doGetSerial()
{
    return doGetDeviceInfo().first;
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::doRunUserScript(const std::string &id, const Utils::CmdBuf &args,
                                                                   int timeout)
{
    Fields fields{Utils::CmdBuf(id.data(), id.size())};
    if (!args.empty())
        fields.push_back(args);
    return queryFiscal('Q', '2', fields, 0, timeout);
}

Utils::Number Orbek50FiscalPrinter::doReadUserNumberWithScript(unsigned short code)
{
    const Fields answer = doRunUserScript("1002", Utils::TLV(code, Utils::CmdBuf()).encode(), -1);
    return Orbek50Fields::numberAt(answer, 0);
}

std::wstring Orbek50FiscalPrinter::doReadUserStringWithScript(unsigned short code)
{
    const Fields answer = doRunUserScript("1002", Utils::TLV(code, Utils::CmdBuf()).encode(), -1);
    return answer.empty() ? std::wstring() : Utils::Encodings::to_wchar(Orbek50Fields::string(answer[0]), Utils::Encodings::CP866);
}

int Orbek50FiscalPrinter::getDefaultFont()
{
    dropStalePrintGeometry();
    if (defaultFontCache < 0) {
        try {
            defaultFontCache = Orbek50Fields::unsignedAt(queryFiscal('P', '3'), 0);
        } catch (const Utils::Exception &error) {
            if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
            defaultFontCache = 0;
        }
    }
    return defaultFontCache;
}

std::pair<std::uint64_t, int> Orbek50FiscalPrinter::getPaperInfo(int font)
{
    if (font < 0)
        font = getDefaultFont();
    dropStalePrintGeometry();
    const auto cached = paperInfo.find(font);
    if (cached != paperInfo.end())
        return cached->second;
    // The line width in pixels, then the character width of the font.
    const std::uint64_t lineWidth = Orbek50Fields::unsignedAt(queryFiscal('P', '1'), 0);
    const std::string fontText = std::to_string(font);
    const std::uint64_t charWidth =
        Orbek50Fields::unsignedAt(queryFiscal('P', '2', {Utils::CmdBuf(fontText.data(), fontText.size())}), 0);
    const int characters = charWidth == 0 ? 0 : static_cast<int>(lineWidth / charWidth);
    const std::pair<std::uint64_t, int> info(lineWidth | (charWidth << 32), characters);
    paperInfo[font] = info;
    return info;
}

void Orbek50FiscalPrinter::doGetStatus(Utils::Properties &output)
{
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_OPERATOR_ID, 0));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_LOGICAL_NUMBER, 0));
    output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, doGetDateTime(true)));

    const Status status = doGetStatusBytes();
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FISCAL, status.fiscal()));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_OPERATOR_REGISTERED, (status.stateFlags & 0x01) != 0));
    const bool fnMissing = !status.fnPresent();
    const bool fnInvalid = !fnMissing && (status.fatalFlags & 0x100) != 0;
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FN_FISCAL, status.fnFiscal()));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FN_PRESENT, !fnMissing));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_INVALID_FN, fnInvalid));
    const int shiftState = !status.shiftOpened() ? LIBRVK_SS_CLOSED
                           : (status.stateFlags & 0x08) ? LIBRVK_SS_EXPIRED
                                                        : LIBRVK_SS_OPENED;
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_STATE, shiftState));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CASHDRAWER_OPENED, isDrawerOpened()));

    const std::uint64_t printer = doGetPrinterStatus();
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT, !(printer & (1ull << 2))));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_COVER_OPENED, (printer & (1ull << 1)) != 0));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PAPER_NEAR_END, (printer & (1ull << 32)) != 0));

    // The firmware versions, serial number and model name stay until the register is flashed
    // or initialised again.
    const std::vector<std::wstring> versions =
        firmwareVersionsOf(keptAnswer("22", [&] { return queryFiscal('2', '2'); }));
    const int model = versions.empty() ? 0 : static_cast<int>(std::wcstol(versions[0].c_str(), nullptr, 10));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MODEL, model));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MODE, 0));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SUBMODE, 0));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, receiptTypeOfDocument(status.documentCode())));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_TYPE, status.documentCode()));

    int shift = 0;
    int document = 0;
    int receipt = 0;
    Utils::Number sum(0);
    if (!fnMissing && !fnInvalid) {
        doGetCounters(&shift, &document, &receipt);
        const Fields sums = queryFiscal('1', '3');
        sum = Orbek50Fields::numberAt(sums, (status.documentFlags & 0x04) ? 1 : 0);
    }
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_NUMBER, receipt));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_NUMBER, document));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_NUMBER, shift));
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPT_SUM, sum.toDouble()));

    const std::pair<std::uint64_t, int> paper = getPaperInfo(-1);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH, paper.second));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX,
                                                static_cast<std::uint32_t>(paper.first & 0xFFFFFFFFu)));

    const std::pair<std::wstring, std::wstring> info =
        deviceInfoOf(keptAnswer("21", [&] { return queryFiscal('2', '1'); }));
    const std::wstring unitVersion = versions.size() > 2 ? versions[2] : std::wstring();
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MODEL_NAME, info.second));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SERIAL_NUMBER, info.first));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_UNIT_VERSION, unitVersion));

    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_CONNECTION_LOST, false));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_ERROR, false));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CUT_ERROR, (printer & (1ull << 4)) != 0));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_OVERHEAT, (printer & (1ull << 3)) != 0));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_BLOCKED, status.fatalFlags != 0));

    assistantCache()->setFiscal(status.fiscal());
    assistantCache()->setFnFiscal(status.fnFiscal());
    assistantCache()->setSerialNumber(info.first);
    assistantCache()->setRealModel(model);
    assistantCache()->setFirmware(unitVersion);
}

}
