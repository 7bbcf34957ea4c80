#pragma once
// The marking-check exchange client: picks the fastest host of the marking
// service's CDN list, sends HTTP/1.1 requests with the API key over HTTPS
// only, keeps one idle connection per host, and reads the answers within a
// time budget.

#include "dapi/dapi.h"
#include "io/IoLayer.h"
#include "printerprotocol/TimeUtil.h"

#include <boost/system/result.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oxdrv::dapi::crpt {

struct uri_info {
    std::string uri;
    long long response_time = 0;
};

// An HTTP answer: status and body.
struct HttpAnswer {
    unsigned status = 0;
    std::string body;
};

} // namespace oxdrv::dapi::crpt

struct dapi_crpt_exchange_context {
    static constexpr const char* kDefaultCdnListUri = "https://cdn.crpt.ru";
    static constexpr const char* kCdnInfoPath = "/api/v4/true-api/cdn/info";
    static constexpr const char* kHealthPath = "/api/v4/true-api/cdn/health/check";
    static constexpr const char* kVersion = "0.1";

    dapi_crpt_exchange_context(dapi_fr_context* parent, std::string_view token, std::chrono::milliseconds timeout,
                               std::optional<std::string> fs_serial, std::optional<std::string> cdn_list_uri,
                               std::optional<std::string> force_cdn_uri, std::optional<std::string> ca_cert_path);
    ~dapi_crpt_exchange_context();

    boost::system::result<oxdrv::dapi::crpt::HttpAnswer> make_general_request(
        std::string_view target, std::string_view body, std::optional<std::chrono::milliseconds> timeout);
    boost::system::result<std::string> best_cdn_uri();
    boost::system::result<std::vector<oxdrv::dapi::crpt::uri_info>> update_cdn_list();
    boost::system::result<oxdrv::dapi::crpt::HttpAnswer> exec_request(std::string_view uri, const std::string& request,
                                                                      std::optional<std::chrono::milliseconds> timeout,
                                                                      unsigned fresh);
    std::shared_ptr<oxtools::IoLayer> cached_session(const std::string& uri);
    std::shared_ptr<oxtools::IoLayer> make_new_io(std::string_view uri, std::chrono::milliseconds timeout) const;

    // The HTTP request text (start line, header fields, body).
    boost::system::result<std::string> make_request(bool post, std::string_view uri, std::string_view target,
                                                    std::string body) const;

    dapi_fr_context* parent;
    std::string token;
    std::optional<std::string> fs_serial;
    std::chrono::milliseconds timeout;
    std::string cdn_list_uri;
    oxdrv::elapsed_timer list_timer;
    int list_lifetime_hours = 6;
    std::vector<oxdrv::dapi::crpt::uri_info> cdn_list;
    std::optional<std::string> force_cdn_uri;
    std::unordered_map<std::string, std::shared_ptr<oxtools::IoLayer>> connections;
    std::optional<std::string> ca_cert_path;
};
