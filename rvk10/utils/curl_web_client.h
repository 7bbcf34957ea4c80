#pragma once

#include <atomic>

#include "utils/web_client.h"

namespace Rvk10::Web {

// The web client on libcurl.
class CurlWebClient : public WebClient {
public:
    CurlWebClient();
    ~CurlWebClient() override;

    bool init() override;
    Response postJson(const std::string &host, const std::string &path, const Request &body, bool secure) override;
    void cancel() override;

    static const char *const USER_AGENT;

private:
    std::atomic<bool> m_cancelled{false};
};

}
