#pragma once

#include <string>

#include "utils/web_response.h"

namespace Rvk10::Web {

using Request = std::string;

// Posts JSON documents over HTTP. After cancel() every post fails with error 2.
class WebClient {
public:
    virtual bool init() = 0;
    // Posts body to host (a name or address, optionally with ":port") and path, over HTTPS
    // (port 443 by default, certificates verified) when secure, else plain HTTP (port 80).
    // A server that cannot be reached gives status 0 and an empty body.
    virtual Response postJson(const std::string &host, const std::string &path, const Request &body, bool secure) = 0;
    virtual void cancel() = 0;
    virtual ~WebClient() = default;

    // The platform's client; the caller owns it.
    static WebClient *create();
};

}
