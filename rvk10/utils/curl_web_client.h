#pragma once

#include <atomic>

#include "utils/web_client.h"

namespace Rvk10::Web {

// The web client on libcurl. A post that cannot reach its server (no connection, TLS
// failure, abandoned) answers with status 0 and an empty body; only a cancelled client
// refuses to post (error 2).
class CurlWebClient : public WebClient {
public:
    CurlWebClient();
    ~CurlWebClient() override;

    bool init() override;
    Response postJson(const std::string &host, const std::string &path, const Request &body, bool secure) override;
    void cancel() override;
    // Abandons the post in progress, if any, without refusing later ones.
    void close();

    static const char *const USER_AGENT;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_abandon{false};
};

}
