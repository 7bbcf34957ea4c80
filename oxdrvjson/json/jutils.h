#pragma once
// Reading values out of a JSON task by dotted path ("operator.name"), with
// typed fallbacks. An object or array read as text or number raises the JSON
// library's type error (302).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace kkt_driver {

using json = nlohmann::json;

// An object of the given members, in their order. The JSON library's own
// object list (json{{"key", value}}) leaks the object it is filling when an
// allocation fails on the way; this one is a whole value from the start, so
// a failed allocation frees what was built.
json objectOf(std::initializer_list<std::pair<const char*, json>> members);

// A copy of the value at the path, or null.
json getJson(const json& task, std::string_view path);
// The value at the path itself (no copy), or a null value.
const json& jsonAt(const json& task, std::string_view path);
// Null: empty; integers in decimal; booleans "true"/"false"; floating numbers
// with six decimals; texts as they are.
std::string getJsonAsString(const json& task, std::string_view path);
// The leading decimal integer of the text; the fallback for an empty text, a
// text that does not begin with a number or a number beyond 64 bits.
std::int64_t getJsonAsInt64(const json& task, std::string_view path, std::int64_t fallback);
// The same for the register's 32-bit fields: a number beyond 32 bits is the
// fallback too, never its low bits (4294967297 is not 1).
std::int32_t getJsonAsInt32(const json& task, std::string_view path, std::int32_t fallback);
// Empty: the fallback; otherwise true exactly for the text "true".
bool getJsonAsBool(const json& task, std::string_view path, bool fallback);
// The leading floating-point number of the text, or the fallback.
double getJsonAsDouble(const json& task, std::string_view path, double fallback);
// A sum or quantity read exactly in whole units of a decimal scale (2:
// kopecks, 6: millionths), rounded half-up, never truncated. Every JSON number
// form counts: integers, decimals, exponents ("1e+05", 1E5, 2.5e-1) and the
// same as text.
struct ScaledNumber {
    enum class State { Missing, Value, OutOfRange };
    State state = State::Missing;
    std::int64_t value = 0;
    bool ok() const { return state == State::Value; }
};
// Missing: no value, one that does not begin with a number, or a negative
// one; OutOfRange: above max (in units of the scale) or beyond 64 bits.
ScaledNumber readScaled(const json& task, std::string_view path, int scale, std::int64_t max);
// The value of readScaled without a bound (negative values allowed); the
// fallback when it is missing or beyond 64 bits.
std::int64_t getJsonAsScaled(const json& task, std::string_view path, int scale, std::int64_t fallback);

// The register's bounds: sums in kopecks (five bytes), quantities in millionths.
constexpr std::int64_t kMaxKopecks = (std::int64_t{1} << 40) - 1;
constexpr std::int64_t kMaxMillionths = 999999999999;

} // namespace kkt_driver
