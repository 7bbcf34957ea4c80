#pragma once
// The call log of the classic interface: one entry line when a call begins
// (its name and arguments) and one exit line when it ends ("() ok", the
// getter's result, or "() fail" while an exception leaves the call). Nothing
// is formatted when the logger does not admit the level.

#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "log/Log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// "{}" of a byte vector: upper-case hexadecimal pairs separated by spaces;
// width, fill and alignment apply to the whole text.
template <>
struct fmt::formatter<std::vector<unsigned char>> : fmt::formatter<fmt::string_view> {
    template <class Context>
    auto format(const std::vector<unsigned char>& bytes, Context& ctx) const
    {
        const std::string text = oxtools::Encodings::data_to_hex(bytes, {false, true});
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text), ctx);
    }
};

namespace oxdrv {

namespace logutil {

inline void writeArg(fmt::memory_buffer& out, const std::string& value)
{
    out.append(value.data(), value.data() + value.size());
}
inline void writeArg(fmt::memory_buffer& out, bool value)
{
    fmt::format_to(std::back_inserter(out), "{}", value ? "true" : "false");
}
// A double as a text stream writes it by default: general format, six significant digits.
inline void writeArg(fmt::memory_buffer& out, double value)
{
    fmt::format_to(std::back_inserter(out), "{:g}", value);
}
inline void writeArg(fmt::memory_buffer& out, kkt_driver::classic_interface::TBarcodeAlignment value)
{
    using A = kkt_driver::classic_interface;
    const char* name = value == A::baCenter ? "baCenter" : value == A::baLeft ? "baLeft" : value == A::baRight ? "baRight" : "";
    fmt::format_to(std::back_inserter(out), "{}", name);
}
inline void writeArg(fmt::memory_buffer& out, kkt_driver::classic_interface::TFinishDocumentMode value)
{
    using F = kkt_driver::classic_interface;
    const char* name = value == F::fdmTrailerDisabled ? "fdmTrailerDisabled"
        : value == F::fdmTrailerEnabled                ? "fdmTrailerEnabled"
                                                       : "";
    fmt::format_to(std::back_inserter(out), "{}", name);
}
template <class T>
    requires std::is_integral_v<T>
void writeArg(fmt::memory_buffer& out, T value)
{
    fmt::format_to(std::back_inserter(out), "{}", value);
}

} // namespace logutil

template <class... Args>
class LogUtil {
public:
    LogUtil(const std::shared_ptr<spdlog::logger>& logger, const char* name, bool quietOnFailure,
            spdlog::level::level_enum level, const Args&... args)
        : logger_(&logger), name_(name), quietOnFailure_(quietOnFailure), level_(level),
          exceptions_(std::uncaught_exceptions()), enabled_(oxtools::logWanted(*logger, level))
    {
        if (!enabled_)
            return;
        fmt::memory_buffer text;
        text.append(std::string_view(name_));
        text.push_back('(');
        ((text.push_back('`'), logutil::writeArg(text, args), text.push_back('`'), text.push_back(',')), ...);
        if (text.size() > 0 && text[text.size() - 1] == ',')
            text.resize(text.size() - 1);
        text.push_back(')');
        (*logger_)->log(level_, fmt::string_view(text.data(), text.size()));
    }

    ~LogUtil()
    {
        try {
            if (!enabled_ || !(*logger_)->should_log(level_))
                return;
            if (std::uncaught_exceptions() > exceptions_) {
                if (!quietOnFailure_)
                    (*logger_)->log(level_, "{}() fail", name_);
            } else if (hasResult_) {
                (*logger_)->log(level_, "{}() -> {}", name_, result_);
            } else {
                (*logger_)->log(level_, "{}() ok", name_);
            }
        } catch (...) {
        }
    }

    LogUtil(const LogUtil&) = delete;
    LogUtil& operator=(const LogUtil&) = delete;

    bool enabled() const { return enabled_; }

    // The getter's value, shown between backticks in the exit line.
    template <class T>
    void setResult(const T& value)
    {
        if (!enabled())
            return;
        fmt::memory_buffer text;
        text.push_back('`');
        if constexpr (std::is_same_v<T, std::vector<unsigned char>>)
            fmt::format_to(std::back_inserter(text), "{}", value);
        else
            logutil::writeArg(text, value);
        text.push_back('`');
        result_.assign(text.data(), text.size());
        hasResult_ = true;
    }

private:
    const std::shared_ptr<spdlog::logger>* logger_;
    const char* name_;
    bool quietOnFailure_;
    spdlog::level::level_enum level_;
    std::string result_;
    bool hasResult_ = false;
    int exceptions_;
    bool enabled_;
};

} // namespace oxdrv
