#include "utils/curl_library.h"

#include <mutex>

#include "utils/exception.h"
#include "utils/logger.h"

namespace Rvk10::Utils {

namespace {
const char *const CURL_LOG_TAG = "WEB";
}

void CurlLibrary::loadMethods()
{
    global_init = loadMethod<GlobalInit>("curl_global_init");
    easy_init = loadMethod<EasyInit>("curl_easy_init");
    easy_setopt = loadMethod<EasySetopt>("curl_easy_setopt");
    easy_perform = loadMethod<EasyPerform>("curl_easy_perform");
    easy_getinfo = loadMethod<EasyGetinfo>("curl_easy_getinfo");
    easy_cleanup = loadMethod<EasyCleanup>("curl_easy_cleanup");
    slist_append = loadMethod<SlistAppend>("curl_slist_append");
    slist_free_all = loadMethod<SlistFreeAll>("curl_slist_free_all");
}

CurlLibrary *CurlLibrary::instance()
{
    static CurlLibrary library;
    static CurlLibrary *loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            library.load(std::wstring());
        } catch (const Exception &e) {
            Logger::instance()->error(CURL_LOG_TAG, L"libcurl недоступна - %ls", e.description().c_str());
            return;
        }
        if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            Logger::instance()->error(CURL_LOG_TAG, L"libcurl не инициализирована");
            return;
        }
        loaded = &library;
    });
    return loaded;
}

}
