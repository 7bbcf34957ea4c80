// The receipt task and the correction receipt task: one receipt opened,
// filled with its tags and items, totalled, paid and closed, answered with
// the fiscal attributes of the document.
#include "classic/classic_interface.h"
#include "json/Handlers.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"

#include <spdlog/logger.h>

#include <cstdint>
#include <string>

namespace kkt_driver {

namespace {

constexpr std::int64_t kNoTotal = INT64_MIN;

// What differs between the receipt and the correction receipt.
struct ReceiptKind {
    bool correction;
    int (*receiptType)(const std::string&);
    int (*positionType)(const std::string&);
};

// Cancels the open receipt. A cancel that found the link down reconnects
// once, so that no receipt stays open in the register.
void cancelReceipt(classic_interface& ci)
{
    if (ci.CancelCheck() < 0 && ci.Connect() == 0)
        ci.CancelCheck();
}

json failed(classic_interface& ci, int code, const std::string& message)
{
    cancelReceipt(ci);
    return errorResponse(code, message);
}

json receiptBody(classic_interface& ci, const json& task, const ReceiptKind& kind, bool& opened)
{
    const auto rateMarks = [&task](bool& mark20, bool& mark22) {
        const json& taxes = jsonAt(task, "taxes");
        if (!taxes.is_array())
            return;
        for (const json& tax : taxes) {
            const std::string type = getJsonAsString(tax, "type");
            mark20 = mark20 || type == "vat20" || type == "vat120";
            mark22 = mark22 || type == "vat22" || type == "vat122";
        }
    };
    bool mark20 = false, mark22 = false;
    const std::int64_t password = taskPassword(task);
    if (kind.correction) {
        if (password < 0)
            return errorResponse(kNoKey, "no password found");
        rateMarks(mark20, mark22);
        if (mark20 && mark22)
            return errorResponse(kNoKey, "NDS should be either 20 or 22");
    } else {
        rateMarks(mark20, mark22);
        if (mark20 && mark22)
            return errorResponse(kNoKey, "NDS should be either 20 or 22");
        if (password < 0)
            return errorResponse(kNoKey, "no password found");
    }
    const std::string type = getJsonAsString(task, "type");
    const int receiptType = kind.receiptType(type);
    const int positionType = kind.positionType(type);
    if (receiptType < 0 || positionType < 0)
        return errorResponse(kNoKey, "invalid or missing type");

    // Reading: every key before the first command.
    const bool electronic = getJsonAsString(task, "electronically") == "true";
    const int taxationType = convert_taxation_type(getJsonAsString(task, "taxationType"));
    const std::string paymentsPlace = getJsonAsString(task, "paymentsPlace");
    const std::string paymentsAddress = getJsonAsString(task, "paymentsAddress");
    const std::string machineNumber = getJsonAsString(task, "machineNumber");
    const std::string operatorName = getJsonAsString(task, "operator.name");
    const std::string operatorVatin = getJsonAsString(task, "operator.vatin");
    const std::string email = getJsonAsString(task, "companyInfo.email");
    // The total in kopecks; none when the task has no total.
    const std::int64_t total = getJsonAsScaled(task, "total", 2, kNoTotal);
    const bool validate = !kind.correction && getJsonAsString(task, "validateMarkingCodes") == "true";
    const std::string timeZone = kind.correction ? std::string() : getJsonAsString(task, "timeZone");
    _FISCAL_TAG client, agent, supplier, operation, industry, paymentsAddInfo;
    if (ffdVersion() >= 12)
        get_client_info(task, client);
    get_agent_info(task, agent);
    get_supplier_info(task, supplier);
    if (!kind.correction) {
        get_operation_info(task, operation);
        get_industry_info(task, industry);
        get_payments_add_info(task, paymentsAddInfo);
    }
    std::string correctionType, correctionBaseNumber, correctionBaseDate;
    if (kind.correction) {
        const std::string word = getJsonAsString(task, "correctionType");
        correctionType = word == "self" ? "0" : word == "instruction" ? "1" : "";
        correctionBaseNumber = getJsonAsString(task, "correctionBaseNumber");
        const std::string date = getJsonAsString(task, "correctionBaseDate");
        if (!date.empty())
            correctionBaseDate = date + " 00:00:00";
    }

    ci.Set_Password(static_cast<std::uint32_t>(password));
    // The storage's last document before the receipt: the receipt's closing makes the next one.
    const std::int64_t documentBefore = read_fs_status(ci) ? static_cast<std::int64_t>(ci.Get_DocumentNumber()) : -1;
    if (const int r = set_extended_response(ci); r != 0)
        return errorResponse(r, "cant enable external output");
    if (const int r = try_set_receipt_mode(ci, electronic); r != 0)
        return errorResponse(r, "cant enable external output");

    ci.Set_CheckType(receiptType);
    // A register's refusal (a positive code) opened nothing; after a failure of the driver's
    // own (negative: the link, memory) the receipt may be open in the register, and is
    // cancelled so that it does not block every later receipt and the shift's closing.
    const auto notOpened = [&ci](int r, const std::string& message) {
        return r < 0 ? failed(ci, r, message) : errorResponse(r, message);
    };
    if (kind.correction) {
        if (const int r = mark20 ? ci.FNOpenCheckCorrection() : ci.FNOpenCheckCorrectionNDS20(); r != 0)
            return notOpened(r, "failed to begin correction receipt");
    } else {
        if (const int r = mark20 ? ci.OpenCheck() : ci.OpenCheckNDS20(); r != 0)
            return notOpened(r, "failed to open receipt");
    }

    // From here on a failure cancels the open receipt first.
    opened = true;
    const json& preItems = jsonAt(task, "preItems");
    if (preItems.is_array())
        if (const int r = print_items(ci, preItems, false); r != 0)
            return failed(ci, r, "failed to print preItems");

    const std::pair<int, const std::string*> correctionTags[] = {
        {1173, &correctionType}, {1179, &correctionBaseNumber}, {1178, &correctionBaseDate}};
    if (kind.correction)
        for (const auto& [tag, value] : correctionTags)
            if (const int r = send_tag(ci, tag, *value); r != 0)
                return failed(ci, r, "failed to write tag " + std::to_string(tag));
    const std::pair<int, const std::string*> receiptTags[] = {{1187, &paymentsPlace},
                                                              {1009, &paymentsAddress},
                                                              {1036, &machineNumber},
                                                              {1021, &operatorName},
                                                              {1203, &operatorVatin}};
    for (const auto& [tag, value] : receiptTags)
        if (const int r = send_tag(ci, tag, *value); r != 0)
            return failed(ci, r, "failed to write tag " + std::to_string(tag));
    if (!client.children.empty())
        if (const int r = send_tag(ci, client, false); r != 0)
            return failed(ci, r, "failed to write clientInfo");
    if (const int r = send_tag(ci, 1117, email); r != 0)
        return failed(ci, r, "failed to write tag 1117");
    for (const _FISCAL_TAG& child : agent.children) {
        if (child.tag == 1005 || child.tag == 1016 || child.tag == 1026 || child.tag == 1044)
            continue;
        if (const int r = send_tag(ci, child, false); r != 0)
            return failed(ci, r, "failed to write agentInfo");
    }
    for (const _FISCAL_TAG& child : supplier.children) {
        if (child.tag == 1225)
            continue;
        if (const int r = send_tag(ci, child, false); r != 0)
            return failed(ci, r, "failed to write supplierInfo");
    }
    if (!operation.children.empty())
        if (const int r = send_tag(ci, operation, false); r != 0)
            return failed(ci, r, "failed to write operationInfo");
    if (!industry.children.empty())
        if (const int r = send_tag(ci, industry, false); r != 0)
            return failed(ci, r, "failed to write industryInfo");

    json marks = json::array();
    const json& items = jsonAt(task, "items");
    if (items.is_array())
        if (const int r = print_items(ci, items, false, positionType, validate, marks); r != 0)
            return failed(ci, r, "failed to print positions");

    if (const int r = ci.CheckSubTotal(); r != 0)
        return failed(ci, r, "CheckSubTotal is failed");
    const std::int64_t difference = total == kNoTotal ? 0 : ci.Get_Summ1() - total;
    ci.Set_RoundingSumm(total != kNoTotal && difference >= 1 && difference <= 99 ? static_cast<int>(difference) : 0);
    reset_check_arguments(ci);

    const json& payments = jsonAt(task, "payments");
    if (payments.is_array())
        for (const json& payment : payments) {
            const ScaledNumber sum = readScaled(payment, "sum", 2, kMaxKopecks);
            if (sum.state == ScaledNumber::State::OutOfRange)
                return failed(ci, kNoKey, "payment sum is out of range");
            set_payment_type(ci, getJsonAsString(payment, "type"), sum.ok() ? sum.value : -1);
        }
    if (!paymentsAddInfo.children.empty())
        if (const int r = send_tag(ci, paymentsAddInfo, false); r != 0)
            return failed(ci, r, "failed to write paymentsAddInfo");
    const json& taxes = jsonAt(task, "taxes");
    if (taxes.is_array())
        for (const json& tax : taxes) {
            const std::string word = getJsonAsString(tax, "type");
            const ScaledNumber taxSum = readScaled(tax, "sum", 2, kMaxKopecks);
            if (taxSum.state == ScaledNumber::State::OutOfRange)
                return failed(ci, kNoKey, "tax sum is out of range");
            const std::int64_t sum = taxSum.ok() ? taxSum.value : -1;
            if (kind.correction)
                set_correction_tax_value(ci, word, sum);
            else
                set_tax_value(ci, word, sum);
        }
    if (taxationType > 0)
        ci.Set_TaxType(taxationType);
    if (const int r = send_tag(ci, 1011, timeZone); r != 0)
        return failed(ci, r, "tag write is failed 1011");
    const json& postItems = jsonAt(task, "postItems");
    if (postItems.is_array())
        if (const int r = print_items(ci, postItems, true); r != 0)
            return failed(ci, r, kind.correction ? "failed to print postItems" : "failed print postItems");
    const int closeResult = ci.FNCloseCheckEx();
    // A refusal of the register (its own error byte): nothing was closed.
    if (closeResult > 0)
        return failed(ci, closeResult, "FNCloseCheckEx is failed");
    const std::string fiscalSign = closeResult == 0 ? ci.Get_FiscalSignAsString() : std::string();
    const std::int64_t closedDocument = closeResult == 0 ? static_cast<std::int64_t>(ci.Get_DocumentNumber()) : -1;
    // The fiscal storage's status: its number, the last document's number and
    // time, and whether a document is still open.
    const bool haveStatus = read_fs_status(ci);
    const std::int64_t lastDocument = haveStatus ? static_cast<std::int64_t>(ci.Get_DocumentNumber()) : -1;
    if (closeResult != 0) {
        // The answer to the closing was lost or spoiled (the link's failure).
        // The storage tells whether the receipt closed: still open, or its
        // last document the one before the receipt, it did not (the receipt is
        // cancelled); closed as the next document, the sale is made, but its
        // fiscal sign came only with the lost answer, and the receipt must not
        // be reported as failed (a retry would register the sale twice) nor as
        // done without its sign. Any other number cannot tell.
        if (!haveStatus || ci.Get_FNCurrentDocument() != 0 || (documentBefore >= 0 && lastDocument == documentBefore))
            return failed(ci, closeResult, "FNCloseCheckEx is failed");
        if (documentBefore >= 0 && lastDocument == documentBefore + 1) {
            jsonLogger().warn("the answer to closing the receipt was lost; the fiscal storage says it closed as document {}",
                              lastDocument);
            return errorResponse(closeResult, "the answer to closing the receipt was lost: the fiscal storage closed it "
                                              "as document " + std::to_string(lastDocument)
                                                  + ", its fiscal sign is unknown");
        }
        return errorResponse(closeResult, "the answer to closing the receipt was lost: the fiscal storage cannot tell "
                                          "whether it closed the receipt");
    }
    const std::string fnNumber = haveStatus ? ci.Get_SerialNumber() : std::string();
    const std::int64_t documentNumber = haveStatus ? lastDocument : closedDocument;
    const std::int64_t documentTime = ci.Get_Date();

    json answer = json::object();
    ci.Set_WaitForPrintingDelay(kPrintPollDelayMs);
    if (ci.WaitForPrinting() != 0)
        answer["warnings"] = objectOf({{"notPrinted", true}});
    json params = json::object();
    params["fiscalDocumentNumber"] = documentNumber;
    params["fiscalDocumentSign"] = fiscalSign;
    params["fiscalDocumentDateTime"] = convert_unix_time_to_string(documentTime);
    params["fnNumber"] = fnNumber;
    ci.FNGetFiscalizationResult();
    params["registrationNumber"] = read_table_str(ci, cell::kFsTable, 1, cell::kRegistrationNumberField, "");
    params["total"] = total != kNoTotal ? static_cast<double>(total) / 100.0 : -1.0;
    params["fnsUrl"] = read_table_str(ci, cell::kFsTable, 1, cell::kFnsUrlField, "");
    // The receipt is registered by now: a link that drops while its numbers
    // in the shift are read leaves them out, it does not make the receipt
    // look failed (a retry would register the sale twice).
    if (const int r = ci.FNGetCurrentSessionParams(); r == 0) {
        params["fiscalReceiptNumber"] = ci.Get_ReceiptNumber();
        params["shiftNumber"] = ci.Get_SessionNumber();
    } else {
        jsonLogger().warn("the receipt closed as document {}, but its shift parameters could not be read ({})",
                          documentNumber, r);
    }
    if (const char* wrong = wrong_fiscal_numbers(params))
        return errorResponse(kBadAnswer, wrong);
    answer["fiscalParams"] = std::move(params);
    if (validate)
        answer["validateMarks"] = std::move(marks);
    return answer;
}

// A failure raised while the receipt is open (a key of the wrong type, a text
// that is not Base64) cancels the receipt too before it goes on to the entry.
json receipt(classic_interface& ci, const json& task, const ReceiptKind& kind)
{
    bool opened = false;
    try {
        return receiptBody(ci, task, kind, opened);
    } catch (...) {
        if (opened)
            cancelReceipt(ci);
        throw;
    }
}

} // namespace

json check(classic_interface& ci, const json& task)
{
    return receipt(ci, task, {false, &convert_check_type, &convert_position_check_type});
}

json checkCorrection(classic_interface& ci, const json& task)
{
    return receipt(ci, task, {true, &convert_check_correction_type, &convert_position_check_correction_type});
}

} // namespace kkt_driver
