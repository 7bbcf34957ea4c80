// Bad input at the C boundary: null, foreign and destroyed handles, null arguments, bad
// UTF-32, huge and negative sizes, malformed JSON and malformed BSON all end in clear error
// results and leave the library working.
#include <bson/bson.h>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "test_handle.h"

namespace {

// One misuse of the C interface and its expected outcome. The rows run in table order on one open
// handle: a row's call sets up its bad input and returns an int, which the loop compares with
// result before it looks at the handle's error code. State a row leaves in the handle is still
// there for the rows after it.
struct BadInput {
    const char *what;
    // Many rows capture the test's local buffers and requests by reference, so a call may run only
    // while those locals are alive.
    std::function<int(void *handle)> call;
    // Not always the library's own result: some rows return the error code, such as 13, or reduce
    // several checks to 0 for good and -1 for bad.
    int result;
    int code;  // the handle's error afterwards; -1: not looked at
};

// Builds the text at run time because a string literal cannot name a surrogate or a code point
// above U+10FFFF. It relies on wchar_t being 32 bits wide; a narrower one would cut 0x110000 down
// to another value.
std::wstring withCodePoint(const wchar_t *before, unsigned codePoint, const wchar_t *after)
{
    return std::wstring(before) + static_cast<wchar_t>(codePoint) + after;
}

// Returns the encoded bytes of the document that fill writes. They are copied out before
// bson_destroy, since bson_get_data points into memory the document owns.
template<typename Fill>
std::vector<unsigned char> bson(Fill fill)
{
    bson_t *document = bson_new();
    fill(document);
    std::vector<unsigned char> bytes(bson_get_data(document), bson_get_data(document) + document->len);
    bson_destroy(document);
    return bytes;
}

// The request travels as a parameter of the handle, not as an argument, so it must be set before
// the call. The setter reports nothing here; a refusal shows in the call's result.
int reflect(void *handle, const std::vector<unsigned char> &request)
{
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_METHOD_DATA, request.data(), static_cast<int>(request.size()));
    return librvk_reflection_call(handle);
}

int processJson(void *handle, const std::wstring &text)
{
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, text.c_str());
    return librvk_process_json(handle);
}

}

// Operations refuse such a handle with -1, while reads give 0 or an empty value. librvk_error_code
// gives 0 as well, so only the -1 of the operation itself tells of the refusal.
TEST(BadInput, RefusedHandles)
{
    void *destroyed = nullptr;
    ASSERT_EQ(librvk_create(&destroyed), 0);
    // librvk_destroy receives the address of the pointer and can change it, so the old value is
    // kept here to be tried afterwards.
    void *copy = destroyed;
    librvk_destroy(&destroyed);
    int foreign = 42;
    wchar_t text[8] = L"same";
    unsigned char bytes[8] = {};
    // A marker value: the date read on a refused handle must leave it at 7, and must accept null
    // for the other outputs.
    int year = 7;
    // The casts give the list one element type; nullptr and an int pointer beside a void pointer
    // would not let it be deduced.
    for (void *handle : {static_cast<void *>(nullptr), static_cast<void *>(&foreign), copy}) {
        EXPECT_EQ(librvk_open(handle), -1);
        EXPECT_EQ(librvk_beep(handle), -1);
        EXPECT_EQ(librvk_util_form_tlv(handle), -1);
        EXPECT_EQ(librvk_reflection_call(handle), -1);
        EXPECT_EQ(librvk_disable_ofd_channel(handle), -1);
        EXPECT_EQ(librvk_error_code(handle), 0);
        EXPECT_EQ(librvk_error_recommendation(handle, text, 8), 0);
        EXPECT_EQ(librvk_get_param_str(handle, LIBRVK_PARAM_MODE, text, 8), 0);
        EXPECT_EQ(librvk_get_param_bytearray(handle, LIBRVK_PARAM_MODE, bytes, 8), 0);
        EXPECT_EQ(librvk_get_param_double(handle, LIBRVK_PARAM_MODE), 0.0);
        EXPECT_EQ(librvk_apply_single_settings(handle), -1);
        EXPECT_EQ(librvk_show_properties(handle, 0, nullptr), -1);
        EXPECT_EQ(librvk_log_write_ex(handle, L"tag", 2, L"text"), -1);
        EXPECT_EQ(librvk_validate_merge_position_support(handle, text, 8), 0);
        librvk_reset_error(handle);
        librvk_set_non_printable_param_bytearray(handle, 1, bytes, 8);
        librvk_get_param_datetime(handle, LIBRVK_PARAM_MODE, &year, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(year, 7);
    }
    // The buffer began as "same", so a text read on a refused handle has ended it at the first
    // character instead of leaving old text.
    EXPECT_EQ(std::wstring(text), L"");
}

TEST(BadInput, Table)
{
    TestHandle handle;
    ASSERT_EQ(librvk_open(handle), 0);
    wchar_t small[4];
    unsigned char bytes[4];
    const std::vector<unsigned char> validRequest =
        bson([](bson_t *d) { BSON_APPEND_UTF8(d, "m", "librvk_continue_print"); });
    std::vector<unsigned char> wrongLength = validRequest;
    // A BSON document starts with its length as a little-endian 32-bit number. This one has 34
    // bytes, so the header now claims 255.
    wrongLength[0] = 0xFF;
    // The header still says 34 while 31 bytes are left.
    std::vector<unsigned char> truncated(validRequest.begin(), validRequest.end() - 3);

    const BadInput cases[] = {
        // Null arguments where the entry reads them.
        {"settings text null", [](void *h) { return librvk_set_settings(h, nullptr); }, -1, LIBRVK_ERROR_INVALID_SETTINGS},
        {"string value null", [](void *h) { librvk_set_param_str(h, 1, nullptr); return librvk_error_code(h); }, 13, 13},
        {"byte value null with a size",
         [](void *h) { librvk_set_user_param_bytearray(h, 1, nullptr, 100); return librvk_error_code(h); }, 13, 13},
        {"single setting name null", [&](void *h) { return librvk_get_single_setting(h, nullptr, small, 4); }, -1, -1},
        {"single setting buffer null", [](void *h) { return librvk_get_single_setting(h, L"Model", nullptr, 4); }, -1, -1},
        {"label null", [](void *h) { return librvk_change_label(h, nullptr); }, -1, -1},
        {"log tag null", [](void *) { return librvk_log_write(nullptr, 2, L"x"); }, -1, -1},
        {"create with a null id", [](void *) {
             // A null id is accepted with 0, so a handle exists and has to be destroyed before the
             // result is returned.
             void *made = nullptr;
             const int result = librvk_create_with_id(&made, nullptr);
             librvk_destroy(&made);
             return result;
         }, 0, -1},
        // Text that is not UTF-32.
        {"settings with a surrogate",
         [](void *h) { return librvk_set_settings(h, withCodePoint(L"{\"Model\": 500", 0xD800, L", \"Port\": 2}").c_str()); },
         -1, LIBRVK_ERROR_INVALID_SETTINGS},
        {"id beyond U+10FFFF", [](void *) {
             // 0x110000 is one past the last Unicode code point; the refusal is -2 here, not -1.
             void *made = nullptr;
             return librvk_create_with_id(&made, withCodePoint(L"id", 0x110000, L"").c_str());
         }, -2, -1},
        {"task with a surrogate", [](void *h) { return processJson(h, withCodePoint(L"{\"type\": \"", 0xDFFF, L"\"}")); },
         -1, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {"log line beyond U+10FFFF",
         [](void *h) { return librvk_log_write_ex(h, L"tag", 2, withCodePoint(L"a", 0x7FFFFFFF, L"b").c_str()); }, 0, -1},
        // Huge and negative sizes.
        {"text into a negative size", [&](void *h) {
             // The marker shows that nothing is written for a negative size, while the needed
             // length, more than the 4 of the buffer, is still returned.
             small[0] = L'#';
             const int needed = librvk_get_settings(h, small, -5);
             return needed > 4 && small[0] == L'#' ? 0 : -1;
         }, 0, -1},
        {"text into the largest size with a text that fits", [&](void *h) {
             // librvk_util_tag_info fills the tag type for tag 1. Its text fits in small, so the
             // false size of INT_MAX must not lead to writes past the four characters. The next
             // row reads the same parameter.
             librvk_set_param_int(h, LIBRVK_PARAM_TAG_NUMBER, 1);
             librvk_util_tag_info(h);
             return librvk_get_param_str(h, LIBRVK_PARAM_TAG_TYPE, small, INT_MAX);
         }, 2, -1},
        {"bytes into a negative size",
         [&](void *h) { return librvk_get_param_bytearray(h, LIBRVK_PARAM_TAG_TYPE, bytes, INT_MIN); }, 1, -1},
        {"byte value of negative size", [&](void *h) {
             // A negative size must not become a huge unsigned count, as bytes has only four
             // elements. The conversion still succeeds and leaves code 0.
             librvk_set_param_bytearray(h, LIBRVK_PARAM_TAG_VALUE, bytes, -100);
             librvk_set_param_int(h, LIBRVK_PARAM_TAG_TYPE, 1);
             return librvk_util_convert_tag_value(h);
         }, 0, 0},
        {"error text into the smallest size", [&](void *h) { return librvk_error_description(h, small, INT_MIN) > 0 ? 0 : -1; },
         0, -1},
        // Malformed JSON.
        {"settings cut short", [](void *h) { return librvk_set_settings(h, L"{\"Model\": "); }, -1, LIBRVK_ERROR_INVALID_SETTINGS},
        {"settings of the wrong kind", [](void *h) { return librvk_set_settings(h, L"\"text\""); }, -1, LIBRVK_ERROR_INVALID_SETTINGS},
        {"settings with a huge number",
         [](void *h) { return librvk_set_settings(h, L"{\"Model\": 1e300, \"Port\": 2}"); }, -1, LIBRVK_ERROR_INVALID_SETTINGS},
        {"task cut short", [](void *h) { return processJson(h, L"[{\"type\":"); }, -1, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {"task nested deeply", [](void *h) { return processJson(h, std::wstring(100000, L'[')); }, -1,
         LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {"empty task text", [](void *h) { return processJson(h, L""); }, -1, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {"task that is null", [](void *h) { return processJson(h, L"null"); }, -1, LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        // Malformed BSON.
        {"empty request", [](void *h) { return reflect(h, {}); }, -1, LIBRVK_ERROR_INCORRECT_DATA},
        {"request of random bytes", [](void *h) { return reflect(h, {0xDE, 0xAD, 0xBE, 0xEF, 0x00}); }, -1,
         LIBRVK_ERROR_INCORRECT_DATA},
        {"request with a wrong length", [&](void *h) { return reflect(h, wrongLength); }, -1, LIBRVK_ERROR_INCORRECT_DATA},
        {"request cut short", [&](void *h) { return reflect(h, truncated); }, -1, LIBRVK_ERROR_INCORRECT_DATA},
        {"method name of the wrong type",
         [](void *h) { return reflect(h, bson([](bson_t *d) { BSON_APPEND_INT32(d, "m", 5); })); }, -1,
         LIBRVK_ERROR_NOT_SUPPORTED},
        {"parameters of the wrong type", [](void *h) {
             // A "p" that is not a list does not stop the method: the call returns 0.
             return reflect(h, bson([](bson_t *d) {
                 BSON_APPEND_UTF8(d, "m", "librvk_continue_print");
                 BSON_APPEND_UTF8(d, "p", "not a list");
             }));
         }, 0, 0},
        {"a request that carries itself", [&](void *h) {
             // The outer request is complete and names the reflection call itself, handing it the
             // shortened request as its data. The expected end is therefore the error of a request
             // cut short.
             return reflect(h, bson([&](bson_t *d) {
                 BSON_APPEND_UTF8(d, "m", "librvk_reflection_call");
                 bson_t list, item;
                 // The key length is given explicitly: 1 for "p", 0 for the empty key of the item.
                 // Each nested document must be ended before its parent, the item first and then
                 // the list.
                 bson_append_array_begin(d, "p", 1, &list);
                 bson_append_document_begin(&list, "", 0, &item);
                 BSON_APPEND_INT32(&item, "t", 4);
                 BSON_APPEND_INT32(&item, "n", LIBRVK_PARAM_METHOD_DATA);
                 BSON_APPEND_BINARY(&item, "v", BSON_SUBTYPE_BINARY, truncated.data(), static_cast<std::uint32_t>(truncated.size()));
                 bson_append_document_end(&list, &item);
                 bson_append_array_end(d, &list);
             }));
         }, -1, LIBRVK_ERROR_INCORRECT_DATA},
    };
    for (const BadInput &c : cases) {
        EXPECT_EQ(c.call(handle.get()), c.result) << c.what;
        if (c.code >= 0) {
            EXPECT_EQ(handle.code(), c.code) << c.what;
        }
        // With no buffer and size 0 only the length is asked for; it must be positive after
        // successful rows too.
        EXPECT_GT(librvk_error_description(handle, nullptr, 0), 0) << c.what;
    }
    EXPECT_EQ(librvk_is_opened(handle), 1) << "the handle stays usable";
    EXPECT_EQ(librvk_continue_print(handle), 0);
}

TEST(BadInput, TextOutsideTheBasicPlaneSurvives)
{
    TestHandle handle;
    // A \x escape takes every hex digit that follows, so the space after 1F384 is what ends it.
    // 10FFFF is the highest valid code point.
    const std::wstring text = L"Ёлка \x1F384 и \x10FFFF";
    librvk_set_param_str(handle, 1008, text.c_str());
    ASSERT_EQ(librvk_util_form_tlv(handle), 0);
    // As a mapping key the text matches nothing, which gives an empty JSON list and not an error.
    librvk_set_param_str(handle, LIBRVK_PARAM_MAPPING_KEY, text.c_str());
    ASSERT_EQ(librvk_util_mapping(handle), 0);
    EXPECT_EQ(handle.text(LIBRVK_PARAM_MAPPING_VALUE), L"[]");
    // The text goes into the JSON unescaped, which works because it holds no quote, backslash or
    // control character.
    ASSERT_EQ(librvk_set_settings(handle, (L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"" + text +
                                           L"\", \"IPPort\": 1}").c_str()),
              0);
    EXPECT_EQ(Rvk10::Utils::getSingleSetting(handle, L"IPAddress"), text);
}
