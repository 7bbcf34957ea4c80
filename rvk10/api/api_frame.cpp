/*
 * Supports the C entries of the driver: an ApiFrame finds the handle's owner, can hold its call
 * lock and label the thread for the log, and turns exceptions into the error stored on the handle.
 * Constructing a frame on an unknown handle does not throw for that reason; check() refuses it
 * later, where the entry's handlers can catch the exception. The free functions at the end serve
 * the entries with opening and argument checks.
 */
#include "api/api_frame.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "fiscal_printer/fiscal_printer.h"
#include "librvk10.h"
#include "utils/string_utils.h"
#include "utils/wide_format.h"

namespace Rvk10::Api {

ApiFrame::ApiFrame(void *handle, bool labelThread, Calls calls)
    : m_raw(handle), m_owner(handles()->findObject(handle))
{
    // An unknown handle has no owner and so no lock to take.
    if (m_owner && calls == OneAtATime)
        m_call = m_owner->callLock();
    if (!labelThread)
        return;
    // Without memory for the label the call still runs, its log lines only lack the handle's
    // id: nothing may leave a C entry before its error handlers are in place.
    try {
        m_linker = std::make_unique<Utils::Log::ScoppedThreadLinker>(handles()->findHandle(handle).id());
    } catch (const std::exception &) {
    }
}

FiscalPrinter::FiscalPrinterHandle &ApiFrame::check() const
{
    if (!m_owner)
        throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Некорректный дескриптор драйвера");
    return *m_owner;
}

void ApiFrame::appendHandleText(std::string &out, const void *handle)
{
    static const char digits[] = "0123456789ABCDEF";
    // Only the low 32 bits are kept, always printed as eight digits: the value 0x1A2B gives
    // "0x00001A2B".
    const auto value = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle));
    out += "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0x0F];
}

std::wstring ApiFrame::handleText(const void *handle)
{
    std::string text;
    appendHandleText(text, handle);
    return Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8);
}

void ApiFrame::handleDriverError(const Utils::Exception &e)
{
    Logger *log = Logger::instance();
    // With no owner there is nowhere to store an error, so the refusal is only logged, whatever
    // exception came in.
    if (!m_owner) {
        const Utils::Exception refused(LIBRVK_ERROR_INTERNAL, L"Некорректный дескриптор драйвера");
        log->error(FiscalPrinter::FiscalPrinter::TAG, L"Объекту %ls присвоен код ошибки %d [%ls]", handleText(m_raw).c_str(),
                   refused.code(), refused.description().c_str());
        return;
    }
    // Code 0 means no error, and the error already stored on the handle stays untouched.
    if (e.code() == 0)
        return;
    // Stored first, because the log line reads the code and description back from the owner.
    m_owner->initError(e);
    log->error(FiscalPrinter::FiscalPrinter::TAG, L"Объекту %ls присвоен код ошибки %d [%ls]", handleText(m_raw).c_str(),
               m_owner->errorCode(), m_owner->errorDescription().c_str());
}

void ApiFrame::handleOtherError(const wchar_t *message)
{
    // The handle gets the general internal code with an empty description; the exception's own
    // text goes to the log alone.
    if (m_owner)
        m_owner->initError(LIBRVK_ERROR_INTERNAL, std::wstring());
    Logger *log = Logger::instance();
    if (message)
        log->error(FiscalPrinter::FiscalPrinter::TAG, L"Необрабатываемое исключение (%ls)", message);
    else
        log->error(FiscalPrinter::FiscalPrinter::TAG, L"%ls", L"Неизвестное исключение");
}

void ApiFrame::logCall(void *handle, const char *entry, const wchar_t *format, ...)
{
    // The call line is lost when memory runs out, the call is not.
    va_list args;
    // Started outside the try block so that va_end below is reached after a caught exception as
    // well.
    va_start(args, format);
    try {
        // These entries have no handle yet when they are called, so their line ends in "[ - ]"
        // instead of a handle value.
        const bool creates = std::strcmp(entry, "librvk_create") == 0 || std::strcmp(entry, "librvk_create_with_id") == 0;
        Logger::instance()->write(Logger::Info, FiscalPrinter::FiscalPrinter::TAG, [&](std::string &line) {
            // The entries' names are ASCII.
            line += entry;
            line += "() ";
            // Formatting uses up a va_list, so it works on a copy and args itself remains valid.
            va_list arguments;
            va_copy(arguments, args);
            Utils::wide_vformat_utf8(line, format, arguments);
            va_end(arguments);
            line += " [";
            if (creates)
                line += " - ";
            else
                appendHandleText(line, handle);
            line += ']';
        });
    } catch (const std::exception &) {
    }
    va_end(args);
}

void doOpen(FiscalPrinter::FiscalPrinterHandle &handle)
{
    try {
        handle.open();
    } catch (const Utils::Exception &) {
        // A failed open may leave the handle partly opened; closing it first lets the caller try
        // again, and the rethrow passes on the original error.
        handle.close();
        throw;
    }
}

std::wstring requiredText(const wchar_t *text, const wchar_t *what)
{
    // Building a std::wstring from a null pointer is undefined, so null is refused here under the
    // argument's name. An empty text is accepted.
    if (!text)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, Utils::StringUtils::format(L"Не задан аргумент: %ls", what));
    return text;
}

}
