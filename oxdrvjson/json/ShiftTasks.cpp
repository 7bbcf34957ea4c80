// The shift, cash and service tasks: opening and closing the shift, cash in
// and out, continuing a print, a non-fiscal document, loading a picture and
// the X report.
#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "json/Handlers.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"

#include <spdlog/logger.h>

#include <string>

namespace kkt_driver {

namespace {

// The cash register that cashOperation reads once the operation has gone through, for the cashSum
// of its answer.
constexpr int kCashInDrawer = 241;
constexpr int kStoredPictureOffset = 200;

// getJsonAsString writes a JSON true as "true", so the boolean and the text both count. A missing
// key reads as "" and the number 1 as "1", and both mean no.
bool electronically(const json& task)
{
    return getJsonAsString(task, "electronically") == "true";
}

// 0 when the register finished printing.
int printWait(classic_interface& ci)
{
    // Set before each wait, so the polling interval does not depend on what an earlier caller left
    // in ci.
    ci.Set_WaitForPrintingDelay(kPrintPollDelayMs);
    return ci.WaitForPrinting();
}

// Replaces the whole "warnings" member, so a warning added to the answer earlier would be lost.
void addNotPrinted(json& answer)
{
    answer["warnings"] = objectOf({{"notPrinted", true}});
}

// A missing key, or one that holds no array, means nothing to print and counts as success;
// otherwise the result of print_items comes back.
int printList(classic_interface& ci, const json& task, const char* key, bool delayed)
{
    const json& items = jsonAt(task, key);
    return items.is_array() ? print_items(ci, items, delayed) : 0;
}

// The shift tasks' texts, read before anything is sent.
struct ShiftTags {
    std::string operatorName, operatorVatin, attributeName, attributeValue, address, paymentAddress;

    // Reading raises a type error when a text is given as an object or array, and since
    // beginShiftTask calls this before its first use of ci, such a task fails with nothing sent.
    // The key "aditionalAttribute" is spelled the way tasks must write it.
    void read(const json& task)
    {
        operatorName = getJsonAsString(task, "operator.name");
        operatorVatin = getJsonAsString(task, "operator.vatin");
        attributeName = getJsonAsString(task, "aditionalAttribute.name");
        attributeValue = getJsonAsString(task, "aditionalAttribute.value");
        address = getJsonAsString(task, "address");
        paymentAddress = getJsonAsString(task, "paymentAddress");
        // Only the attribute's value arrives as base64. It is replaced by its decoded bytes here,
        // so send passes on the raw value and must not decode it again.
        if (!attributeValue.empty()) {
            const auto bytes = oxtools::Encodings::base64_decode(attributeValue);
            attributeValue.assign(bytes.begin(), bytes.end());
        }
    }

    // 0, or the error answer of the first tag that could not be written.
    json send(classic_interface& ci) const
    {
        // Pointers to the members, so no text is copied. The tags go out in this order, and the
        // first failure stops the rest and names its tag in the answer.
        const std::pair<int, const std::string*> tags[] = {{1021, &operatorName},  {1203, &operatorVatin},
                                                           {1276, &attributeName}, {1277, &attributeValue},
                                                           {1009, &address},       {1187, &paymentAddress}};
        for (const auto& [tag, text] : tags) {
            const int result = send_tag(ci, tag, *text);
            if (result != 0)
                return errorResponse(result, "failed to write tag " + std::to_string(tag));
        }
        return nullptr;
    }
};

// The common fiscal parameters of a shift document: its number and time, and
// the storage's number, as the fiscal storage tells them after the document.
json shiftParams(classic_interface& ci, const std::string& fnsUrl)
{
    // A failed status query leaves fnNumber empty instead of ending the task here; both callers
    // pass the finished params to wrong_fiscal_numbers before answering.
    const std::string fnNumber = read_fs_status(ci) ? ci.Get_SerialNumber() : std::string();
    json params = json::object();
    params["fiscalDocumentNumber"] = ci.Get_DocumentNumber();
    params["fiscalDocumentSign"] = ci.Get_FiscalSignAsString();
    params["fiscalDocumentDateTime"] = convert_unix_time_to_string(ci.Get_Date());
    params["fnNumber"] = fnNumber;
    params["fnsUrl"] = fnsUrl;
    return params;
}

// What both shift tasks begin with: the password, their texts, the
// tax service's address, the extended answer and
// the receipt mode. An error answer, or null.
json beginShiftTask(classic_interface& ci, const json& task, ShiftTags& tags, std::string& fnsUrl)
{
    // A negative password means the task has none; the test comes before the cast to unsigned,
    // which would turn it into a huge number.
    if (taskPassword(task) < 0)
        return errorResponse(kNoKey, "no password found");
    tags.read(task);
    ci.Set_Password(static_cast<std::uint32_t>(taskPassword(task)));
    // Handed back through the reference, because the address is read before the document begins
    // but is needed only in shiftParams, after it.
    fnsUrl = read_table_str(ci, cell::kFsTable, 1, cell::kFnsUrlField, "");
    if (const int r = set_extended_response(ci); r != 0)
        return errorResponse(r, "cant enable external output");
    if (const int r = try_set_receipt_mode(ci, electronically(task)); r != 0)
        return errorResponse(r, "cant set receipt mode");
    return nullptr;
}

// The opening or closing document of a shift: begin, tags, the report.
struct ShiftDocument {
    // Pointers to methods of classic_interface, so that runShiftDocument can run the same steps
    // for opening and closing; each comes with the error text for its own failure.
    int (classic_interface::*begin)();
    const char* beginFailed;
    int (classic_interface::*report)();
    const char* reportFailed;
};

// Runs the document and waits for its printing; an error answer or null.
json runShiftDocument(classic_interface& ci, const json& task, const ShiftTags& tags, const ShiftDocument& document,
                      json& answer)
{
    if (const int r = (ci.*document.begin)(); r != 0)
        return errorResponse(r, document.beginFailed);
    // The tags belong to the document just begun, so they are written after its begin and before
    // the report that completes it.
    if (json failed = tags.send(ci); !failed.is_null())
        return failed;
    if (const int r = (ci.*document.report)(); r != 0)
        return errorResponse(r, document.reportFailed);
    // The wait stands first in the condition, so it runs for electronic tasks too; these then
    // carry the warning even when it returns 0. A failed wait is no error, since the report has
    // already succeeded.
    if (printWait(ci) != 0 || electronically(task))
        addNotPrinted(answer);
    return nullptr;
}

// Both cash tasks run through here; income chooses the command and the error text. Everything read
// from the task for the operation itself is checked before the password is set.
json cashOperation(classic_interface& ci, const json& task, bool income)
{
    const char* failed = income ? "CashIncome failed" : "CashOutcome failed";
    if (taskPassword(task) < 0)
        return errorResponse(kNoKey, "no password found");
    // Two decimals turn the sum into whole kopecks: 150.25 becomes 15025. Zero is accepted. A sum
    // that is too large is tested first, to get its own error text.
    const ScaledNumber cashSum = readScaled(task, "cashSum", 2, kMaxKopecks);
    if (cashSum.state == ScaledNumber::State::OutOfRange)
        return errorResponse(kNoKey, "cashSum is out of range");
    if (!cashSum.ok())
        return errorResponse(kNoKey, "no cashSum found");
    const std::int64_t kopecks = cashSum.value;
    const bool electronic = electronically(task);
    ci.Set_Password(static_cast<std::uint32_t>(taskPassword(task)));
    if (const int r = try_set_receipt_mode(ci, electronic); r != 0)
        return errorResponse(r, "cant set receipt mode");
    // The results of both lists are ignored, so a failed item does not stop the cash operation.
    // The post items are handed over before the operation too, with the delayed flag set.
    printList(ci, task, "preItems", false);
    printList(ci, task, "postItems", true);
    // The command takes no arguments: the amount reaches it through ci and has to be set first.
    ci.Set_Summ1(kopecks);
    if (const int r = income ? ci.CashIncome() : ci.CashOutcome(); r != 0)
        return errorResponse(r, failed);
    json answer = json::object();
    if (printWait(ci) != 0)
        addNotPrinted(answer);
    // Read after the operation, so that the counter reported is the one that follows it.
    ci.Set_RegisterNumber(kCashInDrawer);
    if (const int r = ci.GetCashReg(); r != 0)
        return errorResponse(r, failed);
    // Back from kopecks to roubles: 1502550 is answered as 15025.5.
    answer["counters"] = objectOf({{"cashSum", static_cast<double>(ci.Get_ContentsOfCashRegister()) / 100.0}});
    return answer;
}

} // namespace

// Both item lists are handed over before the opening document begins, and here, unlike in
// closeShift, a failed list ends the task while the shift is still unopened.
json openShift(classic_interface& ci, const json& task)
{
    ShiftTags tags;
    std::string fnsUrl;
    if (json failed = beginShiftTask(ci, task, tags, fnsUrl); !failed.is_null())
        return failed;
    if (const int r = printList(ci, task, "preItems", false); r != 0)
        return errorResponse(r, "failed to print pre items");
    if (const int r = printList(ci, task, "postItems", true); r != 0)
        return errorResponse(r, "failed to print post items");
    json answer = json::object();
    const ShiftDocument document{&classic_interface::FNBeginOpenSession, "cant begin opening session",
                                 &classic_interface::FNOpenSession, "failed to open session"};
    if (json failed = runShiftDocument(ci, task, tags, document, answer); !failed.is_null())
        return failed;
    // Taken straight after the document, before the queries below use the same ci for other data.
    json params = shiftParams(ci, fnsUrl);
    ci.FNGetFiscalizationResult();
    params["registrationNumber"] = ci.Get_KKTRegistrationNumber();
    // The shift is open by now: a link that drops while its number is read
    // leaves the number out, it does not make the opening look failed.
    if (const int r = ci.FNGetCurrentSessionParams(); r == 0)
        params["shiftNumber"] = ci.Get_SessionNumber();
    else
        jsonLogger().warn("the shift opened with document {}, but its number could not be read ({})",
                          ci.Get_DocumentNumber(), r);
    // A null pointer means the numbers are acceptable; otherwise the text becomes the error and
    // the answer built so far is dropped.
    if (const char* wrong = wrong_fiscal_numbers(params))
        return errorResponse(kBadAnswer, wrong);
    answer["fiscalParams"] = std::move(params);
    return answer;
}

json closeShift(classic_interface& ci, const json& task)
{
    ShiftTags tags;
    std::string fnsUrl;
    if (json failed = beginShiftTask(ci, task, tags, fnsUrl); !failed.is_null())
        return failed;
    printList(ci, task, "preItems", false);
    // Asked before the closing document begins, so the number and the receipt count are those of
    // the shift about to close. A failure ends the task with the shift untouched.
    if (const int r = ci.FNGetCurrentSessionParams(); r != 0)
        return errorResponse(r, "cant get current session params");
    const int shiftNumber = ci.Get_SessionNumber();
    const int receiptsCount = ci.Get_ReceiptNumber();
    json answer = json::object();
    const ShiftDocument document{&classic_interface::FNBeginCloseSession, "cant begin closing session",
                                 &classic_interface::FNCloseSession, "failed to close session"};
    if (json failed = runShiftDocument(ci, task, tags, document, answer); !failed.is_null())
        return failed;
    json params = shiftParams(ci, fnsUrl);
    // Read from the register's table, where openShift takes it from the fiscalization result.
    params["registrationNumber"] = read_table_str(ci, cell::kFsTable, 1, cell::kRegistrationNumberField, "");
    params["shiftNumber"] = shiftNumber;
    params["receiptsCount"] = receiptsCount;
    if (const char* wrong = wrong_fiscal_numbers(params))
        return errorResponse(kBadAnswer, wrong);
    answer["fiscalParams"] = std::move(params);
    return answer;
}

json cashIncome(classic_interface& ci, const json& task)
{
    return cashOperation(ci, task, true);
}

json cashOutcome(classic_interface& ci, const json& task)
{
    return cashOperation(ci, task, false);
}

// Answers an empty object when printing finished, and one with the notPrinted warning when the
// wait failed.
json continuePrint(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    if (const int r = ci.ContinuePrint(); r != 0)
        return errorResponse(r, "ContinuePrint failed");
    json answer = json::object();
    if (printWait(ci) != 0)
        addNotPrinted(answer);
    return answer;
}

json nonFiscal(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    const std::string footer = getJsonAsString(task, "printFooter");
    // The footer is printed unless the task says otherwise: a missing or empty value counts as
    // true, and any text but "true" turns it off.
    const bool printFooter = footer.empty() || footer == "true";
    if (const int r = printList(ci, task, "items", false); r != 0)
        return errorResponse(r, "failed to print items");
    ci.Set_FinishDocumentMode(printFooter ? classic_interface::fdmTrailerEnabled : classic_interface::fdmTrailerDisabled);
    if (const int r = ci.FinishDocument(); r != 0)
        return errorResponse(r, "finish documnt is failed");
    // Success has the form of an error answer with code 0, as in loadImage.
    return errorResponse(0, "ok");
}

json loadImage(classic_interface& ci, const json& task)
{
    const std::string pixels = getJsonAsString(task, "pixels");
    if (pixels.empty())
        return errorResponse(kNoKey, "pixels are not found");
    // The fallback of -1 makes a missing or unreadable width fail the same test as a zero or
    // negative one.
    const auto width = getJsonAsInt32(task, "width", -1);
    if (width <= 0)
        return errorResponse(kNoKey, "width must be positive number");
    // Checked as 64 bits before the cast to int below, so a huge number is refused and cannot wrap
    // into the range.
    const std::int64_t line = getJsonAsInt64(task, "line", -1);
    if (line < 0 || line > 399)
        return errorResponse(kNoKey, "line must be between 0 and 399");
    int lines = 0;
    if (const int r = load_pix(ci, static_cast<int>(line) + kStoredPictureOffset, pixels, width, lines); r != 0)
        return errorResponse(r, "Failed to load picture");
    return errorResponse(0, "ok");
}

json reportX(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    printList(ci, task, "preItems", false);
    if (const int r = ci.PrintReportWithoutCleaning(); r != 0)
        return errorResponse(r, "failed to print PrintReportWithoutCleaning");
    printList(ci, task, "postItems", true);
    // Stays null when the report was printed in full; it becomes an object only to carry the
    // warning, so callers must accept both.
    json answer = nullptr;
    if (printWait(ci) != 0) {
        answer = json::object();
        addNotPrinted(answer);
    }
    return answer;
}

} // namespace kkt_driver
