// The key update of the fiscal storage run by the driver on the register's behalf: the
// storage's request goes to the key server through the exchange set for the device and the
// server's response back to the storage, until the storage takes it. An update in which the
// server never answered is a failure, never a success.
#include "protocol50/orbek50_fiscal_printer.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/fnm_keys_updater.h"
#include "transports/orbek50_app_transport.h"
#include "transports/orbek50_fiscal_transport.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Relays messages between the fiscal storage and the key server until the storage accepts a
// response. updateFnmKeysByDriver first gets the address from the storage or the register's
// settings, then in each round takes a request from the storage, passes it through the configured
// exchange and hands the response back. The exchange must be set beforehand. Empty replies are
// limited by a retry counter, and the whole update by a time limit. Storage refusals become key
// service errors whose extended code selects the text built by explainKeyServiceError.
const char *const KEYS_TAG = "FiscalPrinter";
// Counts empty replies in a row: the fifth one ends the update, and any non-empty response starts
// the count again.
const int KEY_SERVER_RETRIES = 5;

[[noreturn]] void keyServiceError(int extended = 0, const std::wstring &text = std::wstring())
{
    throw Utils::Exception(LIBRVK_ERROR_UPDATE_KEYS_SERVICE, extended, text);
}

// Builds the text from the storage's answer field according to the extended code. For other codes,
// or a field too short to explain anything, the caller's text stays as it was.
void explainKeyServiceError(int extended, const Utils::CmdBuf &field, std::wstring &text)
{
    const unsigned char *bytes = field.constData();
    if (extended == 0x20 && !field.empty()) {
        static const wchar_t *const reasons[] = {nullptr, L"Неверный фискальный признак", L"Неверный формат ответа",
                                                 L"Неверный номер запроса в ответе", L"Неверный номер ФН",
                                                 L"Неверный CRC блока данных", nullptr, L"Неверная длина ответа"};
        // Reasons 0 and 6 have no text, and the bound keeps larger values out of the eight-entry
        // table.
        if (bytes[0] < 8 && reasons[bytes[0]])
            text = reasons[bytes[0]];
    } else if (extended == 0x23) {
        // Layout: service code in bytes 0 and 1, message length in 2 and 3, both low byte first,
        // then the message. Bytes 94 01 print as 0194.
        if (field.size() >= 2)
            text += Utils::StringUtils::format(L"Код ответа сервиса: %04X", bytes[0] | bytes[1] << 8);
        if (field.size() >= 4) {
            // The declared length is cut to what arrived: a field of 10 bytes that announces 50
            // yields a message of 6.
            const std::size_t length = std::min<std::size_t>(bytes[2] | bytes[3] << 8, field.size() - 4);
            if (length > 0) {
                const std::string message(reinterpret_cast<const char *>(bytes + 4), length);
                text += Utils::StringUtils::format(
                    L"\nСообщение о проблеме:\n%ls",
                    Utils::Encodings::to_wchar(message, Utils::Encodings::CP866).c_str());
            }
        }
    } else if (extended == 0x24) {
        std::wstring hex;
        for (std::size_t i = 0; i < field.size(); ++i)
            hex += Utils::StringUtils::format(i ? L" %02X" : L"%02X", bytes[i]);
        text = L"Блок данных ответа сервера:\n" + hex;
    }
}

}

// The returned exchange blocks in join() until the updater has finished, and the updater is
// destroyed before the reply is handed over.
Orbek50FiscalPrinter::KeyServerExchange Orbek50FiscalPrinter::fnmKeysUpdaterExchange()
{
    return [](const std::wstring &host, unsigned short port, const std::wstring &storage, const Utils::CmdBuf &request) {
        const std::unique_ptr<Ofd::FnmKeysUpdater> updater(Ofd::FnmKeysUpdater::start(host, port, storage, request));
        const Ofd::FnmKeysUpdater::Result result = updater->join();
        KeyServerReply reply;
        reply.error = result.code;
        reply.text = result.description;
        reply.response = result.answer;
        return reply;
    };
}

void Orbek50FiscalPrinter::setKeyServerExchange(KeyServerExchange exchange)
{
    keyServerExchange = std::move(exchange);
}

std::pair<std::wstring, unsigned short> Orbek50FiscalPrinter::keyServerAddress(bool useStorageAddress)
{
    std::wstring host;
    unsigned short port = 0;
    if (useStorageAddress) {
        Utils::CmdBuf field = runFNCommand(0xD7, Utils::CmdBuf(std::vector<unsigned char>{0x01}), -1);
        if (field.empty())
            keyServiceError();
        // A single terminating zero is cut off so that it does not end up in the text parsed
        // below.
        if (field.constData()[field.size() - 1] == 0)
            field.resize(field.size() - 1);
        const std::wstring text = Utils::Encodings::to_wchar(Orbek50Fields::string(field), Utils::Encodings::CP866);
        Logger::instance()->info(KEYS_TAG, L"UpdateFnmKeys HostString: %ls", text.c_str());
        const std::size_t last = text.rfind(L':');
        if (last == std::wstring::npos)
            keyServiceError();
        const std::size_t before = text.rfind(L':', last == 0 ? 0 : last - 1);
        host = text.substr(before == std::wstring::npos || before >= last ? 0 : before + 1,
                           before == std::wstring::npos || before >= last ? last : last - before - 1);
        host.erase(0, host.find_first_not_of(L'/'));
        port = static_cast<unsigned short>(std::wcstoul(text.c_str() + last + 1, nullptr, 10));
        Logger::instance()->info(KEYS_TAG, L"UpdateFnmKeys Host: %ls Port: %d", host.c_str(), port);
    } else {
        const Fields group = querySystem(')', 'C');
        if (group.size() < 8)
            keyServiceError();
        host = Utils::Encodings::to_wchar(Orbek50Fields::string(group[6]), Utils::Encodings::CP866);
        port = static_cast<unsigned short>(Orbek50Fields::unsignedAt(group, 7));
    }
    if (host.empty())
        keyServiceError(0, L"Задан некорректный адрес сервера обновления ключей");
    return {host, port};
}

// Returns normally only once the storage has taken a response and the last reply carried no error.
// errorText may be null; it is filled just for key service errors raised inside a round, not for
// the timeout.
void Orbek50FiscalPrinter::updateFnmKeysByDriver(bool useStorageAddress, std::wstring *errorText)
{
    if (!keyServerExchange)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    const auto [host, port] = keyServerAddress(useStorageAddress);
    const Utils::CmdBuf status = runFNCommand(0x30, Utils::CmdBuf(), -1);
    // The serial occupies bytes 10 to 25, hence the minimum of 26; a shorter status passes an
    // empty serial to the exchange.
    const std::wstring storage =
        status.size() >= 26 ? Utils::Encodings::to_wchar(std::string(reinterpret_cast<const char *>(status.constData()) + 10, 16),
                                                         Utils::Encodings::CP866)
                            : std::wstring();
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    int retries = KEY_SERVER_RETRIES;
    KeyServerReply last;
    bool taken = false;
    while (!taken) {
        // Checked between rounds, so an exchange already running is not interrupted. This is also
        // what ends a storage that keeps asking for another round, since such rounds reset the
        // retry counter.
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(m_timings.keyServerUpdateMs))
            keyServiceError(125, L"Истёк таймаут обновления ключей");
        // Declared outside the try so that the handler can still read the storage's answer when it
        // explains a refusal.
        Utils::CmdBuf answerField;
        try {
            const std::tm now = Utils::TimeUtils::currentTimeTM();
            const Utils::CmdBuf when(std::vector<unsigned char>{
                static_cast<unsigned char>(now.tm_year - 100), static_cast<unsigned char>(now.tm_mon + 1),
                static_cast<unsigned char>(now.tm_mday), static_cast<unsigned char>(now.tm_hour),
                static_cast<unsigned char>(now.tm_min)});
            const Utils::CmdBuf request = runFNCommand(0xD0, when, -1);
            last = keyServerExchange(host, port, storage, request);
            if (last.response.empty()) {
                if (--retries > 0)
                    continue;
                break;
            }
            retries = KEY_SERVER_RETRIES;
            // Any result is accepted here so that a refusal does not throw at once: its answer
            // field is needed for the explanation, and the code is read from lastError()
            // afterwards.
            const Fields answer = queryFiscal('4', static_cast<char>(0xD1), {last.response}, 0, -1,
                                              Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT);
            answerField = answer.empty() ? Utils::CmdBuf() : answer[0];
            const int code = fiscal()->lastError();
            // The storage wants a further exchange: the handler below catches this and starts a
            // new round with a new request.
            if (code == 0x3460)
                throw Utils::Exception(LIBRVK_ERROR_UPDATE_KEYS_REQUIRED, std::wstring());
            if (code != 0x3030 && code != 0)
                keyServiceError(code - 0x3430);
            taken = true;
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_UPDATE_KEYS_SERVICE && errorText)
                explainKeyServiceError(error.extendedCode(), answerField, *errorText);
            if (error.code() == LIBRVK_ERROR_UPDATE_KEYS_REQUIRED)
                continue;
            throw;
        }
    }
    // The exchange's own error comes first, as it says more than the general message about a
    // missing answer below.
    if (last.error != 0)
        throw Utils::Exception(last.error, last.text);
    if (!taken) {
        // The server answered nothing every time: the keys were not renewed.
        Logger::instance()->error(KEYS_TAG, L"Сервер обновления ключей не прислал ответ");
        keyServiceError(0, L"Сервер обновления ключей не прислал ответ");
    }
}

}
