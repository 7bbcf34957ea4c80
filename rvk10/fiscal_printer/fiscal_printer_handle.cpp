#include "fiscal_printer/fiscal_printer_handle.h"

#include <mutex>

#include "fiscal_printer/assistant_routine.h"
#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_detector.h"
#include "fiscal_printer/handles.h"
#include "fiscal_printer/model_table.h"
#include "fiscal_printer/name_tables.h"
#include "fiscal_printer/script_context.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/thread.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter {

const wchar_t *const FiscalPrinterHandle::VERSION = L"10.10.8.0";

FiscalPrinterHandle::FiscalPrinterHandle(bool assistantLinked) : m_createdAt(Utils::TimeUtils::currentTime())
{
    resetError();
    m_assistant = std::make_unique<AssistantRoutine>(this, assistantLinked);
    initPropertyNames();
    initEnumNames();
    Logger *log = Logger::instance();
    Utils::OSUtils::logSystemInfo(FiscalPrinter::TAG);
    log->info(FiscalPrinter::TAG, L"Версия библиотеки: %ls%ls", VERSION, isCertification() ? L" (сертификационная)" : L"");
    const Utils::OSUtils::AppInfo app = Utils::OSUtils::getAppInfo();
    log->info(FiscalPrinter::TAG, L"Приложение: %ls %ls (%ls), компания %ls, %ls", app.name.c_str(), app.version.c_str(),
              app.bundleId.c_str(), app.company.c_str(), app.description.c_str());
    log->info(FiscalPrinter::TAG, L"Командная строка запуска: %ls", app.commandLine.c_str());
    log->info(FiscalPrinter::TAG, L"Путь к приложению: %ls", app.applicationPath.c_str());
    log->info(FiscalPrinter::TAG, L"%ls", std::wstring(80, L'=').c_str());
    reset(Settings());
    m_outputParams.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MODE, isCertification() ? 1 : 0, true, false));
}

FiscalPrinterHandle::~FiscalPrinterHandle()
{
    m_assistant->cancel();
    m_inputParams.reset();
    m_userParams.reset();
    m_outputParams.reset();
    close();
    m_assistant.reset();
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_idleContext.reset();
    }
    m_detector.reset();
}

FiscalPrinterHandle *FiscalPrinterHandle::fromRegistered(void *handle)
{
    return handles()->findHandle(handle).handle();
}

void FiscalPrinterHandle::reset(const Settings &settings)
{
    Orbek::MarkingTable marking;
    if (m_detector) {
        try {
            marking = impl()->markingTable();
        } catch (...) {
            marking = Orbek::MarkingTable();
        }
    }
    std::unique_ptr<FiscalPrinterDetector> detector;
    if (!settings.RemoteServerAddr.empty()) {
        detector.reset(ModelTable::createRemoteServerDetector(this, settings));
    } else {
        const ModelTable::FiscalPrinterDescription *row = ModelTable::find(settings.Model);
        if (!row)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS,
                                   Utils::StringUtils::format(L"Неизвестная модель - %d", settings.Model));
        if (settings.UseDocumentsJournal && settings.DocumentsJournalPath.empty())
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Не задан путь к БД документов");
        detector.reset(row->createDetector(this, settings));
    }
    {
        std::lock_guard<std::mutex> guard(m_detectorMutex);
        m_detector.swap(detector);
    }
    // The detector before goes here, once a close on another thread has let go of it.
    detector.reset();
    fillSingleSettings();
    try {
        impl()->setMarkingTable(marking);
    } catch (...) {
    }
}

std::shared_ptr<FiscalPrinter> FiscalPrinterHandle::impl() const
{
    std::lock_guard<std::mutex> guard(m_detectorMutex);
    if (!m_detector)
        throw Utils::Exception(LIBRVK_ERROR_NOT_CONFIGURED, std::wstring());
    return m_detector->fiscalPrinter();
}

std::shared_ptr<FiscalPrinter> FiscalPrinterHandle::heldDevice() const
{
    std::lock_guard<std::mutex> guard(m_detectorMutex);
    return m_detector ? m_detector->fiscalPrinter() : nullptr;
}

void FiscalPrinterHandle::open()
{
    std::unique_lock<std::mutex> lock(m_driverLockMutex);
    if (m_driverLocked)
        throw Utils::Exception(LIBRVK_ERROR_CONNECTION_DISABLED, std::wstring());
    const std::uint64_t closes = m_closes.now();
    // A destroy whose close came before this open read the count ends it here.
    if (m_letGo)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    m_detector->open();
    {
        // A close() from another thread that came once the detector had opened (or that the
        // detector did not see) still ends this open: the handle stays closed.
        std::lock_guard<std::mutex> guard(m_detectorMutex);
        if (m_closes.closedSince(closes)) {
            m_detector->close();
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
        }
        m_opened = true;
    }
    runStatSend();
}

void FiscalPrinterHandle::close()
{
    {
        std::lock_guard<std::mutex> lock(m_routinesMutex);
        for (auto &thread : m_threads)
            thread->cancel();
        m_threads.clear();
        m_collectors.clear();
    }
    std::lock_guard<std::mutex> guard(m_detectorMutex);
    m_closes.add();
    if (m_detector)
        m_detector->close();
    m_opened = false;
    if (m_detector)
        m_detector->disconnectAssistantCache();
}

void FiscalPrinterHandle::letGo()
{
    m_letGo = true;
    close();
}

std::wstring FiscalPrinterHandle::deviceRecommendation() const
{
    const std::shared_ptr<FiscalPrinter> device = heldDevice();
    return device ? device->errorRecommendation() : std::wstring();
}

void FiscalPrinterHandle::initError(const Utils::Exception &e)
{
    const std::wstring recommendation = deviceRecommendation();
    std::lock_guard<std::mutex> guard(m_errorMutex);
    m_lastError.init(e);
    m_errorRecommendation = recommendation;
}

void FiscalPrinterHandle::initError(int code, const std::wstring &description)
{
    const std::wstring recommendation = deviceRecommendation();
    std::lock_guard<std::mutex> guard(m_errorMutex);
    m_lastError.init(code, description);
    m_errorRecommendation = recommendation;
}

Utils::Property *FiscalPrinterHandle::getOutputProperty(int id)
{
    if (const std::shared_ptr<FiscalPrinter> device = heldDevice())
        device->readOutputPropertyEvent(id);
    return m_outputParams.get(id);
}

void FiscalPrinterHandle::resetInputProperties()
{
    m_inputParams.reset();
    m_userParams.reset();
}

void FiscalPrinterHandle::beforeMethodExecute()
{
    if (const std::shared_ptr<FiscalPrinter> device = heldDevice())
        device->setErrorRecommendation(std::wstring());
    {
        std::unique_lock<std::mutex> lock(m_driverLockMutex);
        if (m_driverLocked && m_rejectWhileLocked) {
            lock.unlock();
            resetOutputProperties();
            throw Utils::Exception(LIBRVK_ERROR_CONNECTION_DISABLED, std::wstring());
        }
        m_driverLockChanged.wait(lock, [this] { return !m_driverLocked; });
        ++m_runningMethods;
    }
    resetOutputProperties();
    if (const std::shared_ptr<FiscalPrinter> device = heldDevice())
        device->methodCallBegins();
}

void FiscalPrinterHandle::afterMethodExecute()
{
    if (const std::shared_ptr<FiscalPrinter> device = heldDevice())
        device->methodCallEnds();
    resetInputProperties();
    {
        std::lock_guard<std::mutex> lock(m_driverLockMutex);
        --m_runningMethods;
    }
    m_driverLockChanged.notify_all();
}

void FiscalPrinterHandle::lockDriver(bool requireClosedShift, bool requireClosedDocument, bool rejectCallsWhileLocked)
{
    std::unique_lock<std::mutex> lock(m_driverLockMutex);
    m_rejectWhileLocked = rejectCallsWhileLocked;
    m_driverLockChanged.wait(lock, [this] { return m_runningMethods.load() == 0; });
    if (requireClosedShift || requireClosedDocument) {
        if (!m_detector->isOpened())
            m_detector->open();
        bool shiftOpened = false;
        bool documentOpened = false;
        impl()->getStateForAssistant(shiftOpened, documentOpened);
        if (shiftOpened && requireClosedShift)
            throw Utils::Exception(2, std::wstring());
        if (documentOpened && requireClosedDocument)
            throw Utils::Exception(3, std::wstring());
    }
    m_detector->close();
    m_driverLocked = true;
}

void FiscalPrinterHandle::unlockDriver()
{
    {
        std::lock_guard<std::mutex> lock(m_driverLockMutex);
        if (!m_driverLocked)
            return;
        if (!m_detector->isOpened())
            m_detector->open();
        m_driverLocked = false;
    }
    m_driverLockChanged.notify_all();
}

bool FiscalPrinterHandle::isLockDriver() const
{
    std::lock_guard<std::mutex> lock(m_driverLockMutex);
    return m_driverLocked;
}

bool FiscalPrinterHandle::isCertification()
{
    static const bool certification = [] {
        filesystem::path application(Utils::OSUtils::getAppInfo().applicationPath);
        filesystem::path folder = application.parent_path();
        for (const filesystem::path &entry : Utils::OSUtils::listFiles(folder, L"*")) {
            std::string name = entry.filename(true);
            Utils::StringUtils::replace(name, "." + entry.extension(), "");
            if (name == "cert")
                return true;
        }
        return false;
    }();
    return certification;
}

ScriptContextPtr FiscalPrinterHandle::scriptContext(int flags)
{
    const std::wstring scriptsPath = m_detector ? m_detector->settings().ScriptsPath : std::wstring();
    std::unique_ptr<Scripts::Context> kept;
    if (flags == Scripts::Context::Full) {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        if (m_idleContext && m_idleContextPath == scriptsPath)
            kept = std::move(m_idleContext);
        m_idleContext.reset();
    }
    if (kept && !kept->recycle())
        kept.reset();
    ScriptContextPtr context(kept ? kept.release() : Scripts::Context::create(this, scriptsPath, flags),
                             ScriptContextReturn{flags == Scripts::Context::Full ? this : nullptr});
    if (!context)
        return context;
    if (m_detector) {
        context->setLimits(m_detector->settings().ScriptTimeLimit, m_detector->settings().ScriptHeapLimit);
        context->setRealTimeLimit(m_detector->settings().ScriptRealTimeLimit, &m_closes);
    }
    context->setSettingsScript(m_settingsScript);
    for (const auto &[name, text] : m_jsonScripts)
        context->uploadJsonScript(name, text);
    for (const auto &[name, text] : m_executableScripts)
        context->uploadExecutableScript(name, text);
    for (const auto &[name, text] : m_libraryScripts)
        context->uploadLibraryScript(name, text);
    return context;
}

void FiscalPrinterHandle::returnScriptContext(Scripts::Context *context)
{
    std::unique_ptr<Scripts::Context> returned(context);
    const std::wstring scriptsPath = m_detector ? m_detector->settings().ScriptsPath : std::wstring();
    std::lock_guard<std::mutex> lock(m_contextMutex);
    // A context lent while another was out (a script's call back into the driver) replaces
    // nothing: the first one back is kept.
    if (!m_idleContext) {
        m_idleContext = std::move(returned);
        m_idleContextPath = scriptsPath;
    }
}

void ScriptContextReturn::operator()(Scripts::Context *context) const
{
    if (handle)
        handle->returnScriptContext(context);
    else
        delete context;
}

void FiscalPrinterHandle::uploadJsonScript(const std::wstring &name, const std::wstring &text)
{
    m_jsonScripts[name] = Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
}

void FiscalPrinterHandle::uploadLibraryScript(const std::wstring &name, const std::wstring &text)
{
    m_libraryScripts[name] = Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
}

void FiscalPrinterHandle::uploadExecutableScript(const std::wstring &name, const std::wstring &text)
{
    m_executableScripts[name] = text;
}

void FiscalPrinterHandle::setSettingsScript(const std::wstring &text)
{
    m_settingsScript = Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
}

}
