#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "utils/dynamic_library.h"

namespace Rvk10::Utils {

// libcurl, opened the first time a web client posts rather than with the driver library:
// a program that loads the driver pays for libcurl and the libraries it needs (Kerberos,
// LDAP, SSH, the TLS stacks) only once it talks to a web service. The process keeps the
// library open to its end.
class CurlLibrary : public DynamicLibrary {
public:
    using GlobalInit = CURLcode (*)(long);
    using EasyInit = CURL *(*)();
    using EasySetopt = CURLcode (*)(CURL *, CURLoption, ...);
    using EasyPerform = CURLcode (*)(CURL *);
    using EasyGetinfo = CURLcode (*)(CURL *, CURLINFO, ...);
    using EasyCleanup = void (*)(CURL *);
    using SlistAppend = curl_slist *(*)(curl_slist *, const char *);
    using SlistFreeAll = void (*)(curl_slist *);

    // The library opened and initialised (curl_global_init) once for the process, or null
    // when it cannot be opened or lacks a function (logged once).
    static CurlLibrary *instance();

    void loadMethods() override;
    std::vector<std::wstring> libraryNames() const override { return {L"libcurl.so.4"}; }

    GlobalInit global_init = nullptr;
    EasyInit easy_init = nullptr;
    EasySetopt easy_setopt = nullptr;
    EasyPerform easy_perform = nullptr;
    EasyGetinfo easy_getinfo = nullptr;
    EasyCleanup easy_cleanup = nullptr;
    SlistAppend slist_append = nullptr;
    SlistFreeAll slist_free_all = nullptr;
};

}
