// The renewal of the keys with which the fiscal storage checks marking codes: the register
// performs it on request, and at shift opening a printout tells whether it was due and how it
// went.
#include "protocol50/orbek50_fiscal_printer.h"

#include <ctime>
#include <vector>

#include "fiscal_printer/receipt/item_text.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/orbek50_errors.h"
#include "transports/orbek50_low_transport.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Keys older than this are renewed at shift opening even when the storage does not ask.
const unsigned KEY_AGE_LIMIT = 1296000;
const unsigned SUPPORT_ADVICE_DAYS = 60;

std::wstring dateText(std::int64_t time)
{
    const std::tm parts = Utils::TimeUtils::timeToTm(time);
    return Utils::StringUtils::format(L"%04d.%02d.%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}

int Orbek50FiscalPrinter::runDeviceKeyUpdate(bool print, int timeoutMs)
{
    queryFiscal('U', 'R');
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (Utils::TimeUtils::wait(start, static_cast<std::uint64_t>(timeoutMs))) {
        const Fields answer = queryFiscal('U', 'S', {Orbek50Fields::text(print ? "1" : "0")});
        if (!answer.empty() && Orbek50Fields::string(answer[0]) == "1")
            return static_cast<int>(Orbek50Fields::unsignedAt(answer, 1));
        m_low->pause(300);
    }
    queryFiscal('U', 'D');
    throw Utils::Exception(LIBRVK_ERROR_UPDATE_KEYS_TIMEOUT, std::wstring());
}

void Orbek50FiscalPrinter::updateFnmKeys(const Utils::Properties &input, Utils::Properties &output,
                                         const Utils::Properties &)
{
    forgetRegistrationData();
    const Utils::Property *print = optionalInput(input, LIBRVK_PARAM_PRINT_UPDATE_FNM_KEYS_REPORT);
    const Utils::Property *timeout = optionalInput(input, LIBRVK_PARAM_TIMEOUT);
    int code = 0;
    try {
        code = runDeviceKeyUpdate(print && print->asBool(), timeout ? static_cast<int>(timeout->asInteger()) : 60000);
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        // The register cannot renew the keys itself: the driver does, at the system settings'
        // key server.
        updateFnmKeysByDriver(false, nullptr);
        return;
    }
    try {
        convertAndThrowError_50(code);
    } catch (const Utils::Exception &error) {
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MARKING_SERVER_ERROR_DESCRIPTION, error.description()));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE,
                                                    static_cast<std::uint32_t>(error.code())));
    } catch (const std::exception &) {
        // A code that only says "not allowed now".
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE,
                                                    static_cast<std::uint32_t>(LIBRVK_ERROR_INVALID_MODE)));
    }
}

void Orbek50FiscalPrinter::updateFnmKeys(bool, std::wstring *)
{
    // The register renews the keys itself; a finishing error becomes the driver error.
    convertAndThrowError_50(runDeviceKeyUpdate(false, 60000));
}

std::int64_t Orbek50FiscalPrinter::lastKeyUpdateTime()
{
    const Fields answer = queryFiscal('0', '8');
    return answer.size() > 1 ? convertDateTimeToUnix(Orbek50Fields::string(answer[1]), true) : 0;
}

void Orbek50FiscalPrinter::doReportUpdateFnmKeys(std::wstring &report)
{
    bool forced = false;
    int storageError = 0;
    int status = 3;
    try {
        const unsigned char query = 0x00;
        const Utils::CmdBuf answer = runFNCommand(0xD7, Utils::CmdBuf(&query, 1), -1);
        if (answer.empty())
            storageError = LIBRVK_ERROR_FN_INVALID_FORMAT;
        else
            status = answer[0];
    } catch (const Utils::Exception &error) {
        storageError = error.code();
    }

    Receipt::ItemText line;
    line.setWrap(LIBRVK_TW_WORDS);
    line.setFont(getDefaultFont());
    const auto print = [&](const std::wstring &text, librvk_alignment alignment) {
        line.setAlignment(alignment);
        line.setText(text);
        doPrintText(line);
        report += text + L"\n";
    };
    const auto printout = [&](const std::vector<std::wstring> &lines) {
        doBeginDocument(20, true, nullptr, 0, 0);
        print(L"СОСТОЯНИЕ ОБНОВЛЕНИЯ КЛЮЧЕЙ ПРОВЕРКИ", LIBRVK_ALIGNMENT_CENTER);
        for (const std::wstring &text : lines)
            print(text, LIBRVK_ALIGNMENT_LEFT);
        doEndDocument(false, true, 0, false);
    };

    if (storageError == 0 && status == 0)
        return;
    if (storageError == LIBRVK_ERROR_FN_INVALID_STATE || storageError == LIBRVK_ERROR_FN_FAULT ||
        storageError == LIBRVK_ERROR_FN_CRYPTO_FAULT) {
        printout({L"Обновление ключей проверки не выполнено",
                  storageError == LIBRVK_ERROR_FN_INVALID_STATE ? L"Неверное состояние ФН"
                  : storageError == LIBRVK_ERROR_FN_FAULT       ? L"Отказ ФН"
                                                                : L"Проблема КС при обработке запроса"});
        return;
    }
    if (storageError == LIBRVK_ERROR_MARKING_WORK_DENIED) {
        printout({L"Запрещена работа с маркированными товарами"});
        return;
    }

    std::int64_t lastUpdate = 0;
    unsigned days = 0;
    if (storageError == 0 && (status == 1 || status == 2)) {
        forced = true;
    } else if (storageError == 0 || storageError == LIBRVK_ERROR_FN_INVALID_FORMAT) {
        try {
            lastUpdate = lastKeyUpdateTime();
            const std::int64_t now = doGetDateTime(true);
            const unsigned elapsed = now > lastUpdate ? static_cast<unsigned>(now - lastUpdate) : 0u;
            if (elapsed < KEY_AGE_LIMIT)
                return;
            days = elapsed / 86400;
        } catch (const Utils::Exception &) {
            return;
        }
    } else {
        forced = true;
    }

    doBeginDocument(20, true, nullptr, 0, 0);
    print(L"СОСТОЯНИЕ ОБНОВЛЕНИЯ КЛЮЧЕЙ ПРОВЕРКИ", LIBRVK_ALIGNMENT_CENTER);
    std::wstring serviceText;
    try {
        updateFnmKeys(forced, &serviceText);
        print(L"Ключи проверки успешно обновлены", LIBRVK_ALIGNMENT_LEFT);
        const std::int64_t updated = lastKeyUpdateTime();
        if (!forced && updated >= 1) {
            print(L"Последнее успешное обновление:", LIBRVK_ALIGNMENT_LEFT);
            print(dateText(updated), LIBRVK_ALIGNMENT_RIGHT);
        }
    } catch (const Utils::Exception &error) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Не удалось обновить ключи: [%d - %ls]", error.code(),
                                  error.description().c_str());
        print(L"Обновление ключей проверки не выполнено", LIBRVK_ALIGNMENT_LEFT);
        const bool denied = error.code() == LIBRVK_ERROR_MARKING_WORK_DENIED;
        if (!forced && !denied) {
            if (lastUpdate < 1) {
                print(L"Ключи проверки ни разу не обновлялись", LIBRVK_ALIGNMENT_LEFT);
            } else {
                print(L"Ключи проверки не обновлялись", LIBRVK_ALIGNMENT_LEFT);
                print(Utils::StringUtils::format(L"более %d дней (дня)", days), LIBRVK_ALIGNMENT_RIGHT);
                print(L"Последнее успешное обновление:", LIBRVK_ALIGNMENT_LEFT);
                print(dateText(lastUpdate), LIBRVK_ALIGNMENT_RIGHT);
            }
        }
        if (!denied && (status == 2 || (days >= SUPPORT_ADVICE_DAYS && lastUpdate >= 1)))
            print(L"Обратитесь в службу технической поддержки", LIBRVK_ALIGNMENT_LEFT);
        printKeyUpdateFailure(error, serviceText, print);
    }
    doEndDocument(false, true, 0, false);
}

void Orbek50FiscalPrinter::printKeyUpdateFailure(const Utils::Exception &error, const std::wstring &serviceText,
                                                 const std::function<void(const std::wstring &, librvk_alignment)> &print)
{
    const auto left = [&](const std::wstring &text) { print(text, LIBRVK_ALIGNMENT_LEFT); };
    const auto right = [&](const std::wstring &text) { print(text, LIBRVK_ALIGNMENT_RIGHT); };
    switch (error.code()) {
    case LIBRVK_ERROR_MARKING_WORK_DENIED:
        left(L"Запрещена работа с маркированными товарами");
        return;
    case LIBRVK_ERROR_FN_FAULT:
        left(L"Неисправимая ошибка ФН (0x03)");
        return;
    case LIBRVK_ERROR_FN_CRYPTO_FAULT:
        left(L"Проблема КС при обработке запроса (0x04)");
        return;
    case LIBRVK_ERROR_FN_INVALID_STATE:
        left(L"Неверное состояние ФН");
        return;
    case LIBRVK_ERROR_OFD_EXCHANGE:
        left(L"Ошибка связи с сервером ОКП");
        return;
    case LIBRVK_ERROR_UPDATE_KEYS_SERVICE:
        break;
    default:
        return;
    }
    switch (error.extendedCode()) {
    case 2:
        left(L"Неверное состояние ФН");
        break;
    case 3:
        left(L"Отказ ФН");
        break;
    case 4:
        left(L"Проблема КС при обработке ответа");
        break;
    case 32:
        left(L"Неверный ответ");
        left(serviceText);
        break;
    case 35:
        left(L"Отказ сервиса обновления ключей проверки");
        left(serviceText);
        break;
    case 36:
        left(L"Неизвестный ответ сервиса");
        right(L"обновления ключей проверки");
        left(serviceText);
        break;
    case 51:
        left(L"Неверная последовательность команд");
        right(L"при работе с маркированными товарами");
        break;
    case 125:
        left(L"Требуется повторное проведение");
        right(L"процедуры обновления ключей");
        break;
    default:
        break;
    }
}

}
