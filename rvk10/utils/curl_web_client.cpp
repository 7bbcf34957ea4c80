#include "utils/curl_web_client.h"

#include <curl/curl.h>

#include "librvk10_constants.h"
#include "utils/curl_library.h"
#include "utils/exception.h"

namespace Rvk10::Web {

const char *const CurlWebClient::USER_AGENT = "ORBEK KMV10/10.10.8.0";

namespace {

std::size_t collectBody(char *data, std::size_t size, std::size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

int abandonWhenCancelled(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

}

WebClient *WebClient::create()
{
    return new CurlWebClient();
}

CurlWebClient::CurlWebClient() = default;

CurlWebClient::~CurlWebClient()
{
    m_cancelled = true;
    m_abandon = true;
}

bool CurlWebClient::init()
{
    // libcurl is opened at the first post.
    return true;
}

Response CurlWebClient::postJson(const std::string &host, const std::string &path, const Request &body, bool secure)
{
    if (m_cancelled)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    m_abandon = false;
    // Without libcurl no server can be reached: the answer of an unreachable one.
    const Utils::CurlLibrary *lib = Utils::CurlLibrary::instance();
    if (!lib)
        return Response(0, std::string());
    CURL *curl = lib->easy_init();
    if (!curl)
        return Response(0, std::string());
    std::string url = secure ? "https://" : "http://";
    url += host;
    if (host.find(':') == std::string::npos || (!host.empty() && host.front() == '[' && host.back() == ']'))
        url += secure ? ":443" : ":80";
    url += path;
    std::string answer;
    curl_slist *headers = nullptr;
    headers = lib->slist_append(headers, "Content-Type: application/json");
    lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abandonWhenCancelled);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abandon);
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    const CURLcode result = lib->easy_perform(curl);
    // A transport failure gives the status of a partial answer, or 0, and no body.
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    if (result != CURLE_OK)
        answer.clear();
    return Response(static_cast<int>(status), answer);
}

void CurlWebClient::cancel()
{
    m_cancelled = true;
    m_abandon = true;
}

void CurlWebClient::close()
{
    m_abandon = true;
}

}
