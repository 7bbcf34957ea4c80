#include "utils/cache_fields.h"

#include <fstream>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "utils/encodings.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

namespace Rvk10::Utils {

const char *const CACHE_LAST_FISCAL_DOCUMENT_NUMBER = "lastFiscalDocumentNumber";
const char *const CACHE_ADDITIONAL_HEADER = "additionalHeader";
const char *const CACHE_ADDITIONAL_FOOTER = "additionalFooter";
const char *const CACHE_ELECTRONIC_RECEIPTS_COUNT = "electronicReceiptsCount";
const char *const CACHE_RECEIPT_SIZE_IS_USED = "receiptSizeIsUsed";
const char *const CACHE_NON_FISCAL_MODE_IS_USED = "nonFiscalModeIsUsed";

namespace {

const char *const cacheCategory = "FiscalPrinter";

bool cacheFileExists(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The file's text up to its first byte FF.
std::string cacheText(const std::string &path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    std::string text = content.str();
    return text.substr(0, text.find('\xFF'));
}

bool parseCache(const std::string &text, Json::Value &root, std::string &errors)
{
    return JsonUtils::parse(text, root, &errors, true);
}

}

Json::Value getCacheField(const std::wstring &fileName, const std::string &key)
{
    Logger *log = Logger::instance();
    const std::string path = OSUtils::cacheFile(fileName).str();
    const std::wstring widePath = Encodings::to_wchar(path, Encodings::UTF8);
    log->info(cacheCategory, L"Чтение кеша: [%ls]", widePath.c_str());
    if (!cacheFileExists(path)) {
        log->error(cacheCategory, L"%ls", L"Ошибка при чтении кеша: файл не найден!");
        return Json::Value();
    }
    const std::string text = cacheText(path);
    Json::Value root;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string errors;
        root = Json::Value();
        try {
            parseCache(text, root, errors);
            break;
        } catch (const std::exception &e) {
            log->error(cacheCategory, L"Ошибка при чтении кеша: %ls", Encodings::to_wchar(e.what(), Encodings::UTF8).c_str());
        }
    }
    const Json::Value value = root.isObject() && root.isMember(key) ? root[key] : Json::Value();
    log->info(cacheCategory, L"%ls", L"Содержимое файла кеша:");
    log->info(cacheCategory, L"%ls", Encodings::to_wchar(text, Encodings::UTF8).c_str());
    log->info(cacheCategory, L"%ls = %ls", Encodings::to_wchar(key, Encodings::UTF8).c_str(),
              JsonUtils::jsonToStringStyled(value).c_str());
    return value;
}

void setCacheField(const std::wstring &fileName, const std::string &key, const Json::Value &value)
{
    Logger *log = Logger::instance();
    const std::string path = OSUtils::cacheFile(fileName).str();
    const std::wstring widePath = Encodings::to_wchar(path, Encodings::UTF8);
    log->info(cacheCategory, L"Запись кеша: [%ls]", widePath.c_str());
    Json::Value root;
    if (!cacheFileExists(path)) {
        log->info(cacheCategory, L"Файл кеша [%ls] будет создан ...", widePath.c_str());
    } else {
        const std::string text = cacheText(path);
        log->info(cacheCategory, L"%ls", L"Файл кеша (до изменения):");
        log->info(cacheCategory, L"%ls", Encodings::to_wchar(text, Encodings::UTF8).c_str());
        std::string errors;
        bool parsed = false;
        try {
            parsed = parseCache(text, root, errors);
        } catch (const std::exception &) {
            parsed = false;
        }
        if (!parsed) {
            log->error(cacheCategory, L"%ls", L"Файл кеша (до изменения) имеет некорректное содержимое (нарушен формат JSON)");
            log->info(cacheCategory, L"%ls", L"Перезапишем файл кеша ...");
        }
    }
    if (!root.isObject())
        root = Json::Value(Json::objectValue);
    root[key] = value;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, root);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A disk that fills up meanwhile leaves the fields cached before, not a file cut short.
        std::string why;
        const OSUtils::FileReplace written = OSUtils::replaceFileWholeTelling(path, {text, "\n"}, &why);
        if (written == OSUtils::FileReplace::NotOpened) {
            log->info(cacheCategory, L"%ls", L"Ошибка создания/открытия файла кеша (std::ofstream) ...");
            continue;
        }
        if (written == OSUtils::FileReplace::NotWritten) {
            log->error(cacheCategory, L"Ошибка при записи кеша: %ls", Encodings::to_wchar(why, Encodings::UTF8).c_str());
            continue;
        }
        log->info(cacheCategory, L"%ls", L"Файл кеша успешно записан ...");
        log->info(cacheCategory, L"Записанный JSON: %ls", JsonUtils::jsonToStringStyled(root).c_str());
        return;
    }
    log->error(cacheCategory, L"%ls", L"Не удалось призвести запись в файл кеша ...");
}

}
