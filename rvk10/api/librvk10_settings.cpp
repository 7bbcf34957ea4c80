// C entries of the settings of a handle.
#include <optional>

#include "api/api_frame.h"
#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/settings.h"
#include "librvk10.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"

using Rvk10::Api::ApiFrame;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;
using Rvk10::FiscalPrinter::Settings;
namespace Utils = Rvk10::Utils;

namespace {

const char *const settingsCategory = Rvk10::FiscalPrinter::FiscalPrinter::TAG;
const wchar_t *const mergeWarning = L" Опция (LIBRVK_SETTING_MERGE_RECEIPT_ITEMS) будет отключена.";

// Asks the open device whether it can merge receipt positions; logs the warning when not.
bool mergeSupported(FiscalPrinterHandle &driver)
{
    std::wstring reasons;
    if (driver.impl()->validateMergePositionsSupport(reasons, false))
        return true;
    Rvk10::Logger::instance()->warn(settingsCategory, L"%ls", (reasons + mergeWarning).c_str());
    return false;
}

// After new settings failed on an open handle: the settings it had, and the connection open
// again on them. The first failure stays the handle's error.
void rollBack(ApiFrame &frame, const Settings &previous)
{
    FiscalPrinterHandle &driver = *frame.handle();
    try {
        Rvk10::Logger::instance()->info(settingsCategory, L"Откатываем настройки: [%ls]", Settings::masked(previous.serialize()).c_str());
        driver.reset(previous);
        Rvk10::Api::doOpen(driver);
    } catch (...) {
        if (driver.errorCode() == 0)
            frame.guarded(-1, [] () -> int { throw; });
    }
}

std::wstring singleSettingLogValue(const std::wstring &name, const std::wstring &value)
{
    return Settings::isPasswordKey(name) ? std::wstring(L"********") : value;
}

}

extern "C" {

int librvk_set_settings(void *handle, const wchar_t *settingsText)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_set_settings", L"");
    bool wasOpen = false;
    std::optional<Settings> previous;
    const int result = frame.guarded(-1, [&] {
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        previous.emplace(driver.impl()->settings());
        wasOpen = driver.impl()->isOpened();
        if (!settingsText)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, std::wstring());
        Rvk10::Logger::instance()->info(settingsCategory, L"Новые настройки: [%ls]", Settings::masked(settingsText).c_str());
        Settings settings;
        settings.parse(settingsText);
        if (wasOpen) {
            if (settings.MergeReceiptItems != 0 && !mergeSupported(driver))
                settings.MergeReceiptItems = 0;
            driver.close();
        }
        driver.reset(settings);
        if (wasOpen)
            Rvk10::Api::doOpen(driver);
        return 0;
    });
    if (result == 0 || !wasOpen || !frame.handle())
        return result;
    rollBack(frame, *previous);
    return -1;
}

int librvk_get_settings(void *handle, wchar_t *buffer, int size)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_get_settings", L"");
    return frame.guarded(-1, [&] {
        const std::wstring text = frame.check().impl()->settings().serialize();
        Rvk10::Logger::instance()->info(settingsCategory, L"Текущие настройки: [%ls]", Settings::masked(text).c_str());
        return Utils::StringUtils::wstringToBuff(text, buffer, buffer ? size : 0);
    });
}

int librvk_get_single_setting(void *handle, const wchar_t *name, wchar_t *buffer, int size)
{
    try {
        ApiFrame frame(handle);
        ApiFrame::logCall(handle, "librvk_get_single_setting", L"");
        if (!frame.handle())
            return 0;
        if (!name || !buffer || size == 0)
            return -1;
        const std::wstring value = frame.handle()->singleSetting(name);
        Rvk10::Logger::instance()->info(settingsCategory, L"%ls = \"%ls\"", name, singleSettingLogValue(name, value).c_str());
        return Utils::StringUtils::wstringToBuff(value, buffer, size);
    } catch (...) {
        return 0;
    }
}

void librvk_set_single_setting(void *handle, const wchar_t *name, const wchar_t *value)
{
    try {
        ApiFrame frame(handle);
        ApiFrame::logCall(handle, "librvk_set_single_setting", L"");
        if (!frame.handle() || !name || !value)
            return;
        Rvk10::Logger::instance()->info(settingsCategory, L"%ls = \"%ls\"", name, singleSettingLogValue(name, value).c_str());
        frame.handle()->setSingleSetting(name, value);
    } catch (...) {
    }
}

int librvk_apply_single_settings(void *handle)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_apply_single_settings", L"");
    bool closed = false;
    std::optional<Settings> previous;
    const int result = frame.guarded(-1, [&] {
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        const bool wasOpen = driver.impl()->isOpened();
        if (wasOpen && !mergeSupported(driver))
            driver.setSingleSetting(L"MergeReceiptItems", Utils::StringUtils::toWString<int>(0));
        // A value that is no number is refused before an open connection is closed.
        const Settings settings = driver.parsedSingleSettings();
        previous.emplace(driver.impl()->settings());
        if (wasOpen) {
            driver.close();
            closed = true;
        }
        driver.reset(settings);
        if (wasOpen)
            Rvk10::Api::doOpen(driver);
        return 0;
    });
    if (result == 0 || !closed || !frame.handle())
        return result;
    rollBack(frame, *previous);
    return -1;
}

int librvk_validate_merge_position_support(void *handle, wchar_t *buffer, int size)
{
    try {
        const std::shared_ptr<FiscalPrinterHandle> driver = Rvk10::handles()->findObject(handle);
        std::wstring reasons;
        const bool supported = driver && driver->impl()->validateMergePositionsSupport(reasons, false);
        Utils::StringUtils::wstringToBuff(reasons, buffer, buffer ? size : 0);
        return supported ? 1 : 0;
    } catch (...) {
        Utils::StringUtils::wstringToBuff(std::wstring(), buffer, buffer ? size : 0);
        return 0;
    }
}

}
