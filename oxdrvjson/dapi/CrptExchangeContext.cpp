#include "dapi/CrptExchangeContext.h"

#include "dapi/DapiLog.h"
#include "dapi/FrContext.h"
#include "io/SslSocketIO.h"
#include "io/UriUtil.h"
#include "log/Log.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <sstream>

namespace http = boost::beast::http;
using oxdrv::dapi::crpt::HttpAnswer;
using oxdrv::dapi::crpt::uri_info;
using Context = dapi_crpt_exchange_context;

namespace {

boost::system::error_code ioFailure()
{
    return boost::system::errc::make_error_code(boost::system::errc::io_error);
}

int crpt_to_dapi_error(const boost::system::error_code& ec)
{
    if (!ec)
        return DAPI_CRPT_OK;
    if (ec == boost::system::errc::io_error)
        return DAPI_CRPT_IO_FAILURE;
    if (ec == boost::system::errc::invalid_argument)
        return DAPI_CRPT_INVALID_ARGUMENT;
    return DAPI_CRPT_OTHER_FAILURE;
}

template <class... Args>
void say(const Context& c, dapi_log_message_level level, fmt::format_string<Args...> format, Args&&... args)
{
    if (c.parent)
        oxdrv::dapi::log::write(c.parent->user, c.parent->callback, level, format, std::forward<Args>(args)...);
}

std::string masked(std::string text, const std::string& secret)
{
    if (secret.empty())
        return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

} // namespace

Context::dapi_crpt_exchange_context(dapi_fr_context* parent, std::string_view token, std::chrono::milliseconds timeout,
                                    std::optional<std::string> fs_serial, std::optional<std::string> cdn_list_uri,
                                    std::optional<std::string> force_cdn_uri, std::optional<std::string> ca_cert_path)
    : parent(parent), token(token), fs_serial(std::move(fs_serial)), timeout(timeout),
      cdn_list_uri(cdn_list_uri.value_or(kDefaultCdnListUri)), force_cdn_uri(std::move(force_cdn_uri)),
      ca_cert_path(std::move(ca_cert_path))
{
}

Context::~dapi_crpt_exchange_context()
{
    for (auto& [uri, io] : connections)
        if (io)
            io->close();
}

std::shared_ptr<oxtools::IoLayer> Context::cached_session(const std::string& uri)
{
    const auto found = connections.find(uri);
    if (found == connections.end())
        return nullptr;
    auto io = std::move(found->second);
    connections.erase(found);
    return io;
}

std::shared_ptr<oxtools::IoLayer> Context::make_new_io(std::string_view uri, std::chrono::milliseconds budget) const
{
    auto parsed = boost::urls::parse_absolute_uri(uri);
    if (!parsed)
        return nullptr;
    // The service's address list and the API key travel only over HTTPS,
    // always with the peer verified against the CA file.
    if (parsed->scheme() != "https") {
        say(*this, DAPI_LOG_ERROR, "{}: only https is allowed: {}", "make_new_io", uri);
        return nullptr;
    }
    boost::urls::url url(*parsed);
    url.remove_query();
    url.remove_fragment();
    const std::string ca =
        ca_cert_path && !ca_cert_path->empty() ? *ca_cert_path : oxtools::SslSocketIO::default_cert_path();
    url.params().append({"ca_path", ca});
    std::shared_ptr<oxtools::IoLayer> io(oxtools::IoLayer::createFromURI(std::string(url.buffer())));
    if (!io)
        return nullptr;
    io->setLogLevel(oxtools::Info);
    io->setTimeout(budget);
    return io;
}

boost::system::result<std::string> Context::make_request(bool post, std::string_view uri, std::string_view target,
                                                         std::string body) const
{
    auto parsed = boost::urls::parse_absolute_uri(uri);
    if (!parsed)
        return parsed.error();
    http::request<http::string_body> request(post ? http::verb::post : http::verb::get, target, 11);
    request.set(http::field::host, std::string(parsed->host()));
    request.set(http::field::user_agent, fmt::format("dapi_crpt_client/{}", kVersion));
    request.set("X-API-KEY", token);
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
    request.prepare_payload();
    if (post && !request.has_content_length())
        request.content_length(request.body().size());
    std::ostringstream out;
    out << request;
    return out.str();
}

boost::system::result<HttpAnswer> Context::exec_request(std::string_view uri, const std::string& request,
                                                        std::optional<std::chrono::milliseconds> budgetGiven,
                                                        unsigned fresh)
{
    const std::chrono::milliseconds budget = budgetGiven.value_or(timeout);
    const std::string key(uri);
    std::shared_ptr<oxtools::IoLayer> io;
    bool reused = false;
    if (!fresh) {
        io = cached_session(key);
        if (io) {
            say(*this, DAPI_LOG_TRACE, "found cached session, trying to use it");
            reused = true;
            io->setTimeout(budget);
        }
    }
    if (!io)
        io = make_new_io(uri, budget);
    if (!io)
        return ioFailure();
    const auto start = std::chrono::steady_clock::now();

    const auto send = [&]() -> bool {
        if (!io->open())
            return false;
        return io->write_all(request.data(), request.size());
    };
    const auto reconnect = [&](const char* why) -> bool {
        say(*this, DAPI_LOG_WARNING, "{}", why);
        io = make_new_io(uri, budget);
        reused = false;
        return io && send();
    };
    if (!send()) {
        if (!reused || !reconnect("cached session write failed, reconnecting"))
            return ioFailure();
    }
    say(*this, DAPI_LOG_TRACE, ">>>>>>>>>>>>>>>>SEND>>>>>>>>>>>>>>>>\n{}", masked(request, token));

    http::response_parser<http::string_body> parser;
    parser.eager(true);
    bool anything = false;
    std::vector<char> piece(4096);
    for (;;) {
        const long long n = io->read(piece.data(), piece.size());
        boost::system::error_code ec;
        if (n > 0) {
            anything = true;
            say(*this, DAPI_LOG_TRACE, "<<<<<<<<<<<<<<<<RECV<<<<<<<<<<<<<<<<\n{}", std::string_view(piece.data(), static_cast<std::size_t>(n)));
            std::size_t offset = 0;
            while (offset < static_cast<std::size_t>(n) && !parser.is_done()) {
                const std::size_t used =
                    parser.put(boost::asio::buffer(piece.data() + offset, static_cast<std::size_t>(n) - offset), ec);
                if (ec == http::error::need_more) {
                    ec = {};
                    break;
                }
                if (ec)
                    return ec;
                if (used == 0)
                    break;
                offset += used;
            }
        } else if (!anything) {
            if (!reused || !reconnect("cached session read failed, reconnecting"))
                return ioFailure();
            continue;
        } else {
            parser.put_eof(ec);
            if (ec)
                return ec;
        }
        if (parser.is_done())
            break;
        if (std::chrono::steady_clock::now() - start >= budget || (n <= 0 && anything))
            break;
    }
    // An answer that did not arrive whole within the budget is no answer.
    if (!parser.is_done())
        return ioFailure();
    if (!fresh) {
        connections[key] = io;
        say(*this, DAPI_LOG_TRACE, "saved session to cache for further use");
    }
    const auto& message = parser.get();
    return HttpAnswer{message.result_int(), message.body()};
}

boost::system::result<std::vector<uri_info>> Context::update_cdn_list()
{
    auto request = make_request(false, cdn_list_uri, kCdnInfoPath, {});
    if (!request)
        return request.error();
    auto answer = exec_request(cdn_list_uri, *request, std::nullopt, 1);
    if (!answer)
        return answer.error();
    if (answer->status != 200) {
        say(*this, DAPI_LOG_ERROR, "{}: unable to get cdn list, status code: {}", "update_cdn_list", answer->status);
        return ioFailure();
    }
    say(*this, DAPI_LOG_DEBUG, "{}: {}", "update_cdn_list", answer->body);
    const boost::json::value list = boost::json::parse(answer->body);
    const auto& object = list.as_object();
    if (object.at("code").as_int64() != 0)
        return ioFailure();
    std::vector<uri_info> hosts;
    for (const auto& element : object.at("hosts").as_array()) {
        uri_info info{std::string(element.as_object().at("host").as_string()), timeout.count()};
        auto check = make_request(false, info.uri, kHealthPath, {});
        if (!check)
            return check.error();
        const auto started = std::chrono::steady_clock::now();
        auto health = exec_request(info.uri, *check, std::nullopt, 1);
        if (health && health->status == 200) {
            const boost::json::value body = boost::json::parse(health->body);
            if (body.as_object().at("code").as_int64() == 0)
                info.response_time =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        }
        hosts.push_back(std::move(info));
    }
    return hosts;
}

boost::system::result<std::string> Context::best_cdn_uri()
{
    if (force_cdn_uri)
        return *force_cdn_uri;
    if (cdn_list.empty() || list_timer.elapsed() > std::chrono::hours(list_lifetime_hours)) {
        say(*this, DAPI_LOG_INFO, "CDN list empty or received more than {} hours ago, updating...", list_lifetime_hours);
        auto fresh = update_cdn_list();
        if (!fresh || fresh->empty())
            return ioFailure();
        std::sort(fresh->begin(), fresh->end(),
                  [](const uri_info& a, const uri_info& b) { return a.response_time < b.response_time; });
        say(*this, DAPI_LOG_INFO, "CDN list updated: got {} CDNs, best one \"{}\" with response time {}ms",
            fresh->size(), fresh->front().uri, fresh->front().response_time);
        cdn_list = std::move(*fresh);
        list_timer.start();
    }
    return cdn_list.front().uri;
}

boost::system::result<HttpAnswer> Context::make_general_request(std::string_view target, std::string_view body,
                                                                std::optional<std::chrono::milliseconds> budget)
{
    auto uri = best_cdn_uri();
    if (!uri)
        return uri.error();
    auto request = make_request(true, *uri, target, std::string(body));
    if (!request)
        return request.error();
    return exec_request(*uri, *request, budget, 0);
}

extern "C" dapi_crpt_exchange_context* dapi_crpt_ctx_make(dapi_fr_context* parent, const char* config, size_t length)
{
    using oxdrv::dapi::log::write;
    if (!parent)
        return nullptr;
    const char* fn = "dapi_crpt_ctx_make";
    try {
        const std::string shown =
            config ? oxdrv::dapi::log::maskJsonValues(std::string_view(config, length), {"token"}) : std::string("NULL");
        write(parent->user, parent->callback, DAPI_LOG_DEBUG, "{}(parent: {}, in: {})", fn, static_cast<const void*>(parent),
              shown);
        if (!config || length == 0) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR,
                  "{}: config is empty, you need to pass at least config with token key", fn);
            return nullptr;
        }
        boost::system::error_code ec;
        const boost::json::value value = boost::json::parse(std::string_view(config, length), ec);
        if (ec || !value.is_object()) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "unable to parse config: {}", ec.message());
            return nullptr;
        }
        const auto& object = value.as_object();
        const auto* token = object.if_contains("token");
        if (!token) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "missing token key in config");
            return nullptr;
        }
        if (!token->is_string()) {
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "token value is not string");
            return nullptr;
        }
        std::chrono::milliseconds timeout(1500);
        if (const auto* t = object.if_contains("timeout"); t && t->is_int64())
            timeout = std::chrono::milliseconds(t->as_int64());
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const auto* v = object.if_contains(key);
            if (!v)
                return std::nullopt;
            if (v->is_string())
                return std::string(v->as_string());
            write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} value is not string, using default", key);
            return std::nullopt;
        };
        auto fsSerial = text("fs_serial");
        auto cdnList = text("cdn_list_uri");
        auto force = text("force_cdn_uri");
        auto ca = text("ca_cert_path");
        return new dapi_crpt_exchange_context(parent, std::string_view(token->as_string()), timeout, std::move(fsSerial),
                                              std::move(cdnList), std::move(force), std::move(ca));
    } catch (const std::exception& e) {
        write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} failed: {}", fn, e.what());
    } catch (...) {
        write(parent->user, parent->callback, DAPI_LOG_ERROR, "{} failed: {}", fn, "unknown error");
    }
    return nullptr;
}

extern "C" int dapi_crpt_exchange(dapi_crpt_exchange_context* context, const char* target, const char* body,
                                  size_t body_length, char* answer, size_t capacity, size_t* answer_length,
                                  unsigned* http_status, const long long* timeout_ms)
{
    if (!context || !target || !answer)
        return DAPI_CRPT_INVALID_ARGUMENT;
    const char* fn = "dapi_crpt_exchange";
    try {
        std::optional<std::chrono::milliseconds> budget;
        if (timeout_ms)
            budget = std::chrono::milliseconds(*timeout_ms);
        auto result = context->make_general_request(target, std::string_view(body ? body : "", body ? body_length : 0), budget);
        if (!result)
            return crpt_to_dapi_error(result.error());
        if (http_status)
            *http_status = result->status;
        const std::size_t n = std::min(result->body.size(), capacity);
        std::copy_n(result->body.data(), n, answer);
        if (answer_length)
            *answer_length = n;
        // A cut answer must never pass for a whole one.
        return result->body.size() > capacity ? DAPI_CRPT_ANSWER_TOO_LARGE : DAPI_CRPT_OK;
    } catch (const boost::system::system_error& e) {
        say(*context, DAPI_LOG_ERROR, "{} failed: {}", fn, e.what());
        return crpt_to_dapi_error(e.code());
    } catch (const std::exception& e) {
        say(*context, DAPI_LOG_ERROR, "{} failed: {}", fn, e.what());
    } catch (...) {
        say(*context, DAPI_LOG_ERROR, "{} failed: {}", fn, "unknown error");
    }
    return DAPI_CRPT_OTHER_FAILURE;
}

extern "C" void dapi_crpt_ctx_clear(dapi_crpt_exchange_context* context)
{
    delete context;
}
