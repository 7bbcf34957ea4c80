#include "dapi/DeclarativeExecutionContext.h"

#include "printerprotocol/DefaultPasswords.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace oxdrv::dapi {

DeclarativeExecutionContext::DeclarativeExecutionContext()
    : user_password(static_cast<std::int32_t>(DefaultPasswords::operatorPassword())),
      admin_password(static_cast<std::int32_t>(DefaultPasswords::adminPassword()))
{
}

DeclarativeExecutionContext makeExecutionContext(const char* config)
{
    DeclarativeExecutionContext context;
    if (!config)
        return context;
    boost::system::error_code ec;
    const boost::json::value value = boost::json::parse(config, ec);
    if (ec || !value.is_object())
        return context;
    const auto& object = value.as_object();
    const auto take = [&](const char* key, std::int32_t& field) {
        const auto* v = object.if_contains(key);
        if (v && v->is_int64())
            field = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->as_int64() & 0xFFFFFFFF));
    };
    take("admin_password", context.admin_password);
    take("user_password", context.user_password);
    take("fs_table", context.fs_table);
    return context;
}

} // namespace oxdrv::dapi
