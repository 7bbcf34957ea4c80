// The receipt's composite data on the recording host: buyer, operation and industry values on
// format 1.2 and the separate tags before it, agent and supplier data of a receipt and of a
// position, marking data, product codes beside a nomenclature code, the sales notice, and
// receipts without positions.
#include <algorithm>

#include "task_script_fixture.h"

namespace {

// The fiscal register's outputs with other values for some of them.
std::string outputsWith(const std::string &extra)
{
    return FISCAL_OUTPUTS.substr(0, FISCAL_OUTPUTS.size() - 1) + ", " + extra + "}";
}

Json::Value bytes(std::initializer_list<int> values)
{
    Json::Value list(Json::arrayValue);
    for (int v : values)
        list.append(v);
    return list;
}

int countOf(const Json::Value &params, int id)
{
    return static_cast<int>(std::count_if(params.begin(), params.end(),
                                          [id](const Json::Value &p) { return p[0].isInt() && p[0].asInt() == id; }));
}

const std::string COMPOSITE_SALE = R"({"type": "sell",
    "clientInfo": {"emailOrPhone": "+79990000000", "name": "ООО Ромашка", "vatin": "7700000000"},
    "operationInfo": {"id": 7, "data": "заказ 15", "dateTime": "2024.03.15 14:30:05"},
    "industryInfo": [{"fois": "001", "date": "2024.03.15", "number": "N1", "industryAttribute": "a=1"}],
    "agentInfo": {"agents": ["payingAgent", "attorney"], "payingAgent": {"operation": "перевод", "phones": ["+7111"]}},
    "supplierInfo": {"vatin": "500100732259", "phones": ["+7222", "+7333"]},
    "salesNotice": {"userAttribute": {"name": "n", "value": "v"}, "timeZone": 3},
    "items": [
        {"type": "position", "name": "Сыр", "price": 10, "quantity": 1, "amount": 10,
         "agentInfo": {"agents": ["commissionAgent"], "agentsPrint": false,
                       "moneyTransferOperator": {"name": "Банк", "phones": ["+7444"]}},
         "supplierInfo": {"name": "Поставщик", "vatin": "123", "supplierPrint": false},
         "imcParams": {"imc": "AQID", "imcType": "auto", "itemEstimatedStatus": "itemPieceSold",
                       "imcBarcode": "BAU=", "itemInfoCheckResult": {"imcCheckFlag": true, "imcCheckResult": true,
                       "imcStatusInfo": false, "imcEstimatedStatusCorrect": true, "ecrStandAloneFlag": false}}},
        {"type": "position", "name": "Шуба", "price": 20, "quantity": 1, "amount": 20,
         "nomenclatureCode": {"type": "furs", "serial": "S1"}, "productCodes": {"ean13": "4600000000008"}}],
    "payments": [{"type": "cash", "sum": 30}]})";

}

TEST_F(TaskScripts, AReceiptOnFormat12SendsItsCompositeValues)
{
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt", COMPOSITE_SALE, "{}",
                                    outputsWith(output(LIBRVK_PARAM_TAG_VALUE, "[9, 9]")));
    ASSERT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
    // Buyer, operation and industry values are formed before the opening, in that order.
    const Json::Value buyer = paramsOf(root, "utilFormTlv", 0);
    EXPECT_TRUE(hasParam(buyer, 1227, "ООО Ромашка"));
    EXPECT_TRUE(hasParam(buyer, 1228, "7700000000"));
    const Json::Value operation = paramsOf(root, "utilFormTlv", 1);
    EXPECT_TRUE(hasParam(operation, 1273, "2024-03-15T14:30:05.000Z"));
    EXPECT_TRUE(hasParam(operation, 1271, 7));
    EXPECT_TRUE(hasParam(operation, 1272, "заказ 15"));
    EXPECT_TRUE(hasParam(paramsOf(root, "utilFormTlv", 2), 1263, "15.03.2024")) << "a dotted date is turned round";
    const Json::Value opening = paramsOf(root, "openReceipt");
    EXPECT_TRUE(hasParam(opening, 1008, "+79990000000"));
    EXPECT_TRUE(hasParam(opening, 1256, bytes({9, 9})));
    EXPECT_TRUE(hasParam(opening, 1270, bytes({9, 9})));
    EXPECT_EQ(countOf(opening, 1261), 1);
    EXPECT_EQ(countOf(opening, 1227), 0);
    EXPECT_EQ(countOf(opening, 1057), 0) << "the agent sign of a receipt is for formats before 1.2";
    EXPECT_TRUE(hasParam(opening, 1044, "перевод"));
    EXPECT_TRUE(hasParam(opening, 1073, "+7111"));
    EXPECT_TRUE(hasParam(opening, 1226, "500100732259"));
    EXPECT_EQ(countOf(opening, 1171), 2);

    // The marked position: agent and supplier values, its sign, and the marking data.
    const Json::Value cheese = paramsOf(root, "registration", 0);
    EXPECT_TRUE(hasParam(cheese, 1222, LIBRVK_AT_COMMISSION_AGENT));
    EXPECT_TRUE(hasParam(cheese, 1223, bytes({9, 9})));
    EXPECT_TRUE(hasParam(cheese, 1224, bytes({9, 9})));
    EXPECT_TRUE(hasParam(cheese, 1226, "123"));
    EXPECT_TRUE(hasParam(cheese, LIBRVK_PARAM_MARKING_CODE, bytes({1, 2, 3})));
    EXPECT_TRUE(hasParam(cheese, LIBRVK_PARAM_MARKING_CODE_TYPE, LIBRVK_MCT12_AUTO));
    EXPECT_TRUE(hasParam(cheese, LIBRVK_PARAM_MARKING_CODE_STATUS, LIBRVK_MES_PIECE_SOLD));
    EXPECT_TRUE(hasParam(cheese, LIBRVK_PARAM_MARKING_PRODUCT_ID, bytes({4, 5})));
    EXPECT_TRUE(hasParam(cheese, LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 1 | 2 | 8));
    // The moneyTransferOperator's phone went into the agent value, not into the registration.
    EXPECT_TRUE(hasParam(paramsOf(root, "utilFormTlv", 3), 1075, "+7444"));
    EXPECT_EQ(countOf(cheese, 1075), 0);

    // The nomenclature call consumes what was set before it: the product code comes after it.
    const Json::Value coat = paramsOf(root, "registration", 1);
    EXPECT_TRUE(hasParam(coat, 1162, bytes({9, 9})));
    EXPECT_TRUE(hasParam(coat, 1302, "4600000000008"));
    EXPECT_TRUE(hasParam(paramsOf(root, "utilFormNomenclature"), LIBRVK_PARAM_SERIAL_NUMBER, "S1"));

    // The sales notice of a receipt with marked positions, before the total.
    const std::vector<std::string> names = callNames(root);
    const auto notice = std::find(names.begin(), names.end(), "writeSalesNotice");
    ASSERT_NE(notice, names.end());
    EXPECT_EQ(*(notice + 1), "receiptTotal");
    const Json::Value noticeParams = paramsOf(root, "writeSalesNotice");
    EXPECT_TRUE(hasParam(noticeParams, 1084, bytes({9, 9})));
    EXPECT_TRUE(hasParam(noticeParams, 1011, 3));
    EXPECT_TRUE(hasParam(noticeParams, 1228, "7700000000"));
    EXPECT_EQ(countOf(noticeParams, 1261), 1);
}

// The engine validates a task, then executes a fresh copy of the same text: the copy is not
// checked again (the estimate's two tag reads happen once), yet its industry dates are turned
// round as the checks turn them; a task of another text is checked in full.
TEST_F(TaskScripts, AReceiptValidatedJustBeforeIsNotCheckedTwice)
{
    const std::string outputs = outputsWith(output(LIBRVK_PARAM_TAG_VALUE, "[9, 9]"));
    const Json::Value again = record("rvk10_base_receipt", "executeReceipt", COMPOSITE_SALE, "{}", outputs,
                                     COMPOSITE_SALE);
    ASSERT_EQ(again["answer"]["error"].asInt(), 0) << again["answer"]["errorDescription"].asString();
    EXPECT_EQ(storageReadsOfTag(again, 1009), 1);
    EXPECT_TRUE(hasParam(paramsOf(again, "utilFormTlv", 2), 1263, "15.03.2024")) << "a dotted date is turned round";

    // Validated, then a different task: its own checks run and refuse it.
    std::string other = COMPOSITE_SALE;
    const std::string price = "\"price\": 20";
    other.replace(other.find(price), price.size(), "\"price\": \"20\"");
    const Json::Value refused = record("rvk10_base_receipt", "executeReceipt", other, "{}", outputs, COMPOSITE_SALE);
    EXPECT_EQ(refused["answer"]["error"].asInt(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(storageReadsOfTag(refused, 1009), 1);
    const std::vector<std::string> names = callNames(refused);
    EXPECT_EQ(std::count(names.begin(), names.end(), "openReceipt"), 0);
}

// The engine numbers a validation whose text it executes next and hands the execution the same
// number: the execution trusts it without the text (one check, the dates turned once, also when
// the execution gets the very object that was checked); another number, or a validation the
// engine did not number, has the execution check the task itself.
TEST_F(TaskScripts, AReceiptTheEngineSaysWasValidatedIsNotCheckedTwice)
{
    const std::string outputs = outputsWith(output(LIBRVK_PARAM_TAG_VALUE, "[9, 9]"));
    const struct {
        const char *numbers;
        int reads;
    } cases[] = {
        {"\"announced\": 7, \"announcement\": 7", 1},
        {"\"sameTask\": true, \"announced\": 7, \"announcement\": 7", 1},
        {"\"announced\": 7, \"announcement\": 8", 2},
        {"\"announcement\": 7", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.numbers);
        const Json::Value root = record("rvk10_base_receipt", "executeReceipt", COMPOSITE_SALE, "{}", outputs,
                                        COMPOSITE_SALE, c.numbers);
        ASSERT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
        EXPECT_EQ(storageReadsOfTag(root, 1009), c.reads);
        EXPECT_TRUE(hasParam(paramsOf(root, "utilFormTlv", 2), 1263, "15.03.2024")) << "turned round once";
    }
    // A refused task leaves no number behind to be trusted.
    std::string refused = COMPOSITE_SALE;
    const std::string price = "\"price\": 20";
    refused.replace(refused.find(price), price.size(), "\"price\": \"20\"");
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt", refused, "{}", outputs, refused,
                                    "\"announced\": 7, \"announcement\": 7");
    EXPECT_EQ(root["answer"]["error"].asInt(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
}

TEST_F(TaskScripts, AReceiptBeforeFormat12SendsSeparateBuyerTagsAndTheAgentSign)
{
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt", COMPOSITE_SALE, "{}",
                                    outputsWith(output(LIBRVK_PARAM_FFD_VERSION, std::to_string(LIBRVK_FFD_1_1))));
    ASSERT_EQ(root["answer"]["error"].asInt(), 0);
    const Json::Value opening = paramsOf(root, "openReceipt");
    EXPECT_TRUE(hasParam(opening, 1227, "ООО Ромашка"));
    EXPECT_TRUE(hasParam(opening, 1228, "7700000000"));
    EXPECT_TRUE(hasParam(opening, 1057, LIBRVK_AT_PAYING_AGENT | LIBRVK_AT_ATTORNEY));
    for (int composite : {1256, 1270, 1261, 1226})
        EXPECT_EQ(countOf(opening, composite), 0) << composite;
    EXPECT_EQ(countOf(paramsOf(root, "registration", 1), 1302), 0) << "product codes are for format 1.2";
}

TEST_F(TaskScripts, AReceiptWithoutPositionsNeverReadsOutsideItsItems)
{
    const struct {
        const char *name;
        std::string items;
        std::vector<std::string> elementCalls;
    } cases[] = {
        {"no elements", "[]", {}},
        {"one text", R"([{"type": "text", "text": "a"}])", {"printText"}},
        {"text and a barcode", R"([{"type": "text", "text": "a"}, {"type": "barcode", "barcode": "1",
            "barcodeType": "EAN8"}])", {"printText", "printBarcode"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("rvk10_base_receipt", "executeReceipt",
                                        R"({"type": "sell", "items": )" + c.items + R"(, "payments": []})", "{}",
                                        FISCAL_OUTPUTS);
        EXPECT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
        const std::vector<std::string> names = callNames(root);
        const auto opened = std::find(names.begin(), names.end(), "openReceipt");
        ASSERT_NE(opened, names.end());
        EXPECT_EQ(std::vector<std::string>(opened + 1, opened + 1 + c.elementCalls.size()), c.elementCalls);
        EXPECT_EQ(*(opened + 1 + c.elementCalls.size()), "receiptTotal");
        // Without a position no text counts as following the last one.
        if (!c.elementCalls.empty()) {
            EXPECT_EQ(countOf(paramsOf(root, "printText"), LIBRVK_PARAM_DEFER), 0);
        }
    }
}

TEST_F(TaskScripts, TheSizeCheckReplaysTheReceiptInVirtualMode)
{
    const std::string task = R"({"type": "sell", "checkSize": true, "operator": {"name": "Кассир"}, "internet": true,
        "items": [{"type": "text", "text": "a"}, {"type": "position", "price": 10, "quantity": 1, "amount": 10}],
        "payments": [{"type": "cash", "sum": 10}],
        "paymentsAddInfo": [{"sum": 10, "paymentMethod": 1, "electronicallyId": "X1"}]})";
    const std::string outputs = outputsWith(output(LIBRVK_PARAM_RECEIPT_SIZE, "812") + ", " +
                                            output(LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE, "3"));
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt", task, "{}", outputs);
    EXPECT_EQ(root["answer"]["error"].asInt(), 0);
    EXPECT_EQ(root["answer"]["result"]["receiptSize"].asInt(), 812);
    EXPECT_EQ(root["answer"]["result"]["receiptPercentageSize"].asInt(), 3);
    const std::vector<std::string> names = callNames(root);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"fnQueryData", "operatorLogin", "openReceipt", "registration", "payment"}));
    for (const char *call : {"operatorLogin", "openReceipt", "registration", "payment"})
        EXPECT_TRUE(hasParam(paramsOf(root, call), LIBRVK_PARAM_MODE, 1)) << call;
    EXPECT_EQ(countOf(paramsOf(root, "openReceipt"), 1125), 0);
    EXPECT_TRUE(hasParam(paramsOf(root, "payment"), LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ADD_INFO));

    // A refused virtual call is the answer; nothing is cancelled.
    const Json::Value refused = record("rvk10_base_receipt", "executeReceipt", task, R"({"registration": 44})", outputs);
    EXPECT_EQ(refused["answer"]["error"].asInt(), 44);
    EXPECT_EQ(callNames(refused).back(), "registration");
}

TEST_F(TaskScripts, TheTaskSizeEstimateCountsTheTasksParts)
{
    const std::string position = R"({"type": "position", "name": "Хлеб1", "price": %P, "quantity": %Q, "amount": 100})";
    const auto sale = [&](const std::string &price, const std::string &quantity, const std::string &extra = "") {
        std::string item = position;
        item.replace(item.find("%P"), 2, price);
        item.replace(item.find("%Q"), 2, quantity);
        return R"({"type": "sell", "items": [)" + item + R"(], "payments": [{"type": "cash", "sum": 100}])" + extra + "}";
    };
    const std::string noTags = R"({"fnQueryData": 11})";
    // The register keeps "ул. Мира 1" (10 characters) as its payments address and place.
    const std::string tags = "{" + output(LIBRVK_PARAM_TAG_VALUE, "\"ул. Мира 1\"") + ", " +
                             output(LIBRVK_PARAM_TAG_NAME, "\"Адрес расчетов\"") + "}";
    const struct {
        const char *name;
        std::string task;
        std::string failing;
        std::string outputs;
        int raw;
    } cases[] = {
        {"one position, one cash payment", sale("100", "1"), noTags, "{}", 190},
        {"quantity below 256000000 counts 8 bytes", sale("100", "255999999"), noTags, "{}", 190},
        {"a price at 12^8/100 counts the header only", sale("4299816.96", "1"), noTags, "{}", 188},
        {"a price below 2.56 counts one byte", sale("2.55", "1"), noTags, "{}", 189},
        {"electronically", sale("100", "1", R"(, "electronically": true)"), noTags, "{}", 185},
        {"the register's address and place by their values", sale("100", "1"), "{}", tags, 210},
        {"a taxation type and an operator", sale("100", "1", R"(, "taxationType": "osn", "operator": {"name": "Ива"})"),
         noTags, "{}", 190 + 5 + 7},
        {"a marked position", R"({"type": "sell", "items": [{"type": "position", "price": 1, "quantity": 1,
            "amount": 1, "imcParams": {"imc": "AA=="}}], "payments": []})", noTags, "{}",
         118 + 5 + 4 + (4 + 5 + 8 + 5 + 60) + 20 + 8},
        {"agent and supplier data", R"({"type": "sell", "items": [{"type": "position", "price": 1, "quantity": 1,
            "amount": 1, "agentInfo": {"agents": [], "payingAgent": {"phones": ["12"]}},
            "supplierInfo": {"name": "ab", "phones": []}}], "payments": []})", noTags, "{}",
         118 + 5 + 4 + (4 + 5 + 8 + 5 + (4 + 5 + 6 + 4) + 6) + 20 + 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("rvk10_base_receipt_size", "getTaskSize", c.task, c.failing, c.outputs);
        EXPECT_EQ(root["answer"].asInt(), c.raw);
    }
    // The allowance of a fifth is rounded half up: 190 / 0.8 = 237.5 gives 238.
    for (const auto &[raw, corrected] : {std::pair{190, 238}, std::pair{8, 10}, std::pair{26215, 32769}}) {
        const Json::Value root = record("rvk10_base_receipt_size", "getCorrectedTaskSize", std::to_string(raw));
        EXPECT_EQ(root["answer"].asInt(), corrected) << raw;
    }
}
