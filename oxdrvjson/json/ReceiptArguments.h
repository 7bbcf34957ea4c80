#pragma once
// The toolbox of the JSON task handlers: task words turned into the classic
// interface's numbers, register table cells, payment and tax sums, fiscal
// tags and tag blocks (built from task objects and written into the open
// document or its last item), and pictures loaded and printed.

#include "json/jutils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kkt_driver {

class classic_interface;

// The register table cells the JSON tasks read and write: table, field.
namespace cell {
constexpr int kSettingsTable = 17;
constexpr int kReceiptModeField = 7;
constexpr int kExtendedResponseField = 36;
constexpr int kFsTable = 18;
constexpr int kSerialField = 1;
constexpr int kRegistrationNumberField = 3;
constexpr int kFnsUrlField = 13;
constexpr int kNetworkTable = 16;
constexpr int kDnsFirstField = 15;
constexpr int kOfdTable = 19;
constexpr int kOfdHostField = 1;
constexpr int kOfdPortField = 2;
constexpr int kIsmHostField = 5;
constexpr int kIsmPortField = 6;
constexpr int kMarkingServerField = 8;
constexpr int kExchangeTable = 20;
} // namespace cell

// The pause between the status polls of the print wait, in milliseconds.
constexpr int kPrintPollDelayMs = 100;

// One fiscal tag (value as text) or tag block (children).
struct _FISCAL_TAG {
    int tag = 0;
    std::string value;
    std::vector<_FISCAL_TAG> children;
};

int convert_check_type(const std::string& word);
int convert_position_check_type(const std::string& word);
int convert_check_correction_type(const std::string& word);
int convert_position_check_correction_type(const std::string& word);
int convert_taxation_type(const std::string& word);
int convert_tax(const std::string& word);
int convert_payment_method(const std::string& word);
int convert_payment_object(const std::string& word);
int convert_measurement_unit(const std::string& word);
int convert_barcode_type(const std::string& word);
int convert_estimated_status(const std::string& word);
int convert_item_estimated_status(const std::string& word);
// The tag of a kind of product code, or 0.
int convert_product_codes(const std::string& word);
// Whether a word names a kind of agent.
bool is_agent_word(const std::string& word);

int read_table_int(classic_interface& ci, int table, int row, int field, int& out);
std::string read_table_str(classic_interface& ci, int table, int row, int field, const std::string& fallback);
int write_table(classic_interface& ci, int table, int row, int field, int value);
int set_extended_response(classic_interface& ci);
// Reads the fiscal storage's status (its number, the last document's number
// and time, the open document), reconnecting once when the link is down;
// whether it was read.
bool read_fs_status(classic_interface& ci);
// What is wrong with the numbers of a document's fiscal parameters: the
// fiscal storage's number ("fnNumber") and the register's registration number
// ("registrationNumber") are 16 digits each where the register gave them (an
// empty one was not read). Null when nothing is.
const char* wrong_fiscal_numbers(const json& params);
int try_set_receipt_mode(classic_interface& ci, bool electronic);
// 1 when a payment or tax property was set, 0 for an unknown type.
int set_payment_type(classic_interface& ci, const std::string& type, std::int64_t hundredths);
int set_tax_value(classic_interface& ci, const std::string& type, std::int64_t hundredths);
int set_correction_tax_value(classic_interface& ci, const std::string& type, std::int64_t hundredths);
void reset_check_arguments(classic_interface& ci);

// 0, the classic method's code, or -1 (no row in the tag-type table, or a
// value that cannot be read as the tag's number).
int send_tag(classic_interface& ci, const _FISCAL_TAG& tag, bool add);
int send_tag(classic_interface& ci, int tag, const std::string& value);
int send_position_tag(classic_interface& ci, const _FISCAL_TAG& tag, bool add);
int send_position_tag(classic_interface& ci, int tag, const std::string& value);
int tag_list_add(std::vector<_FISCAL_TAG>& list, int tag, const std::string& value);

void get_client_info(const json& obj, _FISCAL_TAG& block);
void get_agent_info(const json& obj, _FISCAL_TAG& block);
void get_supplier_info(const json& obj, _FISCAL_TAG& block);
void get_operation_info(const json& obj, _FISCAL_TAG& block);
void get_industry_info(const json& obj, _FISCAL_TAG& block);
void get_payments_add_info(const json& obj, _FISCAL_TAG& block);

// "a/b" into Numerator and Denominator (whole decimal numbers, no sign; a
// term that is not one raises std::invalid_argument) with DivisionalQuantity
// on; false when the text has not exactly two terms.
bool set_fractional_amount(classic_interface& ci, const std::string& text);

int load_pix(classic_interface& ci, int firstLine, const std::string& base64, int width, int& lines);
int print_pix(classic_interface& ci, const std::string& base64, int width);

} // namespace kkt_driver
