#pragma once

#include <string>
#include <vector>

namespace Rvk10::Utils {

// Typed reads of a handle's last error, settings and output parameters through the C
// entries (texts with at most two calls: 128 characters first, then the size reported).
int getErrorCode(void *handle);
std::wstring getErrorDescription(void *handle);
std::wstring getErrorRecommendation(void *handle);
std::wstring getSettings(void *handle);
std::wstring getSingleSetting(void *handle, const std::wstring &name);
std::wstring getString(void *handle, int id);
double getDouble(void *handle, int id);
unsigned int getInt(void *handle, int id);
bool getBool(void *handle, int id);
std::vector<unsigned char> getByteArray(void *handle, int id);
bool isParamAvailable(void *handle, int id);
std::wstring validateMergePositionsSupport(void *handle);
void setStringAttribute(void *handle, int id, const std::wstring &value);
void setByteArrayAttribute(void *handle, int id, const unsigned char *data, int length);
void setByteArrayAttribute(void *handle, int id, const std::vector<unsigned char> &data);

}
