#pragma once

#include <json/value.h>
#include <string>

namespace Rvk10::Utils {

// One top-level field of a device's cache file (a JSON object in the driver's cache folder).
// Reading a missing file or member gives null; a write keeps the other fields.
Json::Value getCacheField(const std::wstring &fileName, const std::string &key);
void setCacheField(const std::wstring &fileName, const std::string &key, const Json::Value &value);

// The names of the fields in use.
extern const char *const CACHE_LAST_FISCAL_DOCUMENT_NUMBER;
extern const char *const CACHE_ADDITIONAL_HEADER;
extern const char *const CACHE_ADDITIONAL_FOOTER;
extern const char *const CACHE_ELECTRONIC_RECEIPTS_COUNT;
extern const char *const CACHE_RECEIPT_SIZE_IS_USED;
extern const char *const CACHE_NON_FISCAL_MODE_IS_USED;

}
