#pragma once
// Reading values out of a JSON task by dotted path ("operator.name"), with
// typed fallbacks. An object or array read as text or number raises the JSON
// library's type error (302).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kkt_driver {

using json = nlohmann::json;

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
// Empty: the fallback; otherwise true exactly for the text "true".
bool getJsonAsBool(const json& task, std::string_view path, bool fallback);
// The leading floating-point number of the text, or the fallback.
double getJsonAsDouble(const json& task, std::string_view path, double fallback);
// A sum or quantity in whole units of a decimal scale (2: kopecks, 6:
// millionths), rounded half-up, never truncated; the fallback when the value
// is missing or does not begin with a number.
std::int64_t getJsonAsScaled(const json& task, std::string_view path, int scale, std::int64_t fallback);

} // namespace kkt_driver
