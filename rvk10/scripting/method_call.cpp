/*
 * Runs one C entry of the library named by a JSON task and turns what the handle holds afterwards
 * into a JSON answer. parse looks the entry up and converts the input parameters without touching
 * the handle; execute then sets them, calls the entry, collects the output parameters and reads
 * the error. It must follow a successful parse, since it calls the stored entry unchecked. A file
 * name parameter is special: the task carries the file's content, and a temporary file stands
 * between it and the entry.
 */
#include "scripting/method_call.h"

#include <cstdio>
#include <map>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "librvk10.h"
#include "transports/base64.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/invalid_json_value_exception.h"
#include "utils/json_utils.h"
#include "utils/os_utils.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Tasks {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

// These numbers are the "type" values of the JSON in both directions, and outputParameter compares
// them with the type of a Property, so they cannot be renumbered.
enum ParameterType { Integer = 0, Double = 1, Bool = 2, String = 3, ByteArray = 4, DateTime = 5 };

// Indexed by the sub-type number of a byte array, so the order matters. Number 0 has no name and
// is left out of the answer.
const char *const SUB_TYPES[] = {nullptr, "fnArray", "fnOrbek2Array", "vln", "macArray", "scriptResult", "commandResult"};

// parse and execute each build this path anew and must get the same one: what parse writes is what
// the entry opens, and what the entry writes is what execute reads back.
std::string tmpFilePath() { return (Utils::OSUtils::homeDirectory() / filesystem::path(std::string("tmp.out"))).str(); }

// The whole content of a file, empty when it is missing.
std::vector<unsigned char> readFile(const std::string &path)
{
    std::vector<unsigned char> content;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return content;
    unsigned char chunk[2048];
    std::size_t read;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        content.insert(content.end(), chunk, chunk + read);
    std::fclose(file);
    return content;
}

void writeFile(const std::string &path, const std::vector<unsigned char> &content)
{
    // Opening for writing empties an existing file, so empty content still removes what an earlier
    // call left there.
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    if (!content.empty())
        std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

Json::Value outputParameter(const Utils::Property &p)
{
    Json::Value item(Json::objectValue);
    item["type"] = p.type();
    item["id"] = p.id();
    switch (p.type()) {
    case Integer: item["value"] = Json::UInt(p.asInteger()); break;
    case Double: item["value"] = p.asDouble(); break;
    case Bool: item["value"] = p.asBool(); break;
    case ByteArray: {
        const Utils::CmdBuf bytes = p.asArray();
        // An empty array gives an item without "value", though its sub-type is still named.
        if (bytes.size() > 0) {
            Json::Value array(Json::arrayValue);
            for (unsigned char b : bytes.buffer())
                array.append(Json::UInt(b));
            item["value"] = array;
        }
        const int subType = p.subType();
        if (subType > 0 && subType < static_cast<int>(sizeof(SUB_TYPES) / sizeof(SUB_TYPES[0])))
            item["subType"] = SUB_TYPES[subType];
        break;
    }
    case DateTime: item["value"] = Json::UInt64(p.asTime_t()); break;
    // Strings land here, and so does a type outside the list, read as text.
    default: item["value"] = to_char(p.asString(), UTF8); break;
    }
    return item;
}

}

// The included list is expanded into pairs of an entry's own name and its address, so adding a
// line there makes an entry callable from tasks. The map is built once, on the first call.
MethodCall::Entry MethodCall::entryOf(const std::string &name)
{
    static const std::map<std::string, Entry> table = {
#define RVK10_METHOD_CALL_ENTRY(entry) {#entry, entry},
#include "method_call_entries.h"
#undef RVK10_METHOD_CALL_ENTRY
    };
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

void MethodCall::parse(const Json::Value &task, bool)
{
    const std::string name = task.get("methodName", "").asString();
    m_entry = entryOf(name);
    if (!m_entry)
        throw Utils::InvalidJsonValueException(L"methodName", to_wchar(name, UTF8));
    // The task is const, so a missing "params" reads as a null value and the loop runs zero times.
    const Json::Value &params = task["params"];
    for (const Json::Value &param : params) {
        const int id = param["id"].asInt();
        // The given type is ignored here, and the entry receives the temporary path as its file
        // name. Without "write" the base64 value is decoded into the file now, so it is ready
        // before the entry runs; with "write" the entry fills the file and execute returns its
        // content.
        if (id == LIBRVK_PARAM_FILENAME) {
            m_fileParameter = true;
            m_fileWrite = param.get("write", false).asBool();
            const std::string path = tmpFilePath();
            if (!m_fileWrite)
                writeFile(path, Utils::base64_decode(param.get("value", "").asString()));
            m_parameters.push_back({id, String, Json::Value(), to_wchar(path, UTF8), {}});
            continue;
        }
        const int type = param["type"].asInt();
        const Json::Value &value = param["value"];
        // Scalars stay in their JSON form until execute, while texts and bytes are converted at
        // once. A parameter of an unknown type is dropped without an error.
        switch (type) {
        case Integer:
        case Double:
        case Bool:
        case DateTime: m_parameters.push_back({id, type, value, {}, {}}); break;
        case String: m_parameters.push_back({id, type, Json::Value(), to_wchar(value.asString(), UTF8), {}}); break;
        case ByteArray: {
            std::vector<unsigned char> bytes;
            for (const Json::Value &b : value)
                bytes.push_back(static_cast<unsigned char>(((b.asInt64() % 256) + 256) % 256));
            m_parameters.push_back({id, type, Json::Value(), {}, bytes});
            break;
        }
        default: break;
        }
    }
}

void MethodCall::execute(void *handle)
{
    for (const Parameter &p : m_parameters) {
        switch (p.type) {
        case Integer: librvk_set_param_int(handle, p.id, p.value.asUInt()); break;
        case Double: librvk_set_param_double(handle, p.id, p.value.asDouble()); break;
        case Bool: librvk_set_param_bool(handle, p.id, p.value.asBool() ? 1 : 0); break;
        case String: librvk_set_param_str(handle, p.id, p.text.c_str()); break;
        case ByteArray:
            librvk_set_param_bytearray(handle, p.id, p.bytes.data(), static_cast<int>(p.bytes.size()));
            break;
        case DateTime: librvk_set_param_int(handle, p.id, static_cast<unsigned int>(p.value.asUInt64())); break;
        default: break;
        }
    }
    // The returned code is not used; the error is read from the handle below, after the answer is
    // built.
    m_entry(handle);
    Json::Value params(Json::arrayValue);
    if (FiscalPrinterHandle *driver = FiscalPrinterHandle::fromRegistered(handle)) {
        for (const Utils::Property *p : driver->outputProperties())
            params.append(outputParameter(*p));
    }
    // A missing file and an empty one look the same here, and neither adds a parameter.
    if (m_fileParameter && m_fileWrite) {
        const std::vector<unsigned char> content = readFile(tmpFilePath());
        if (!content.empty()) {
            Json::Value file(Json::objectValue);
            file["id"] = LIBRVK_PARAM_FILENAME;
            file["type"] = String;
            file["value"] = Utils::base64_encode(content.data(), static_cast<std::uint32_t>(content.size()));
            params.append(file);
        }
    }
    // Without output parameters the result is an empty text, not an empty JSON object. It is set
    // before the error is thrown, so result() holds the outputs of a failed call as well.
    m_result.clear();
    if (!params.empty()) {
        Json::Value answer(Json::objectValue);
        answer["params"] = params;
        m_result = Utils::JsonUtils::jsonToStringFast(answer);
    }
    const int code = librvk_error_code(handle);
    if (code != 0) {
        std::wstring description(128, L'\0');
        const int size = librvk_error_description(handle, description.data(), static_cast<int>(description.size()));
        // The same two-step read as for other texts of the library: 128 characters first, then the
        // answered size if that is larger.
        if (size > static_cast<int>(description.size())) {
            description.assign(static_cast<std::size_t>(size), L'\0');
            librvk_error_description(handle, description.data(), size);
        }
        throw Utils::Exception(code, std::wstring(description.c_str()));
    }
}

}
