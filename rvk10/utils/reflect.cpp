#include "utils/reflect.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/handle_accessors.h"
#include "librvk10.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/bson_utils.h"
#include "utils/command_result_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/mac_property.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/os_utils.h"
#include "utils/script_result_property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"
#include "utils/vln_property.h"

namespace Rvk10::Utils {

namespace {

using Method = int (*)(void *);

const std::map<std::string, Method> &methodTable()
{
    static const std::map<std::string, Method> table = {
#define RVK10_COMMAND(entry, method, kind, wrapper) {#entry, &entry},
#include "rvk10_commands.h"
#undef RVK10_COMMAND
    };
    return table;
}

struct ReflectedParameter {
    int type = 255;
    int subType = 0;
    int id = -1;
    bool notPrintable = false;
    bool user = false;
    bool hasValue = false;
    std::unique_ptr<Property> property;
};

Property *arrayProperty(int id, int subType, const CmdBuf &bytes, bool printable, bool user)
{
    switch (subType) {
    case 0: return new ArrayProperty(id, bytes, printable, user);
    case 1: return new FNArrayProperty(id, bytes, printable, user);
    case 2: return new Orbek2FNArrayProperty(id, bytes, printable, user);
    case 3: return new VLNProperty(id, bytes, printable, user);
    case 4: return new MACProperty(id, bytes, printable, user);
    case 5: return new ScriptResultProperty(id, bytes, printable, user);
    case 6: return new CommandResultProperty(id, bytes, printable, user);
    default:
        throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Неподдерживаемый тип параметра в ответе");
    }
}

// Reads one parameter document; a null result means the document is passed over.
Property *readParameter(bson_iter_t *document)
{
    int type = 255;
    int subType = 0;
    int id = -1;
    bool notPrintable = false;
    bool user = false;
    bson_iter_t value;
    bool hasValue = false;
    while (bson_iter_next(document)) {
        const std::string key = bson_iter_key(document);
        const bool isInt = BSON_ITER_HOLDS_INT32(document);
        const bool isBool = BSON_ITER_HOLDS_BOOL(document);
        if (key == "t")
            type = isInt ? bson_iter_int32(document) : 0;
        else if (key == "s")
            subType = isInt ? bson_iter_int32(document) : 0;
        else if (key == "n")
            id = isInt ? bson_iter_int32(document) : 0;
        else if (key == "np")
            notPrintable = isBool && bson_iter_bool(document);
        else if (key == "u")
            user = isBool && bson_iter_bool(document);
        else if (key == "v") {
            value = *document;
            hasValue = true;
        }
    }
    if (id < 0 || !hasValue)
        return nullptr;
    const bool printable = !notPrintable;
    switch (type) {
    case Property::Integer:
        return BSON_ITER_HOLDS_INT32(&value)
                   ? new IntegerProperty(id, static_cast<std::uint32_t>(bson_iter_int32(&value)), printable, user)
                   : nullptr;
    case Property::Double:
        return BSON_ITER_HOLDS_DOUBLE(&value) ? new DoubleProperty(id, bson_iter_double(&value), printable, user) : nullptr;
    case Property::Bool:
        return BSON_ITER_HOLDS_BOOL(&value) ? new BoolProperty(id, bson_iter_bool(&value), printable, user) : nullptr;
    case Property::String: {
        if (!BSON_ITER_HOLDS_UTF8(&value))
            return nullptr;
        std::uint32_t length = 0;
        const char *text = bson_iter_utf8(&value, &length);
        return new StringProperty(id, Encodings::to_wchar(std::string(text, length), Encodings::UTF8), printable, user);
    }
    case Property::ByteArray: {
        if (subType < 0 || subType > 6)
            throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Неподдерживаемый тип параметра в ответе");
        if (!BSON_ITER_HOLDS_BINARY(&value))
            return nullptr;
        bson_subtype_t binarySubtype;
        std::uint32_t length = 0;
        const std::uint8_t *bytes = nullptr;
        bson_iter_binary(&value, &binarySubtype, &length, &bytes);
        return arrayProperty(id, subType, CmdBuf(bytes, length), printable, user);
    }
    case Property::DateTime:
        return BSON_ITER_HOLDS_DATE_TIME(&value) ? new DateTimeProperty(id, bson_iter_date_time(&value), printable, user)
                                                 : nullptr;
    default:
        return nullptr;
    }
}

void appendValue(bson_t *document, const Property &parameter)
{
    switch (parameter.type()) {
    case Property::Integer:
        bson_append_int32(document, "v", 1, static_cast<std::int32_t>(parameter.asInteger()));
        break;
    case Property::Double:
        bson_append_double(document, "v", 1, parameter.asDouble());
        break;
    case Property::Bool:
        bson_append_bool(document, "v", 1, parameter.asBool());
        break;
    case Property::String: {
        std::wstring text = parameter.asString();
        text = text.substr(0, text.find(L'\0'));
        const std::string utf8 = Encodings::to_char(text, Encodings::UTF8);
        bson_append_utf8(document, "v", 1, utf8.data(), static_cast<int>(utf8.size()));
        break;
    }
    case Property::ByteArray: {
        const CmdBuf bytes = parameter.asArray();
        static const std::uint8_t nothing = 0;
        bson_append_binary(document, "v", 1, BSON_SUBTYPE_BINARY, bytes.empty() ? &nothing : bytes.constData(),
                           static_cast<std::uint32_t>(bytes.size()));
        break;
    }
    case Property::DateTime:
        bson_append_date_time(document, "v", 1, parameter.asTime_t());
        break;
    default:
        break;
    }
}

void setParameter(void *handle, const Property &parameter, const std::wstring &transferFile, const CmdBuf &fileContent)
{
    const int id = parameter.id();
    const int family = !parameter.isPrintable() ? 2 : (parameter.isUser() ? 1 : 0);
    switch (parameter.type()) {
    case Property::Integer: {
        void (*const setters[])(void *, int, unsigned) = {librvk_set_param_int, librvk_set_user_param_int,
                                                           librvk_set_non_printable_param_int};
        setters[family](handle, id, parameter.asInteger());
        break;
    }
    case Property::Double: {
        void (*const setters[])(void *, int, double) = {librvk_set_param_double, librvk_set_user_param_double,
                                                         librvk_set_non_printable_param_double};
        setters[family](handle, id, parameter.asDouble());
        break;
    }
    case Property::Bool: {
        void (*const setters[])(void *, int, int) = {librvk_set_param_bool, librvk_set_user_param_bool,
                                                      librvk_set_non_printable_param_bool};
        setters[family](handle, id, parameter.asBool() ? 1 : 0);
        break;
    }
    case Property::String: {
        void (*const setters[])(void *, int, const wchar_t *) = {librvk_set_param_str, librvk_set_user_param_str,
                                                                  librvk_set_non_printable_param_str};
        std::wstring text = parameter.asString();
        if (id == LIBRVK_PARAM_FILENAME) {
            const std::string path = Encodings::to_char(transferFile, Encodings::UTF8);
            if (FILE *file = std::fopen(path.c_str(), "wb")) {
                bool written = fileContent.empty()
                               || std::fwrite(fileContent.constData(), 1, fileContent.size(), file) == fileContent.size();
                written = std::fclose(file) == 0 && written;
                // A file cut short (a full disk) is never handed to the method as the file sent.
                if (!written) {
                    std::remove(path.c_str());
                    throw Exception(LIBRVK_ERROR_INTERNAL, L"Не удалось записать переданный файл");
                }
            }
            text = transferFile;
        }
        setters[family](handle, id, text.c_str());
        break;
    }
    case Property::ByteArray: {
        void (*const setters[])(void *, int, const unsigned char *, int) = {
            librvk_set_param_bytearray, librvk_set_user_param_bytearray, librvk_set_non_printable_param_bytearray};
        const CmdBuf bytes = parameter.asArray();
        setters[family](handle, id, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    }
    case Property::DateTime: {
        void (*const setters[])(void *, int, int, int, int, int, int, int) = {
            librvk_set_param_datetime, librvk_set_user_param_datetime, librvk_set_non_printable_param_datetime};
        const std::tm time = TimeUtils::timeToTm(parameter.asTime_t());
        setters[family](handle, id, time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                        time.tm_sec);
        break;
    }
    default:
        break;
    }
}

CmdBuf readTransferFile(const std::wstring &path)
{
    CmdBuf content;
    FILE *file = std::fopen(Encodings::to_char(path, Encodings::UTF8).c_str(), "rb");
    if (!file)
        return content;
    unsigned char block[2048];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        content.append(block, n);
    std::fclose(file);
    return content;
}

}

bool Reflect::hasMethod(const std::string &name)
{
    return methodTable().count(name) != 0;
}

void Reflect::parseMethodProperties(bson_iter_t *container, Properties &out)
{
    while (bson_iter_next(container)) {
        if (!BSON_ITER_HOLDS_DOCUMENT(container))
            continue;
        bson_iter_t document;
        if (!bson_iter_recurse(container, &document))
            continue;
        if (Property *property = readParameter(&document))
            out.push_back(property);
    }
}

void Reflect::parseMethodProperties(const bson_t *document, Properties &out)
{
    bson_iter_t iterator;
    if (bson_iter_init(&iterator, document))
        parseMethodProperties(&iterator, out);
}

void Reflect::serializeMethodProperties(bson_t *document, const Properties &parameters, bool withUser, bool withNotPrintable)
{
    bson_t array;
    bson_append_array_begin(document, "p", 1, &array);
    int index = 0;
    for (const Property *parameter : parameters) {
        if (!parameter)
            continue;
        // Array members are keyed by their index, as BSON readers expect.
        const std::string key = std::to_string(index++);
        bson_t item;
        bson_append_document_begin(&array, key.c_str(), static_cast<int>(key.size()), &item);
        bson_append_int32(&item, "t", 1, parameter->type());
        bson_append_int32(&item, "s", 1, parameter->type() == Property::ByteArray ? parameter->subType() : 0);
        bson_append_int32(&item, "n", 1, parameter->id());
        if (withNotPrintable)
            bson_append_bool(&item, "np", 2, !parameter->isPrintable());
        if (withUser)
            bson_append_bool(&item, "u", 1, parameter->isUser());
        appendValue(&item, *parameter);
        bson_append_document_end(&array, &item);
    }
    bson_append_array_end(document, &array);
}

void Reflect::callMethod(void *handle, const CmdBuf &request, CmdBuf &answer)
{
    // Checked as a document from outside is: whole, valid, and nested no deeper than a call needs.
    bson_t document;
    if (!BsonUtils::isDocument(request) || !bson_init_static(&document, request.constData(), request.size()))
        throw Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());

    std::string name;
    Properties parameters;
    bool wantFile = false;
    CmdBuf fileContent;
    struct ParameterOwner {
        Properties &set;
        ~ParameterOwner() { set.reset(); }
    } owner{parameters};
    bson_iter_t iterator;
    bson_iter_init(&iterator, &document);
    while (bson_iter_next(&iterator)) {
        const std::string key = bson_iter_key(&iterator);
        if (key == "m" && BSON_ITER_HOLDS_UTF8(&iterator)) {
            std::uint32_t length = 0;
            const char *text = bson_iter_utf8(&iterator, &length);
            name.assign(text, length);
        } else if (key == "p" && (BSON_ITER_HOLDS_DOCUMENT(&iterator) || BSON_ITER_HOLDS_ARRAY(&iterator))) {
            bson_iter_t container;
            if (bson_iter_recurse(&iterator, &container))
                parseMethodProperties(&container, parameters);
        } else if (key == "w" && BSON_ITER_HOLDS_BOOL(&iterator)) {
            wantFile = bson_iter_bool(&iterator);
        } else if (key == "f" && BSON_ITER_HOLDS_BINARY(&iterator)) {
            bson_subtype_t subtype;
            std::uint32_t length = 0;
            const std::uint8_t *bytes = nullptr;
            bson_iter_binary(&iterator, &subtype, &length, &bytes);
            fileContent = CmdBuf(bytes, length);
        }
    }

    const auto method = methodTable().find(name);
    if (method == methodTable().end())
        throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Неизвестный метод");

    const std::wstring transferFile = Encodings::to_wchar(
        OSUtils::cacheFile(StringUtils::format(L"remote-file-%ld", static_cast<long>(OSUtils::getCurrentTID()))).str(),
        Encodings::UTF8);
    for (const Property *parameter : parameters)
        setParameter(handle, *parameter, transferFile, fileContent);

    method->second(handle);

    bson_t *result = bson_new();
    if (auto *driver = FiscalPrinter::FiscalPrinterHandle::fromRegistered(handle))
        serializeMethodProperties(result, driver->outputProperties(), false, false);
    else
        serializeMethodProperties(result, Properties(), false, false);
    if (wantFile) {
        const std::string path = Encodings::to_char(transferFile, Encodings::UTF8);
        if (FILE *probe = std::fopen(path.c_str(), "rb")) {
            std::fclose(probe);
            const CmdBuf content = readTransferFile(transferFile);
            static const std::uint8_t nothing = 0;
            bson_append_binary(result, "f", 1, BSON_SUBTYPE_BINARY, content.empty() ? &nothing : content.constData(),
                               static_cast<std::uint32_t>(content.size()));
        }
    }
    answer = CmdBuf(bson_get_data(result), result->len);
    bson_destroy(result);
    std::remove(Encodings::to_char(transferFile, Encodings::UTF8).c_str());

    const int code = getErrorCode(handle);
    if (code != 0)
        throw Exception(code, getErrorDescription(handle));
}

}
