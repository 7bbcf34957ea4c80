// The JSON request and response entry: the task frame, the dispatch from
// "type" to the handlers, the error answer, the "configure" task and the
// per-request classic interface.
#include "json/kkt_driver.h"

#include "classic/classic_interface.h"
#include "dapi/DapiLog.h"
#include "json/Handlers.h"
#include "json/futils.h"
#include "log/Log.h"
#include "printerprotocol/DefaultPasswords.h"

#include <spdlog/logger.h>

#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

namespace kkt_driver {

// Each calling thread keeps its own answer: tasks that run at the same time on
// two threads never see or overwrite each other's answer.
thread_local std::string g_response;

namespace {

// What "configure" keeps for the tasks after it: the register's URI and the
// fiscal document format version. Each calling thread keeps its own, so that
// threads that talk to two registers never switch each other's register; a
// thread that has configured nothing itself reads what the last "configure"
// of any thread kept (a caller with one register may configure on one thread
// and send its tasks from others).
struct Kept {
    std::string uri;
    int ffdVersion = 12;
};

thread_local std::optional<Kept> t_kept;
std::mutex g_last_kept_mutex;
Kept g_last_kept;

Kept kept()
{
    if (t_kept)
        return *t_kept;
    const std::lock_guard lock(g_last_kept_mutex);
    return g_last_kept;
}

template <typename Change>
void keep(Change change)
{
    Kept mine = kept();
    change(mine);
    t_kept = mine;
    const std::lock_guard lock(g_last_kept_mutex);
    g_last_kept = std::move(mine);
}

// The answer of last resort, when not even the error answer can be built.
constexpr const char* kSystemErrorText = R"({"code":32775,"message":"system error","status":"failed"})";

using Handler = json (*)(classic_interface&, const json&);

const std::map<std::string, Handler, std::less<>>& handlers()
{
    static const std::map<std::string, Handler, std::less<>> table = {
        {"sell", &check},
        {"buy", &check},
        {"sellReturn", &check},
        {"buyReturn", &check},
        {"sellCorrection", &checkCorrection},
        {"buyCorrection", &checkCorrection},
        {"sellReturnCorrection", &checkCorrection},
        {"buyReturnCorrection", &checkCorrection},
        {"openShift", &openShift},
        {"closeShift", &closeShift},
        {"cashIn", &cashIncome},
        {"cashOut", &cashOutcome},
        {"configure", &configure},
        {"continuePrint", &continuePrint},
        {"getFnStatus", &getFnStatus},
        {"getDeviceStatus", &getEcrStatus},
        {"validateMarks", &validateMarks},
        {"beginMarkingCodeValidation", &beginValidateMark},
        {"acceptMarkingCode", &acceptMarkingCode},
        {"declineMarkingCode", &declineMarkingCode},
        {"nonFiscal", &nonFiscal},
        {"loadImage", &loadImage},
        {"reportX", &reportX},
        {"getDeviceInfo", &getDeviceInfo},
        {"ofdExchangeStatus", &ofdExchangeStatus},
        {"getRegistrationInfo", &getRegistrationInfo},
        {"getFnInfo", &getFnInfo},
        {"test", [](classic_interface&, const json&) { return json::object(); }},
    };
    return table;
}

// Compact, keys in byte order, UTF-8 checked strictly (a text that is not
// UTF-8 raises the JSON library's type error).
std::string serialize(const json& answer)
{
    return answer.dump();
}

json dispatch(classic_interface& ci, const std::string& type, const json& task)
{
    const auto found = handlers().find(type);
    if (found == handlers().end()) {
        jsonLogger().debug("Command is undefined: {}", type);
        return errorResponse(kUnknownType, "uknown command");
    }
    return found->second(ci, task);
}

} // namespace

int ffdVersion()
{
    return kept().ffdVersion;
}

std::int64_t taskPassword(const json& task)
{
    return getJsonAsInt64(task, "password", -1);
}

std::optional<json> usePassword(classic_interface& ci, const json& task)
{
    const std::int64_t password = taskPassword(task);
    // A number beyond the register's 32 bits is no password (its low bits may be another one).
    if (password < 0 || password > std::numeric_limits<std::uint32_t>::max())
        return errorResponse(kNoKey, "no password found");
    ci.Set_Password(static_cast<std::uint32_t>(password));
    return std::nullopt;
}

json errorResponse(int code, const std::string& message)
{
    json answer = json::object();
    answer["code"] = code;
    answer["message"] = message;
    answer["status"] = code == 0 ? "completed" : "failed";
    if (oxtools::logWanted(jsonLogger(), spdlog::level::err))
        jsonLogger().error("Response: {}", answer.dump(-1, ' ', false, json::error_handler_t::replace));
    return answer;
}

json configure(classic_interface& ci, const json& task)
{
    jsonLogger().set_level(spdlog::level::debug);
    jsonLogger().debug("japi configure");
    std::string uri = getJsonAsString(task, "uri");
    const int ffd = getJsonAsInt32(task, "ffd_version", 12);
    keep([ffd](Kept& mine) { mine.ffdVersion = ffd; });
    if (!uri.empty()) {
        ci.Set_ConnectionURI(uri);
    } else {
        // The search leaves the URI as it was when it finds no register.
        const std::string before = ci.Get_ConnectionURI();
        if (ci.FindDevice() != 0 || ci.Get_ConnectionURI() == before)
            return errorResponse(kNoDevice, "no device found");
        uri = ci.Get_ConnectionURI();
    }
    if (ci.Connect() != 0)
        return errorResponse(kCannotConnect, "unable connect device");
    ci.Set_Password(oxdrv::DefaultPasswords::adminPassword());
    load_font_metrics(ci);
    ci.Disconnect();
    json answer = json::object();
    answer["status"] = "completed";
    answer["uri"] = uri;
    keep([&uri](Kept& mine) { mine.uri = uri; });
    return answer;
}

std::string entry(const std::string& task)
{
    try {
        // The JSON parser ends its input at a NUL: the part before one would
        // run as if it were the whole task.
        if (task.find('\0') != std::string::npos)
            return serialize(errorResponse(kSystemError, "system error"));
        if (oxtools::logWanted(jsonLogger(), spdlog::level::debug))
            jsonLogger().debug("Request: {}", oxdrv::dapi::log::maskJsonValues(task, {"password"}));
        const json parsed = json::parse(task);
        jsonLogger().debug("parsed");
        classic_interface ci;
        const std::string type = getJsonAsString(parsed, "type");
        bool connected = false;
        if (type != "configure") {
            ci.Set_ConnectionURI(kept().uri);
            const int result = ci.Connect();
            if (result != 0)
                return serialize(errorResponse(result, "fr connection failed"));
            connected = true;
        }
        if (type.empty())
            return serialize(errorResponse(kNoKey, "type is not defined"));
        const json answer = dispatch(ci, type, parsed);
        if (connected)
            ci.Disconnect();
        std::string text = serialize(answer);
        if (oxtools::logWanted(jsonLogger(), spdlog::level::debug))
            jsonLogger().debug("Response: {}", text);
        return text;
    } catch (...) {
        return serialize(errorResponse(kSystemError, "system error"));
    }
}

int request(const char* task)
{
    try {
        g_response = entry(task ? std::string(task) : std::string());
    } catch (...) {
        try {
            g_response = kSystemErrorText;
        } catch (...) {
            g_response.clear();
            return 1;
        }
    }
    return static_cast<int>(g_response.size() + 1);
}

int response(char* buffer)
{
    if (g_response.empty() || !buffer)
        return 0;
    std::memcpy(buffer, g_response.c_str(), g_response.size() + 1);
    g_response.clear();
    return 1;
}

} // namespace kkt_driver
