// C entries of the library, handle creation and destruction, connection, errors and logging.
#include "api/api_frame.h"
#include "fiscal_printer/fiscal_printer.h"
#include "librvk10.h"
#include "utils/string_utils.h"

using Rvk10::Api::ApiFrame;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;
namespace Utils = Rvk10::Utils;

namespace {

const char *const apiCategory = Rvk10::FiscalPrinter::FiscalPrinter::TAG;

bool validIdCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L'-';
}

void startLoggerForFirstHandle()
{
    if (Rvk10::handles()->size() == 1)
        Rvk10::Logger::instance()->start();
}

int writeText(const std::wstring &text, wchar_t *buffer, int size)
{
    return Utils::StringUtils::wstringToBuff(text, buffer, buffer ? size : 0);
}

}

extern "C" {

void librvk_init_library(void *) {}

const char *librvk_get_version_string(void)
{
    return "10.10.8.0";
}

int librvk_create(void **handle)
{
    try {
        ApiFrame::logCall(nullptr, "librvk_create", L"");
        if (!handle)
            return -1;
        void *created = Rvk10::handles()->create(nullptr, false);
        *handle = created;
        startLoggerForFirstHandle();
        Rvk10::Logger::instance()->info(apiCategory, L"Создан объект драйвера [%ls]", ApiFrame::handleText(created).c_str());
        return 0;
    } catch (...) {
        return -1;
    }
}

int librvk_create_with_id(void **handle, const wchar_t *id)
{
    try {
        Rvk10::Logger::instance();
        if (!handle)
            return -1;
        std::wstring text = id ? id : L"";
        const bool assistant = !text.empty() && text[0] == L'*';
        if (assistant)
            text.erase(0, 1);
        for (wchar_t c : text)
            if (!validIdCharacter(c))
                return -2;
        // The id names the handle's log files; one too long for a file name is no id either.
        if (!Rvk10::Logger::instance()->canNameLogFilesFor(text))
            return -2;
        Rvk10::Logger::instance()->initNamedObjectLogger(text);
        Utils::Log::ScoppedThreadLinker linker(text);
        void *created = Rvk10::handles()->create(text.c_str(), assistant);
        *handle = created;
        startLoggerForFirstHandle();
        std::wstring arguments;
        if (!text.empty())
            arguments = L"\"" + text + L"\"" + (assistant ? L" [OrbekVantrel]" : L"");
        else if (assistant)
            arguments = L"[OrbekVantrel]";
        ApiFrame::logCall(created, "librvk_create_with_id", L"%ls", arguments.c_str());
        Rvk10::Logger::instance()->info(apiCategory, L"Создан объект драйвера [%ls]", ApiFrame::handleText(created).c_str());
        return 0;
    } catch (...) {
        return -1;
    }
}

void librvk_destroy(void **handle)
{
    try {
        if (handle && *handle) {
            // Not a frame: a frame would hold the object that the destroy lets go.
            std::unique_ptr<Utils::Log::ScoppedThreadLinker> linker;
            try {
                linker = std::make_unique<Utils::Log::ScoppedThreadLinker>(Rvk10::handles()->findHandle(*handle).id());
            } catch (const std::exception &) {
            }
            ApiFrame::logCall(*handle, "librvk_destroy", L"");
            Rvk10::handles()->destroy(*handle);
            *handle = nullptr;
        }
        if (Rvk10::handles()->isEmpty())
            Rvk10::Logger::instance()->stop();
        // The lines the appenders keep are written as a handle goes.
        Utils::Log::LogBatch::writeAllAtEnd();
    } catch (...) {
    }
}

int librvk_open(void *handle)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_open", L"");
    return frame.guarded(-1, [&] {
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        driver.close();
        Rvk10::Api::doOpen(driver);
        if (const std::shared_ptr<Rvk10::FiscalPrinter::FiscalPrinter> device = driver.impl())
            device->checkMergePositionsSupport();
        return 0;
    });
}

int librvk_close(void *handle)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    ApiFrame::logCall(handle, "librvk_close", L"");
    return frame.guarded(-1, [&] {
        // The session's lines are in the file once the close returns.
        Utils::Log::LogBatch::writeAllAtEnd();
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        driver.close();
        return 0;
    });
}

int librvk_is_opened(void *handle)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    return frame.guarded(0, [&] { return frame.check().isOpened() ? 1 : 0; });
}

int librvk_error_code(void *handle)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    return frame.guarded(0, [&] { return frame.check().errorCode(); });
}

int librvk_error_description(void *handle, wchar_t *buffer, int size)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    return frame.guarded(0, [&] { return writeText(frame.check().errorDescription(), buffer, size); });
}

int librvk_error_recommendation(void *handle, wchar_t *buffer, int size)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    return frame.guarded(0, [&] { return writeText(frame.check().errorRecommendation(), buffer, size); });
}

void librvk_reset_error(void *handle)
{
    ApiFrame frame(handle);
    frame.guarded(0, [&] {
        frame.check().resetError();
        return 0;
    });
}

int librvk_log_write(const wchar_t *tag, int level, const wchar_t *message)
{
    try {
        if (!tag || !message)
            return -1;
        const std::string category = Utils::Encodings::to_char(tag, Utils::Encodings::UTF8);
        if (category.empty())
            return -1;
        Rvk10::Logger *log = Rvk10::Logger::instance();
        switch (level) {
        case LIBRVK_LOG_DEBUG: log->debug(category, L"%ls", message); break;
        case LIBRVK_LOG_WARN: log->warn(category, L"%ls", message); break;
        case LIBRVK_LOG_ERROR: log->error(category, L"%ls", message); break;
        default: log->info(category, L"%ls", message); break;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

int librvk_log_write_ex(void *handle, const wchar_t *tag, int level, const wchar_t *message)
{
    try {
        ApiFrame frame(handle, true, ApiFrame::Beside);
        if (!frame.handle())
            return -1;
        return librvk_log_write(tag, level, message);
    } catch (...) {
        return -1;
    }
}

int librvk_is_driver_locked(void *handle)
{
    ApiFrame frame(handle, true, ApiFrame::Beside);
    return frame.guarded(-1, [&] { return frame.check().isLockDriver() ? 1 : 0; });
}

int librvk_change_label(void *handle, const wchar_t *label)
{
    try {
        ApiFrame::logCall(handle, "librvk_change_label", L"%ls", label ? label : L"");
        ApiFrame frame(handle, true, ApiFrame::Beside);
        if (!frame.handle() || !label)
            return -1;
        Rvk10::Logger::instance()->setCurrentLabel(label);
        return 0;
    } catch (...) {
        return -1;
    }
}

}
