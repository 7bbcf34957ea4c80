// Clock, operator and cash drawer of the protocol 5.0 device, the driver version it is told,
// and the settings the driver keeps for it on the host (one JSON file per device).
#include "protocol50/orbek50_fiscal_printer.h"
#include "protocol50/orbek50_json_settings.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "fiscal_printer/base_fiscal_printer.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/no_required_param_exception.h"
#include "utils/os_utils.h"
#include "utils/property.h"
#include "utils/time_utils.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

int twoDigits(const std::string &text, std::size_t at)
{
    if (at + 2 > text.size())
        return 0;
    const std::string piece = text.substr(at, 2);
    if (piece.size() != 2 || !std::isdigit(static_cast<unsigned char>(piece[0])) ||
        !std::isdigit(static_cast<unsigned char>(piece[1])))
        return 0;
    return (piece[0] - '0') * 10 + (piece[1] - '0');
}

std::string deviceTimeText(std::tm time)
{
    char text[32] = {};
    std::strftime(text, sizeof(text), "%d%m%y%H%M%S", &time);
    return text;
}


}

std::int64_t Orbek50FiscalPrinter::convertDateTimeToUnix(const std::string &text, bool ignoreSeconds)
{
    const int day = twoDigits(text, 0);
    const int month = twoDigits(text, 2);
    const int year = twoDigits(text, 4);
    const int hour = text.size() > 7 ? twoDigits(text, 6) : 0;
    const int minute = text.size() > 9 ? twoDigits(text, 8) : 0;
    const int second = text.size() > 11 && !ignoreSeconds ? twoDigits(text, 10) : 0;
    if (day == 0 && month == 0 && year == 0 && hour == 0 && minute == 0)
        return 0;
    std::tm time = {};
    time.tm_mday = day;
    time.tm_mon = month - 1;
    time.tm_year = 100 + year;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return Utils::TimeUtils::tmToTime(&time);
}

int Orbek50FiscalPrinter::ecrFfdVersionToDriver(const std::wstring &text)
{
    if (text == L"1")
        return LIBRVK_FFD_1_0;
    if (text == L"2")
        return LIBRVK_FFD_1_0_5;
    if (text == L"3")
        return LIBRVK_FFD_1_1;
    if (text == L"4")
        return LIBRVK_FFD_1_2;
    return LIBRVK_FFD_UNKNOWN;
}

bool Orbek50FiscalPrinter::syncTime()
{
    const int model = getDeviceModel();
    if (model != 48 && model != 93)
        return false;
    std::int64_t lastOperation = 0;
    try {
        const Status status = doGetStatusBytes();
        if (!(status.stateFlags & 0x60) && !(status.fatalFlags & 0x100)) {
            const Fields answer = queryFiscal('1', '2');
            if (!answer.empty())
                lastOperation = convertDateTimeToUnix(Orbek50Fields::string(answer[0]), true);
        }
    } catch (const Utils::Exception &) {
        lastOperation = 0;
    }
    if (Utils::TimeUtils::currentTime() < lastOperation)
        throw Utils::Exception(LIBRVK_ERROR_SYNC_TIME,
                               Utils::StringUtils::format(L"%ls (%ls)", L"Ошибка синхронизации времени",
                                             L"Устанавливаемое время меньше времени последней фискальной операции"));
    try {
        queryFiscal('A', '2', {Orbek50Fields::text(deviceTimeText(Utils::TimeUtils::currentTimeTM()))});
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_SYNC_TIME)
            throw;
        throw Utils::Exception(LIBRVK_ERROR_SYNC_TIME, error.extendedCode(),
                               Utils::StringUtils::format(L"%ls (%04Xh)", L"Ошибка синхронизации времени", error.extendedCode()));
    }
    return true;
}

void Orbek50FiscalPrinter::writeDateTime(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property &value = requiredInput(input, LIBRVK_PARAM_DATE_TIME);
    bool ok = false;
    const std::tm time = Utils::TimeUtils::timeToTm(value.asTime_t(), &ok);
    if (!ok)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_DATE_TIME, std::wstring());
    queryFiscal('A', '2', {Orbek50Fields::text(deviceTimeText(time))});
}

void Orbek50FiscalPrinter::sendDriverVersion()
{
    try {
        querySystem('!', 'a', {BaseFiscalPrinter::driverVersionToBuffer()});
    } catch (const Utils::Exception &) {
        // The device works without knowing the driver's version.
    }
}

void Orbek50FiscalPrinter::operatorLogin(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::wstring name = requiredInput(input, 1021).asString();
    const Utils::Property *vatin = optionalInput(input, 1203);
    doOperatorLogin(name, vatin ? vatin->asString() : std::wstring(), input.isExists(LIBRVK_PARAM_MODE));
}

void Orbek50FiscalPrinter::doOperatorLogin(const std::wstring &name, const std::wstring &vatin, bool onlyRemember)
{
    std::wstring fullName = name;
    const std::wstring prefix = jsonSettingText(SETTING_OPERATOR_PREFIX);
    if (!prefix.empty())
        fullName = prefix + L" " + name;
    if (!onlyRemember) {
        try {
            queryFiscal('B', '1',
                        {Orbek50Fields::text(Utils::Encodings::to_char(fullName, Utils::Encodings::CP866)),
                         Orbek50Fields::text(Utils::Encodings::to_char(vatin, Utils::Encodings::CP866))});
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw Utils::Exception(LIBRVK_ERROR_OPERATOR_LOGIN, std::wstring());
            throw;
        }
    }
    operatorName = fullName;
    operatorVatin = vatin;
}

void Orbek50FiscalPrinter::openDrawer(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *onTime = optionalInput(input, LIBRVK_PARAM_DRAWER_ON_TIMEOUT);
    doOpenDrawer(onTime ? static_cast<int>(onTime->asInteger()) : 0);
}

void Orbek50FiscalPrinter::doOpenDrawer(int onTime)
{
    queryFiscal('q', '2', {Orbek50Fields::text("0"), Orbek50Fields::text(std::to_string(onTime))}, 0, onTime + 5000);
}

}
