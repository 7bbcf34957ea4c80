#pragma once
// A driver context of the dapi C interface connected to a register, with
// commands and answers as JSON objects.

#include "dapi/dapi.h"

#include <boost/json/object.hpp>

#include <string>

namespace oxtest {

class DapiClient {
public:
    explicit DapiClient(const char* config = nullptr);
    ~DapiClient();
    DapiClient(const DapiClient&) = delete;
    DapiClient& operator=(const DapiClient&) = delete;

    int connect(const std::string& uri);
    // Runs a command; the whole answer ("code", "message", "fields").
    boost::json::object run(const std::string& request);
    // Runs a command that must succeed; its fields.
    boost::json::object ok(const std::string& request);

    dapi_fr_context* context() { return context_; }

private:
    dapi_fr_context* context_;
};

std::int64_t codeOf(const boost::json::object& answer);

} // namespace oxtest
