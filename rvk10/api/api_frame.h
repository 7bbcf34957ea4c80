#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/handles.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/log_batch.h"
#include "utils/log_registry.h"
#include "utils/logger.h"

namespace Rvk10::Api {

// The common frame of the C entries: the handle looked up in the registry (a null, destroyed
// or foreign pointer is refused with error 6 and never dereferenced), the calling thread
// labelled with the handle's id for the call, the call line, and the error handlers that
// turn every failure into the handle's last error and the entry's failure result.
class ApiFrame {
public:
    // Whether the call waits for a call under way on the handle from another thread (see
    // FiscalPrinterHandle::callLock), or runs beside it (closing, the error and state queries).
    enum Calls { OneAtATime, Beside };

    explicit ApiFrame(void *handle, bool labelThread = true, Calls calls = OneAtATime);

    void *rawHandle() const { return m_raw; }
    FiscalPrinter::FiscalPrinterHandle *handle() const { return m_owner.get(); }
    // The live handle; error 6 "Некорректный дескриптор драйвера" for any other pointer.
    FiscalPrinter::FiscalPrinterHandle &check() const;

    // Runs body; a failure is stored in the handle (when there is one), logged, and the
    // failure result returned.
    template<typename Result, typename Body>
    Result guarded(Result failure, Body body)
    {
        try {
            return body();
        } catch (const Utils::Exception &e) {
            handleDriverError(e);
        } catch (const std::exception &e) {
            handleOtherError(Utils::Encodings::to_wchar(e.what(), Utils::Encodings::UTF8).c_str());
        } catch (...) {
            handleOtherError(nullptr);
        }
        return failure;
    }

    // The call line: "%ls() %ls [%ls]" with the entry, its arguments and the handle (never
    // throws).
    static void logCall(void *handle, const char *entry, const wchar_t *format, ...);
    // A handle as the log shows it: "0x" and eight hexadecimal digits.
    static std::wstring handleText(const void *handle);
    static void appendHandleText(std::string &out, const void *handle);

private:
    void handleDriverError(const Utils::Exception &e);
    void handleOtherError(const wchar_t *message);

    // The call's log lines are written together as it ends, after everything below is let go.
    Utils::Log::LogBatch m_batch;
    void *m_raw;
    // Held for the length of the call: a destroy from another thread leaves it alive until then.
    std::shared_ptr<FiscalPrinter::FiscalPrinterHandle> m_owner;
    std::unique_ptr<Utils::Log::ScoppedThreadLinker> m_linker;
    std::unique_lock<std::recursive_mutex> m_call;
};

// FiscalPrinterHandle::open; on a failure the connection is closed again before the
// failure goes on.
void doOpen(FiscalPrinter::FiscalPrinterHandle &handle);

// A text argument that the entry reads: a null pointer is refused with error 13.
std::wstring requiredText(const wchar_t *text, const wchar_t *what);

}
