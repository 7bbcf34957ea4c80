// The settings mapping: value lists, labels, paths and device templates of the settings.
#include <cstdlib>
#include <json/value.h>

#include "fiscal_printer/base_fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/setting_value_lists.h"
#include "utils/json_utils.h"
#include "utils/os_utils.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

namespace {

Json::Value pathEntry(const char *key, const filesystem::path &path)
{
    Json::Value entry(Json::objectValue);
    entry["key"] = key;
    entry["description"] = path.str(filesystem::pathPosix);
    return entry;
}

}

void BaseFiscalPrinter::getSettingMapping(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::string key = Utils::Encodings::to_char(requiredInput(input, LIBRVK_PARAM_MAPPING_KEY).asString(),
                                                      Utils::Encodings::UTF8);
    Json::Value answer(Json::arrayValue);
    if (key == "Model") {
        answer = FiscalPrinterHandle::modelsMapping();
    } else if (key == "OrbekOnlyModels") {
        answer = FiscalPrinterHandle::orbekOnlyModelsMapping();
    } else if (key == "1COnlyModels") {
        answer = FiscalPrinterHandle::modelsFor1CMapping();
    } else if (key == "AutoModels") {
        answer = FiscalPrinterHandle::autoModelsMapping();
    } else if (key == "ExistedComFiles") {
        answer = Utils::OSUtils::listExistedSerialPorts();
    } else if (key == "ComFile") {
        answer = Utils::OSUtils::listSerialPorts();
    } else if (key == "UsbDevicePath") {
        Json::Value first(Json::objectValue);
        first["key"] = "auto";
        first["description"] = "Автоматически";
        answer.append(first);
        const Json::Value devices = Utils::OSUtils::listUSBDevices(settings().LibraryPath);
        if (devices.isArray())
            for (const Json::Value &device : devices)
                answer.append(device);
    } else if (key == "GuiParametersMapping") {
        answer = Json::Value(Json::objectValue);
        if (const char *text = getGuiParameters())
            Utils::JsonUtils::parse(text, answer);
    } else if (key == "PatternParameters") {
        answer = Json::Value(Json::objectValue);
        if (char *text = getGuiPatternQueries()) {
            Utils::JsonUtils::parse(text, answer);
            std::free(text);
        }
    } else if (key == "LogPaths") {
        const auto documents = [](const filesystem::path &relative) {
            return filesystem::path(Utils::OSUtils::documentsFilePath(relative.str()));
        };
        answer.append(pathEntry("configFile", Utils::OSUtils::configFile()));
        answer.append(pathEntry("logDirectory", documents(Utils::OSUtils::logDirectory())));
        answer.append(pathEntry("tablesDirectory", documents(Utils::OSUtils::tablesDirectory())));
        answer.append(pathEntry("cacheDirectory", documents(Utils::OSUtils::cacheDirectory())));
        answer.append(pathEntry("picturesDirectory", Utils::OSUtils::picturesDirectory(std::wstring())));
        answer.append(pathEntry("homeDirectory", Utils::OSUtils::homeDirectory()));
    } else if (SettingValueLists::has(key)) {
        answer = SettingValueLists::list(key);
    }
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_VALUE, Utils::JsonUtils::jsonToStringFast(answer)));
}

}
