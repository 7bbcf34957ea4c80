/*
 * Turns calls made with C++ values into the library's C entries on one handle, and the answers
 * back into C++ values. A setter goes through three steps: the method picks a family of entries,
 * the type of the value picks an overload of set, and that calls one pointer of the family. Texts
 * come back through readText, bytes through a loop of the same shape. The object holds nothing but
 * the handle, so parameters and errors live behind it. The two cliche switches bypass the C
 * entries and reach the handle's implementation directly.
 */
#include "scripting/js_driver.h"

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "librvk10.h"
#include "utils/encodings.h"

namespace Rvk10::Scripts {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

// A text of unknown length: asked with a first buffer, asked again with the size the entry
// answers when that is larger.
template<typename Read>
std::string readText(int firstSize, Read read)
{
    std::wstring buffer(static_cast<std::size_t>(firstSize), L'\0');
    // Sizes here count wide characters, not bytes, both in what the entry is given and in what it
    // answers.
    const int size = read(buffer.data(), static_cast<int>(buffer.size()));
    // With a first buffer of 128, an answer of 300 leads to a second call with room for 300, while
    // an answer of 128 or less is taken from the first call.
    if (size > static_cast<int>(buffer.size())) {
        buffer.assign(static_cast<std::size_t>(size), L'\0');
        read(buffer.data(), static_cast<int>(buffer.size()));
    }
    // Going through c_str() cuts the text at its first zero, which drops the unused rest of the
    // buffer. If the entry wrote nothing, the zero fill makes the result an empty text.
    return to_char(std::wstring(buffer.c_str()), UTF8);
}

// The six setters of one family of C entries.
struct SetterFamily {
    // The tables below fill these pointers by position, so a change of the order here must be
    // repeated in all three of them.
    void (*boolean)(void *, int, int);
    void (*integer)(void *, int, unsigned int);
    void (*real)(void *, int, double);
    void (*text)(void *, int, const wchar_t *);
    void (*datetime)(void *, int, int, int, int, int, int, int);
    void (*bytes)(void *, int, const unsigned char *, int);
};

const SetterFamily printable{librvk_set_param_bool, librvk_set_param_int, librvk_set_param_double,
                             librvk_set_param_str, librvk_set_param_datetime, librvk_set_param_bytearray};
const SetterFamily nonPrintable{librvk_set_non_printable_param_bool, librvk_set_non_printable_param_int,
                                librvk_set_non_printable_param_double, librvk_set_non_printable_param_str,
                                librvk_set_non_printable_param_datetime, librvk_set_non_printable_param_bytearray};
const SetterFamily user{librvk_set_user_param_bool, librvk_set_user_param_int, librvk_set_user_param_double,
                        librvk_set_user_param_str, librvk_set_user_param_datetime, librvk_set_user_param_bytearray};

// The C entries take a flag as an int, so true goes out as exactly 1 and false as 0.
void set(const SetterFamily &f, void *h, int id, bool v) { f.boolean(h, id, v ? 1 : 0); }
void set(const SetterFamily &f, void *h, int id, unsigned int v) { f.integer(h, id, v); }
void set(const SetterFamily &f, void *h, int id, double v) { f.real(h, id, v); }
// The wide copy is a temporary that lives only until the call returns. The entry gets no length,
// so a text with a zero inside ends there.
void set(const SetterFamily &f, void *h, int id, const std::string &v) { f.text(h, id, to_wchar(v, UTF8).c_str()); }
void set(const SetterFamily &f, void *h, int id, const JSDriver::Bytes &v)
{
    f.bytes(h, id, v.data(), static_cast<int>(v.size()));
}
void set(const SetterFamily &f, void *h, int id, const std::tm &v)
{
    // std::tm counts years from 1900 and months from 0, the C entry takes calendar numbers: 5
    // March 2024 is held as 124, 2, 5 and goes out as 2024, 3, 5. getParamDateTime does the
    // reverse.
    f.datetime(h, id, v.tm_year + 1900, v.tm_mon + 1, v.tm_mday, v.tm_hour, v.tm_min, v.tm_sec);
}

}

// The handle is only remembered: this class neither creates nor closes it, so it has to outlive
// the object.
JSDriver::JSDriver(void *handle) : m_handle(handle) {}

int JSDriver::errorCode() { return librvk_error_code(m_handle); }

std::string JSDriver::errorDescription()
{
    return readText(128, [&](wchar_t *b, int s) { return librvk_error_description(m_handle, b, s); });
}

std::string JSDriver::errorRecommendation()
{
    return readText(128, [&](wchar_t *b, int s) { return librvk_error_recommendation(m_handle, b, s); });
}

void JSDriver::resetError() { librvk_reset_error(m_handle); }

std::string JSDriver::getSingleSetting(const std::string &name)
{
    return readText(128, [&](wchar_t *b, int s) {
        return librvk_get_single_setting(m_handle, to_wchar(name, UTF8).c_str(), b, s);
    });
}

std::string JSDriver::getSettings()
{
    return readText(128, [&](wchar_t *b, int s) { return librvk_get_settings(m_handle, b, s); });
}

std::string JSDriver::version() { return librvk_get_version_string(); }

// Six overloads for each family, picked by the exact type of the argument. A plain int fits the
// bool, unsigned and double versions equally well and does not compile, and a string literal would
// choose bool over std::string, so callers have to convert their values first.
#define RVK10_SETTERS(method, family)                                                                   \
    void JSDriver::method(int id, bool v) { set(family, m_handle, id, v); }                             \
    void JSDriver::method(int id, unsigned int v) { set(family, m_handle, id, v); }                     \
    void JSDriver::method(int id, double v) { set(family, m_handle, id, v); }                           \
    void JSDriver::method(int id, const std::string &v) { set(family, m_handle, id, v); }               \
    void JSDriver::method(int id, const Bytes &v) { set(family, m_handle, id, v); }                     \
    void JSDriver::method(int id, const std::tm &v) { set(family, m_handle, id, v); }
RVK10_SETTERS(setParam, printable)
RVK10_SETTERS(setNonPrintableParam, nonPrintable)
RVK10_SETTERS(setUserParam, user)
#undef RVK10_SETTERS

bool JSDriver::getParamBool(int id) { return librvk_get_param_bool(m_handle, id) != 0; }
unsigned int JSDriver::getParamInt(int id) { return librvk_get_param_int(m_handle, id); }
double JSDriver::getParamDouble(int id) { return librvk_get_param_double(m_handle, id); }

std::string JSDriver::getParamStr(int id)
{
    return readText(256, [&](wchar_t *b, int s) { return librvk_get_param_str(m_handle, id, b, s); });
}

JSDriver::Bytes JSDriver::getParamByteArray(int id)
{
    Bytes buffer(128, 0);
    int count = librvk_get_param_bytearray(m_handle, id, buffer.data(), static_cast<int>(buffer.size()));
    // A count above 128 means the value did not fit, so it is read again into a buffer of that
    // size.
    if (count > static_cast<int>(buffer.size())) {
        buffer.assign(static_cast<std::size_t>(count), 0);
        count = librvk_get_param_bytearray(m_handle, id, buffer.data(), static_cast<int>(buffer.size()));
    }
    // Cuts the zero-filled tail: a count of 5 leaves 5 bytes. Zero or a negative count gives an
    // empty vector.
    buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
    return buffer;
}

std::tm JSDriver::getParamDateTime(int id)
{
    // The entry writes calendar numbers straight into the fields, which are then shifted to the
    // std::tm bases. The day of the week, the day of the year and the daylight flag are not
    // computed and stay zero.
    std::tm t{};
    librvk_get_param_datetime(m_handle, id, &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return t;
}

// Only a positive answer counts as available; a negative one reads as false, unlike in
// getParamBool, where anything but zero is true.
bool JSDriver::isParamAvailable(int id) { return librvk_is_param_available(m_handle, id) > 0; }

int JSDriver::logWrite(const std::string &tag, int level, const std::string &message)
{
    return librvk_log_write_ex(m_handle, to_wchar(tag, UTF8).c_str(), level, to_wchar(message, UTF8).c_str());
}

int JSDriver::changeLabel(const std::string &label) { return librvk_change_label(m_handle, to_wchar(label, UTF8).c_str()); }

void JSDriver::enableAutoCliche() { FiscalPrinter::FiscalPrinterHandle::fromRegistered(m_handle)->impl()->enableAutoCliche(); }

void JSDriver::disableAutoCliche() { FiscalPrinter::FiscalPrinterHandle::fromRegistered(m_handle)->impl()->disableAutoCliche(); }

int JSDriver::resetParams() { return librvk_reset_params(m_handle); }

}
