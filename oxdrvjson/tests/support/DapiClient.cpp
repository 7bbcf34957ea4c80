/*
 * Wraps one driver context for the life of the object and turns its two-step command and response
 * calls into a single call on JSON objects.
 */
#include "support/DapiClient.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace oxtest {

DapiClient::DapiClient(const char* config) : context_(dapi_fr_init(config, nullptr, nullptr)) {}

DapiClient::~DapiClient()
{
    dapi_fr_deinit(context_);
}

int DapiClient::connect(const std::string& uri)
{
    return dapi_fr_connect(context_, uri.c_str());
}

boost::json::object DapiClient::run(const std::string& request)
{
    // The command gives the size of its answer, which sizes the buffer for the copy; the count
    // really copied then trims it before parsing.
    const std::size_t size = dapi_fr_command(context_, request.data(), request.size());
    std::string answer(size, '\0');
    const std::size_t copied = dapi_fr_response(context_, answer.data(), answer.size());
    answer.resize(copied);
    return boost::json::parse(answer).as_object();
}

boost::json::object DapiClient::ok(const std::string& request)
{
    boost::json::object answer = run(request);
    // EXPECT_EQ records a failure and goes on, so the fields are still read; as_object throws if
    // the answer has none.
    EXPECT_EQ(codeOf(answer), 0) << request << " -> " << boost::json::serialize(answer);
    return answer["fields"].as_object();
}

std::int64_t codeOf(const boost::json::object& answer)
{
    return answer.at("code").as_int64();
}

} // namespace oxtest
