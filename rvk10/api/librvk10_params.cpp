// C entries of the parameters of a handle.
#include <climits>
#include <cstring>
#include <ctime>

#include "api/api_frame.h"
#include "librvk10.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

using Rvk10::Api::ApiFrame;
using Rvk10::FiscalPrinter::FiscalPrinterHandle;
namespace Utils = Rvk10::Utils;

namespace {

enum class Family { Plain, NonPrintable, User };

// Appends a parameter made by make(printable, user) to the set of the family.
template<typename Make>
void setParameter(void *handle, Family family, Make make)
{
    ApiFrame frame(handle);
    frame.guarded(0, [&] {
        FiscalPrinterHandle &driver = frame.check();
        // The set takes the parameter over at once, also when it cannot grow
        // (it frees the parameter then).
        Utils::Property *property = make(family != Family::NonPrintable, family == Family::User);
        if (family == Family::User)
            driver.addUserProperty(property);
        else
            driver.addInputProperty(property);
        return 0;
    });
}

std::int64_t secondsOf(int year, int month, int day, int hour, int minute, int second)
{
    // Fields out of range carry over into the next ones (UTC); only a year or month whose
    // field cannot be formed at all is refused.
    const long long yearField = static_cast<long long>(year) - 1900;
    const long long monthField = static_cast<long long>(month) - 1;
    if (yearField < INT_MIN || monthField < INT_MIN)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Некорректная дата");
    std::tm time {};
    time.tm_year = static_cast<int>(yearField);
    time.tm_mon = static_cast<int>(monthField);
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return Utils::TimeUtils::tmToTime(&time);
}

Utils::CmdBuf bytesOf(const unsigned char *value, int size)
{
    if (size > 0 && !value)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Не задан буфер значения параметра");
    return size > 0 ? Utils::CmdBuf(value, static_cast<std::size_t>(size)) : Utils::CmdBuf();
}

// Reads an output parameter through read; absent gives absent.
template<typename Result, typename Read>
Result getParameter(void *handle, int id, Result failure, Result absent, Read read)
{
    ApiFrame frame(handle);
    return frame.guarded(failure, [&]() -> Result {
        Utils::Property *property = frame.check().getOutputProperty(id);
        return property ? read(*property) : absent;
    });
}

}

#define RVK10_SETTERS(suffix, family)                                                                                  \
    void librvk_set_##suffix##bool(void *handle, int id, int value)                                                     \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::BoolProperty(id, value != 0, printable, user);                                           \
        });                                                                                                            \
    }                                                                                                                  \
    void librvk_set_##suffix##int(void *handle, int id, unsigned int value)                                             \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::IntegerProperty(id, value, printable, user);                                             \
        });                                                                                                            \
    }                                                                                                                  \
    void librvk_set_##suffix##double(void *handle, int id, double value)                                                \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::DoubleProperty(id, value, printable, user);                                              \
        });                                                                                                            \
    }                                                                                                                  \
    void librvk_set_##suffix##str(void *handle, int id, const wchar_t *value)                                           \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::StringProperty(id, Rvk10::Api::requiredText(value, L"значение параметра"), printable, user); \
        });                                                                                                            \
    }                                                                                                                  \
    void librvk_set_##suffix##datetime(void *handle, int id, int year, int month, int day, int hour, int minute,      \
                                       int second)                                                                     \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::DateTimeProperty(id, secondsOf(year, month, day, hour, minute, second), printable, user); \
        });                                                                                                            \
    }                                                                                                                  \
    void librvk_set_##suffix##bytearray(void *handle, int id, const unsigned char *value, int size)                     \
    {                                                                                                                  \
        setParameter(handle, family, [&](bool printable, bool user) {                                                  \
            return new Utils::ArrayProperty(id, bytesOf(value, size), printable, user);                                \
        });                                                                                                            \
    }

extern "C" {

RVK10_SETTERS(param_, Family::Plain)
RVK10_SETTERS(non_printable_param_, Family::NonPrintable)
RVK10_SETTERS(user_param_, Family::User)

int librvk_get_param_bool(void *handle, int id)
{
    return getParameter(handle, id, 0, 0, [](const Utils::Property &p) { return p.asBool() ? 1 : 0; });
}

unsigned int librvk_get_param_int(void *handle, int id)
{
    return getParameter(handle, id, 0U, 0U, [](const Utils::Property &p) { return p.asInteger(); });
}

double librvk_get_param_double(void *handle, int id)
{
    return getParameter(handle, id, 0.0, 0.0, [](const Utils::Property &p) { return p.asDouble(); });
}

int librvk_get_param_str(void *handle, int id, wchar_t *buffer, int size)
{
    return getParameter(handle, id, 0, 0, [&](const Utils::Property &p) {
        return Utils::StringUtils::wstringToBuff(p.asString(), buffer, buffer ? size : 0);
    });
}

void librvk_get_param_datetime(void *handle, int id, int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    const std::int64_t failed = INT64_MIN;
    const std::int64_t seconds = getParameter(handle, id, failed, std::int64_t(0), [](const Utils::Property &p) { return p.asTime_t(); });
    if (seconds == failed)
        return;
    bool ok = false;
    const std::tm time = Utils::TimeUtils::timeToTm(seconds, &ok);
    if (!ok)
        return;
    const std::pair<int *, int> fields[] = {{year, time.tm_year + 1900}, {month, time.tm_mon + 1}, {day, time.tm_mday},
                                            {hour, time.tm_hour},         {minute, time.tm_min},    {second, time.tm_sec}};
    for (const auto &[target, value] : fields)
        if (target)
            *target = value;
}

int librvk_get_param_bytearray(void *handle, int id, unsigned char *buffer, int size)
{
    return getParameter(handle, id, 0, 0, [&](const Utils::Property &p) { return p.asArray(buffer, buffer ? size : 0); });
}

int librvk_reset_params(void *handle)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_reset_params", L"");
    return frame.guarded(-1, [&] {
        FiscalPrinterHandle &driver = frame.check();
        driver.resetError();
        driver.resetInputProperties();
        return 0;
    });
}

int librvk_is_param_available(void *handle, int id)
{
    ApiFrame frame(handle);
    return frame.guarded(-1, [&] { return frame.check().outputProperties().isExists(id) ? 1 : 0; });
}

int librvk_show_properties(void *handle, int flags, void *parent)
{
    ApiFrame frame(handle);
    ApiFrame::logCall(handle, "librvk_show_properties", L"%d %p", flags, parent);
    return frame.guarded(-1, [&]() -> int {
        frame.check().resetError();
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    });
}

}
