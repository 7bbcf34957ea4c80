#pragma once
// One answer of the marking service's code check, and the verdict whether a
// marking code may be sold (or on which ground it may not).

#include "dapi/dapi.h"

#include <boost/json/object.hpp>
#include <boost/system/error_code.hpp>

#include <optional>
#include <string_view>

struct dapi_crpt_interpreter_context {
    enum case_of_prohibition : int {
        no_such_code = -1,
        allowed = 0,
        not_registered = 1,
        verification_failed = 2,
        withdrawn = 3,
        blocked = 4,
        not_in_circulation = 5,
        expired = 6,
        wrong_price = 7,
    };

    class case_of_prohibition_category : public boost::system::error_category {
    public:
        const char* name() const noexcept override;
        std::string message(int value) const override;
    };

    dapi_crpt_interpreter_context(dapi_fr_context* parent, boost::json::object answer);

    bool is_valid() const;
    std::optional<boost::json::object> get_code(std::string_view code) const;
    boost::system::error_code is_allowed_for_sale(std::string_view code, long long price) const;
    static std::optional<long long> get_minimal_retail_price_from_tobacco_code(std::string_view code);
    static boost::system::error_code make_error_code(case_of_prohibition value);
    static const case_of_prohibition_category& category();
    static const char* text(int reason);

    boost::json::object answer;
    dapi_fr_context* parent;
};
