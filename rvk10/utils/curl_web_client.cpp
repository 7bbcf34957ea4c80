#include "utils/curl_web_client.h"

#include <curl/curl.h>
#include <mutex>

#include "librvk10_constants.h"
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

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    initialiseCurlOnce();
    return true;
}

Response CurlWebClient::postJson(const std::string &host, const std::string &path, const Request &body, bool secure)
{
    if (m_cancelled)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    m_abandon = false;
    initialiseCurlOnce();
    CURL *curl = curl_easy_init();
    if (!curl)
        return Response(0, std::string());
    std::string url = secure ? "https://" : "http://";
    url += host;
    if (host.find(':') == std::string::npos || (!host.empty() && host.front() == '[' && host.back() == ']'))
        url += secure ? ":443" : ":80";
    url += path;
    std::string answer;
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abandonWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abandon);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    const CURLcode result = curl_easy_perform(curl);
    // A transport failure gives the status of a partial answer, or 0, and no body.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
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
