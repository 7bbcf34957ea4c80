#include "fiscal_printer/handle_accessors.h"

#include <functional>

#include "librvk10.h"

namespace Rvk10::Utils {

namespace {

std::wstring readText(const std::function<int(wchar_t *, int)> &entry)
{
    std::vector<wchar_t> buffer(128, 0);
    const int needed = entry(buffer.data(), static_cast<int>(buffer.size()));
    if (needed > 0 && static_cast<unsigned>(needed) > buffer.size()) {
        buffer.assign(static_cast<std::size_t>(needed), 0);
        entry(buffer.data(), needed);
    }
    buffer.push_back(0);
    return std::wstring(buffer.data());
}

}

int getErrorCode(void *handle)
{
    return librvk_error_code(handle);
}

std::wstring getErrorDescription(void *handle)
{
    return readText([handle](wchar_t *buffer, int size) { return librvk_error_description(handle, buffer, size); });
}

std::wstring getErrorRecommendation(void *handle)
{
    return readText([handle](wchar_t *buffer, int size) { return librvk_error_recommendation(handle, buffer, size); });
}

std::wstring getSettings(void *handle)
{
    return readText([handle](wchar_t *buffer, int size) { return librvk_get_settings(handle, buffer, size); });
}

std::wstring getSingleSetting(void *handle, const std::wstring &name)
{
    return readText(
        [handle, &name](wchar_t *buffer, int size) { return librvk_get_single_setting(handle, name.c_str(), buffer, size); });
}

std::wstring getString(void *handle, int id)
{
    return readText([handle, id](wchar_t *buffer, int size) { return librvk_get_param_str(handle, id, buffer, size); });
}

double getDouble(void *handle, int id)
{
    return librvk_get_param_double(handle, id);
}

unsigned int getInt(void *handle, int id)
{
    return librvk_get_param_int(handle, id);
}

bool getBool(void *handle, int id)
{
    return librvk_get_param_bool(handle, id) != 0;
}

std::vector<unsigned char> getByteArray(void *handle, int id)
{
    std::vector<unsigned char> bytes(128, 0);
    int length = librvk_get_param_bytearray(handle, id, bytes.data(), static_cast<int>(bytes.size()));
    if (length > 128) {
        bytes.assign(static_cast<std::size_t>(length), 0);
        length = librvk_get_param_bytearray(handle, id, bytes.data(), length);
    }
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

bool isParamAvailable(void *handle, int id)
{
    return librvk_is_param_available(handle, id) > 0;
}

std::wstring validateMergePositionsSupport(void *handle)
{
    std::vector<wchar_t> buffer(256, 0);
    if (librvk_validate_merge_position_support(handle, buffer.data(), static_cast<int>(buffer.size())) != 0)
        return {};
    buffer.back() = 0;
    return std::wstring(buffer.data());
}

void setStringAttribute(void *handle, int id, const std::wstring &value)
{
    if (!value.empty())
        librvk_set_param_str(handle, id, value.c_str());
}

void setByteArrayAttribute(void *handle, int id, const unsigned char *data, int length)
{
    if (data && length > 0)
        librvk_set_param_bytearray(handle, id, data, length);
}

void setByteArrayAttribute(void *handle, int id, const std::vector<unsigned char> &data)
{
    if (!data.empty())
        librvk_set_param_bytearray(handle, id, data.data(), static_cast<int>(data.size()));
}

}
