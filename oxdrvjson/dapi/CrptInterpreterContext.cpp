#include "dapi/CrptInterpreterContext.h"

#include "dapi/DapiLog.h"
#include "dapi/FrContext.h"
#include "printerprotocol/TimeUtil.h"

#include <boost/json/parse.hpp>

#include <ctime>

using Interpreter = dapi_crpt_interpreter_context;

namespace {

constexpr std::string_view kTobaccoAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'*+-./_,:;=<>?";

bool arrayHolds(const boost::json::array& array, std::int64_t n)
{
    for (const auto& v : array)
        if (v.is_int64() && v.as_int64() == n)
            return true;
    return false;
}

template <class... Args>
void warn(const Interpreter& context, fmt::format_string<Args...> format, Args&&... args)
{
    if (context.parent)
        oxdrv::dapi::log::write(context.parent->user, context.parent->callback, DAPI_LOG_WARNING, format,
                                std::forward<Args>(args)...);
}

} // namespace

const char* Interpreter::case_of_prohibition_category::name() const noexcept
{
    return "case_of_prohibition_error_category";
}

std::string Interpreter::case_of_prohibition_category::message(int value) const
{
    return text(value);
}

const char* Interpreter::text(int reason)
{
    switch (reason) {
    case no_such_code: return "Нет такого кода";
    case allowed: return "Кк";
    case not_registered:
        return "Продажа товара, сведения о маркировке средствами идентификации которого отсутствуют в информационной "
               "системе мониторинга";
    case verification_failed:
        return "Продажа товара с кодом проверки, который не соответствует характеристикам, в том числе структуре и "
               "формату,установленным правиламимаркировки отдельных видовтоваров, в отношении которыхвведена "
               "обязательная маркировка, и(или) требованиям к егоформированию и (или) нанесению,установленным "
               "указаннымиправилами маркировки";
    case withdrawn:
        return "Продажа товара, который на момент проверки выведен из оборота (по статусу кода идентификации в "
               "информационной системе мониторинга)";
    case blocked:
        return " Продажа товара, заблокированного или приостановленного для реализации по решению органов власти, "
               "принятых в пределах установленных полномочий (по статусу кода идентификации в информационной "
               "системемониторинга)";
    case not_in_circulation:
        return "Продажа товара при отсутствии в информационной системе мониторинга сведений о его вводе в оборот (за "
               "исключением случаев, когда потребительская или групповая упаковка относится квременно не "
               "прослеживаемой)";
    case expired: return "Продажа товара с истекшим сроком годности";
    case wrong_price: return "Продажа товара по цене ниже или выше максимальной розничной цены";
    default: return "Неизвестная причина";
    }
}

const Interpreter::case_of_prohibition_category& Interpreter::category()
{
    static const case_of_prohibition_category instance;
    return instance;
}

boost::system::error_code Interpreter::make_error_code(case_of_prohibition value)
{
    return {static_cast<int>(value), category()};
}

Interpreter::dapi_crpt_interpreter_context(dapi_fr_context* parent, boost::json::object answer)
    : answer(std::move(answer)), parent(parent)
{
}

bool Interpreter::is_valid() const
{
    const auto* code = answer.if_contains("code");
    return code && code->is_int64() && code->as_int64() == 0;
}

std::optional<boost::json::object> Interpreter::get_code(std::string_view code) const
{
    const auto* codes = answer.if_contains("codes");
    if (!codes || !codes->is_array()) {
        warn(*this, "wrong codes key");
        return std::nullopt;
    }
    for (const auto& element : codes->as_array()) {
        if (!element.is_object())
            continue;
        const auto* cis = element.as_object().if_contains("cis");
        if (cis && cis->is_string() && std::string_view(cis->as_string()) == code)
            return element.as_object();
    }
    return std::nullopt;
}

std::optional<long long> Interpreter::get_minimal_retail_price_from_tobacco_code(std::string_view code)
{
    if (code.size() < 29)
        return std::nullopt;
    long long price = 0;
    for (std::size_t position = 22; position <= 25; ++position) {
        const auto digit = kTobaccoAlphabet.find(code[position - 1]);
        if (digit == std::string_view::npos)
            return std::nullopt;
        price = price * 80 + static_cast<long long>(digit);
    }
    return price;
}

boost::system::error_code Interpreter::is_allowed_for_sale(std::string_view code, long long price) const
{
    const auto entry = get_code(code);
    if (!entry)
        return make_error_code(no_such_code);
    // A boolean key is usable when present and a boolean.
    const auto flag = [&](const char* key) -> std::optional<bool> {
        const auto* v = entry->if_contains(key);
        if (v && v->is_bool())
            return v->as_bool();
        warn(*this, "'{}' key not valid for code: {}", key, code);
        return std::nullopt;
    };
    const auto found = flag("found");
    const auto utilised = flag("utilised");
    if (!found)
        return make_error_code(no_such_code);
    if (!*found)
        return make_error_code(not_registered);
    if (!utilised)
        return make_error_code(no_such_code);
    if (!*utilised)
        return make_error_code(not_registered);
    const auto verified = flag("verified");
    if (!verified)
        return make_error_code(no_such_code);
    if (!*verified)
        return make_error_code(verification_failed);
    const auto sold = flag("sold");
    if (!sold)
        return make_error_code(no_such_code);
    if (*sold)
        return make_error_code(withdrawn);
    if (flag("isBlocked").value_or(false))
        return make_error_code(blocked);
    const auto* groups = entry->if_contains("groupIds");
    if (!groups || !groups->is_array()) {
        warn(*this, "'{}' key not valid for code: {}", "groupIds", code);
        return make_error_code(no_such_code);
    }
    const auto& groupIds = groups->as_array();
    const auto realizable = flag("realizable");
    if (!realizable)
        return make_error_code(no_such_code);
    const bool tobacco = arrayHolds(groupIds, 3);
    const bool grayZone = tobacco && flag("grayZone").value_or(false);
    if (!*realizable && !(tobacco && grayZone))
        return make_error_code(not_in_circulation);
    if (arrayHolds(groupIds, 8) || arrayHolds(groupIds, 13) || arrayHolds(groupIds, 15)) {
        const auto* expire = entry->if_contains("expireDate");
        if (!expire || !expire->is_string()) {
            warn(*this, "'{}' key not valid for code, ignore expire date check: {}", "expireDate", code);
            return make_error_code(allowed);
        }
        const std::tm now = oxdrv::gmtime(std::time(nullptr));
        char text[32];
        std::strftime(text, sizeof text, "%FT%T.000Z", &now);
        const std::string_view current = std::string_view(text).substr(0, 20);
        const std::string_view expiry = std::string_view(expire->as_string()).substr(0, 20);
        if (current > expiry)
            return make_error_code(expired);
    }
    if (tobacco) {
        const auto mrp = get_minimal_retail_price_from_tobacco_code(code);
        if (!mrp) {
            warn(*this, "{}: unable to get minimal retail price from barcode: {}", "is_allowed_for_sale", code);
            return make_error_code(no_such_code);
        }
        if (*mrp != price)
            return make_error_code(wrong_price);
    }
    return make_error_code(allowed);
}

extern "C" dapi_crpt_interpreter_context* dapi_crpt_interpreter_ctx_make(dapi_fr_context* parent, const char* answer,
                                                                          size_t length)
{
    using oxdrv::dapi::log::write;
    if (!parent)
        return nullptr;
    const char* fn = "dapi_crpt_interpreter_ctx_make";
    try {
        if (!answer || length == 0) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} invalid json: {}", fn,
                  boost::system::error_code().message());
            return nullptr;
        }
        boost::system::error_code ec;
        boost::json::value value = boost::json::parse(std::string_view(answer, length), ec);
        if (ec) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} invalid json: {}", fn, ec.message());
            return nullptr;
        }
        if (!value.is_object()) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} json is not an object", fn);
            return nullptr;
        }
        auto context = std::make_unique<dapi_crpt_interpreter_context>(parent, std::move(value.as_object()));
        if (context->is_valid())
            return context.release();
        const auto* description = context->answer.if_contains("description");
        if (description && description->is_string())
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} json is not valid: {}", fn,
                  std::string_view(description->as_string()));
        else
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} answer code bad", fn);
        return nullptr;
    } catch (const std::exception& e) {
        write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} failed: {}", fn, e.what());
    } catch (...) {
        write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} failed: {}", fn, "unknown error");
    }
    return nullptr;
}

extern "C" void dapi_crpt_interpreter_ctx_clear(dapi_crpt_interpreter_context* context)
{
    delete context;
}

extern "C" int dapi_crpt_interpreter_is_item_is_sellable(dapi_crpt_interpreter_context* context, const char* code,
                                                         size_t length, long long price, long long* reason)
{
    if (!context || !code || !reason)
        return DAPI_CRPT_INVALID_ARGUMENT;
    *reason = context->is_allowed_for_sale(std::string_view(code, length), price).value();
    return 0;
}

extern "C" const char* dapi_crpt_interpreter_explain_ban_reason(dapi_crpt_interpreter_context*, int reason)
{
    return Interpreter::text(reason);
}
