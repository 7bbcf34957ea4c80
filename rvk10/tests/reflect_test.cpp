// Reflection calls over BSON: requests, parameters of every type, the transfer file, and the
// failures of the request and of the carried method.
#include <bson/bson.h>
#include <cstdio>
#include <gtest/gtest.h>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "full_disk.h"
#include "nested_bson.h"
#include "test_handle.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/bson_utils.h"
#include "utils/command_result_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/mac_property.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/properties.h"
#include "utils/reflect.h"
#include "utils/script_result_property.h"
#include "utils/string_property.h"
#include "utils/vln_property.h"

using namespace Rvk10::Utils;

namespace {

// A request document built step by step.
class Request {
public:
    // The object owns the document and frees it in the destructor. The setters return a reference
    // to the same object, so calls can be chained even on a temporary without a second owner
    // appearing.
    Request() : m_document(bson_new()) {}
    ~Request() { bson_destroy(m_document); }
    Request &method(const char *name)
    {
        BSON_APPEND_UTF8(m_document, "m", name);
        return *this;
    }
    // The single flag drives both switches of the serializer, so the printable and user marks are
    // written together or not at all.
    Request &parameters(const Properties &set, bool flags)
    {
        Reflect::serializeMethodProperties(m_document, set, flags, flags);
        return *this;
    }
    Request &wantFile()
    {
        BSON_APPEND_BOOL(m_document, "w", true);
        return *this;
    }
    Request &file(const std::string &content)
    {
        // The length is passed explicitly, so the content may hold zero bytes.
        BSON_APPEND_BINARY(m_document, "f", BSON_SUBTYPE_BINARY, reinterpret_cast<const std::uint8_t *>(content.data()),
                           static_cast<std::uint32_t>(content.size()));
        return *this;
    }
    // The document is lent, not handed over: the caller must not destroy it or use it after the
    // Request is gone.
    bson_t *document() { return m_document; }
    CmdBuf bytes() const { return CmdBuf(bson_get_data(m_document), m_document->len); }

private:
    bson_t *m_document;
};

// The output parameters of an answer document.
Properties answerParameters(const CmdBuf &answer)
{
    // bson_init_static only wraps the bytes of the answer, so the document needs no bson_destroy
    // but is valid only while the answer lives.
    bson_t document;
    Properties out;
    EXPECT_TRUE(bson_init_static(&document, answer.constData(), answer.size()));
    bson_iter_t iterator;
    // An answer without "p" gives an empty list, the same as an answer whose "p" is empty.
    if (bson_iter_init_find(&iterator, &document, "p")) {
        bson_iter_t container;
        bson_iter_recurse(&iterator, &container);
        Reflect::parseMethodProperties(&container, out);
    }
    return out;
}

// Returns false and leaves content untouched when the answer has no "f"; otherwise fills content
// with the bytes of the file.
bool answerHasFile(const CmdBuf &answer, std::string *content)
{
    bson_t document;
    bson_init_static(&document, answer.constData(), answer.size());
    bson_iter_t iterator;
    if (!bson_iter_init_find(&iterator, &document, "f"))
        return false;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = nullptr;
    bson_subtype_t subtype;
    bson_iter_binary(&iterator, &subtype, &length, &bytes);
    // The pointer leads into the answer itself, so the bytes are copied out, by length and not up
    // to a zero.
    content->assign(reinterpret_cast<const char *>(bytes), length);
    return true;
}

}

TEST(Reflect, EveryTypeAndSubtypeSurvivesTheRoundTrip)
{
    Properties set;
    // The same six bytes go into each byte-array property, so what tells those properties apart
    // after the trip is their id and subtype.
    const CmdBuf raw(std::vector<unsigned char>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    // The largest unsigned 32-bit value, which a signed 32-bit field would bring back as -1. The
    // two flags are set the opposite way in the next property, so swapping printable and user on
    // the way would be noticed.
    set.push_back(new IntegerProperty(65536, 4294967295U, true, false));
    set.push_back(new DoubleProperty(65537, 12.5, false, true));
    set.push_back(new BoolProperty(65538, true));
    // The last character lies above 0xFFFF and takes four bytes in UTF-8, so it checks more than
    // the two-byte Cyrillic letters do.
    set.push_back(new StringProperty(65539, L"текст \x1F600"));
    set.push_back(new DateTimeProperty(65540, 1709294400));
    set.push_back(new ArrayProperty(65541, raw));
    set.push_back(new FNArrayProperty(65542, raw));
    set.push_back(new Orbek2FNArrayProperty(65543, raw));
    set.push_back(new VLNProperty(65544, raw));
    set.push_back(new MACProperty(65545, raw));
    set.push_back(new ScriptResultProperty(65546, raw));
    set.push_back(new CommandResultProperty(65547, raw));
    Request request;
    // The flags must be written here because isPrintable and isUser are compared below.
    request.parameters(set, true);
    Properties back;
    Reflect::parseMethodProperties(request.document(), back);
    // The top level holds the array "p"; its documents are the parameters.
    EXPECT_TRUE(back.empty());
    bson_iter_t iterator;
    ASSERT_TRUE(bson_iter_init_find(&iterator, request.document(), "p"));
    bson_iter_t container;
    bson_iter_recurse(&iterator, &container);
    Reflect::parseMethodProperties(&container, back);
    // This has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(back.size(), set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        const Property &a = *set.list()[i];
        const Property &b = *back.list()[i];
        EXPECT_EQ(a.id(), b.id());
        EXPECT_EQ(a.type(), b.type());
        EXPECT_EQ(a.subType(), b.subType());
        EXPECT_EQ(a.isPrintable(), b.isPrintable());
        EXPECT_EQ(a.isUser(), b.isUser());
        // Comparing as strings lets one line check the values of all the types; the id is printed
        // to show which property differs.
        EXPECT_EQ(a.asString(), b.asString()) << a.id();
    }
    set.reset();
    back.reset();
}

TEST(Reflect, CallsMethodsOnTheHandle)
{
    TestHandle handle;
    ASSERT_EQ(librvk_open(handle), 0);
    CmdBuf answer;
    Reflect::callMethod(handle, Request().method("librvk_continue_print").bytes(), answer);
    EXPECT_TRUE(answerParameters(answer).empty());
    // The empty list above would look the same if "p" were absent. The text form proves that a
    // method with no output still answers with an empty array.
    EXPECT_NE(BsonUtils::bsonToCString(answer).find("\"p\" : [  ]"), std::string::npos);

    Properties input;
    input.push_back(new IntegerProperty(LIBRVK_PARAM_TAG_NUMBER, 1021));
    Request tagInfo;
    // The flags are left out here: the call needs only the ids and values of its input.
    tagInfo.method("librvk_util_tag_info").parameters(input, false);
    Reflect::callMethod(handle, tagInfo.bytes(), answer);
    Properties out = answerParameters(answer);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_NAME)->asString(), L"Кассир");
    out.reset();
    input.reset();

    // This failure and the next share code 11, so the descriptions have to be compared: here the
    // method is known but not supported, while librvk_destroy is reported as an unknown method and
    // cannot be called on the handle this way.
    try {
        Reflect::callMethod(handle, Request().method("librvk_beep").bytes(), answer);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_EQ(e.description(), L"Не поддерживается в данной версии");
    }
    try {
        Reflect::callMethod(handle, Request().method("librvk_destroy").bytes(), answer);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_EQ(e.description(), L"Неизвестный метод");
    }
    // Among them a request nested deeper than any call needs, which a check that recurses once a
    // level would overflow the stack on.
    for (const CmdBuf &bad : {CmdBuf(), CmdBuf::fromString(std::string("not bson at all")),
                              CmdBuf(std::vector<unsigned char>{0x05, 0x00, 0x00, 0x00, 0x01}),
                              CmdBuf(nestedBson(200000, BSON_TYPE_DOCUMENT))}) {
        // Each of these must fail with code 5 before any method runs. The five-byte one states its
        // length correctly but ends in 0x01, where BSON requires a zero byte.
        try {
            Reflect::callMethod(handle, bad, answer);
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.code(), 5);
        }
    }
    // Unlike callMethod, the text conversion does not throw on bytes that are not BSON but returns
    // a fixed marker.
    EXPECT_EQ(BsonUtils::bsonToCString(CmdBuf::fromString(std::string("junk"))), "<invalid bson>");
}

TEST(Reflect, TransferFileAndUnreadableParameters)
{
    TestHandle handle;
    Properties input;
    input.push_back(new StringProperty(LIBRVK_PARAM_FILENAME, L"ignored name"));
    Request request;
    request.method("librvk_util_container_versions").parameters(input, false).file("0123456789").wantFile();
    CmdBuf answer;
    // The method fails, but the answer is still filled in before the exception leaves callMethod,
    // and the file asked for with "w" is in it.
    EXPECT_THROW(Reflect::callMethod(handle, request.bytes(), answer), Exception);
    std::string content;
    ASSERT_TRUE(answerHasFile(answer, &content));
    EXPECT_EQ(content, "0123456789");
    input.reset();

    ASSERT_EQ(librvk_open(handle), 0);
    // A file sent that the disk has no room for fails the call before the method runs on a part of it.
    Properties named;
    named.push_back(new StringProperty(LIBRVK_PARAM_FILENAME, L"ignored name"));
    Request sent;
    sent.method("librvk_continue_print").parameters(named, false).file("0123456789").wantFile();
    named.reset();
    {
        // The lack of space lasts only for this block. The same request is sent again after it and
        // must then succeed, which ties the failure to the disk and not to the request.
        const FullDisk full(4);
        // Without this check the test could go on with the limit not in force and prove nothing
        // about a full disk.
        ASSERT_TRUE(full.isSet());
        try {
            Reflect::callMethod(handle, sent.bytes(), answer);
            FAIL() << "the method ran on the file cut short";
        } catch (const Exception &e) {
            EXPECT_EQ(e.code(), LIBRVK_ERROR_INTERNAL);
        }
    }
    Reflect::callMethod(handle, sent.bytes(), answer);
    ASSERT_TRUE(answerHasFile(answer, &content));
    EXPECT_EQ(content, "0123456789");

    // Asking for the file back without having sent one is not an error; the answer simply has no
    // "f".
    Request noFile;
    noFile.method("librvk_continue_print").wantFile();
    Reflect::callMethod(handle, noFile.bytes(), answer);
    EXPECT_FALSE(answerHasFile(answer, &content));

    // A parameter without "v", with a negative id or with a value of the wrong BSON type is
    // passed over; a byte array of an unknown subtype fails the parse.
    bson_t *document = bson_new();
    // One item variable serves all four entries in turn. Each must be closed with its end call
    // before the next is begun, and the array before the document is read.
    bson_t array, item;
    bson_append_array_begin(document, "p", 1, &array);
    bson_append_document_begin(&array, "", 0, &item);
    BSON_APPEND_INT32(&item, "t", 0);
    BSON_APPEND_INT32(&item, "n", 65536);
    bson_append_document_end(&array, &item);
    bson_append_document_begin(&array, "", 0, &item);
    BSON_APPEND_INT32(&item, "t", 0);
    BSON_APPEND_INT32(&item, "n", -5);
    BSON_APPEND_INT32(&item, "v", 1);
    bson_append_document_end(&array, &item);
    bson_append_document_begin(&array, "", 0, &item);
    BSON_APPEND_INT32(&item, "t", 0);
    BSON_APPEND_INT32(&item, "n", 65536);
    // The text "12" is not converted to a number although the entry is declared with the integer
    // type 0.
    BSON_APPEND_UTF8(&item, "v", "12");
    bson_append_document_end(&array, &item);
    // The failing entry has to come last: the parser reaches it only if it passed over the three
    // before it, so one exception checks both behaviours.
    bson_append_document_begin(&array, "", 0, &item);
    BSON_APPEND_INT32(&item, "t", 4);
    BSON_APPEND_INT32(&item, "s", 9);
    BSON_APPEND_INT32(&item, "n", 65536);
    BSON_APPEND_BINARY(&item, "v", BSON_SUBTYPE_BINARY, reinterpret_cast<const std::uint8_t *>("x"), 1);
    bson_append_document_end(&array, &item);
    bson_append_array_end(document, &array);
    Properties out;
    bson_iter_t iterator, container;
    bson_iter_init_find(&iterator, document, "p");
    bson_iter_recurse(&iterator, &container);
    try {
        Reflect::parseMethodProperties(&container, out);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_EQ(e.description(), L"Неподдерживаемый тип параметра в ответе");
    }
    // Nothing was stored, neither from the entries passed over nor from the one that failed.
    EXPECT_TRUE(out.empty());
    bson_destroy(document);
}

TEST(Reflect, ThroughTheCEntry)
{
    TestHandle handle;
    Properties input;
    input.push_back(new IntegerProperty(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20));
    input.push_back(new DoubleProperty(LIBRVK_PARAM_SUM, 100.0));
    Request request;
    request.method("librvk_util_calc_tax").parameters(input, false);
    // The parameters are already serialized into the request, so the list can be released before
    // the call.
    input.reset();
    const CmdBuf bytes = request.bytes();
    // The request travels as a byte-array parameter of the handle itself. It is set again before
    // the second call, because a call does not leave it for the next one, as the end of this test
    // shows.
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_METHOD_DATA, bytes.constData(), static_cast<int>(bytes.size()));
    // Through the C entry a failure is a return value of -1 with the code kept in the handle, not
    // an exception.
    EXPECT_EQ(librvk_reflection_call(handle), -1) << "a closed handle refuses the carried call";
    EXPECT_EQ(handle.code(), 1);
    ASSERT_EQ(librvk_open(handle), 0);
    librvk_set_param_bytearray(handle, LIBRVK_PARAM_METHOD_DATA, bytes.constData(), static_cast<int>(bytes.size()));
    EXPECT_EQ(librvk_reflection_call(handle), 0);
    // The tax is taken out of a sum that includes it: 100 * 20 / 120 = 16.666..., rounded to
    // 16.67. It replaces the sum in the handle's own parameters and also comes back in the BSON
    // result read below.
    EXPECT_DOUBLE_EQ(librvk_get_param_double(handle, LIBRVK_PARAM_SUM), 16.67);
    Properties out = answerParameters(CmdBuf(handle.bytes(LIBRVK_PARAM_METHOD_RESULT)));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out.get(LIBRVK_PARAM_SUM)->asDouble(), 16.67);
    out.reset();
    // The request was not set again after the successful call, so this one fails for want of the
    // mandatory parameter instead of repeating the calculation.
    EXPECT_EQ(librvk_reflection_call(handle), -1);
    EXPECT_EQ(handle.description(), L"Не найден обязательный параметр (LIBRVK_PARAM_METHOD_DATA)");
}
