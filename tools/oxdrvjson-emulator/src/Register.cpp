/*
 * Runs one command body at a time against state held in memory and builds the bytes that go back.
 * execute() splits off the code, looks the command up, checks password and paper, then calls the
 * handler; a refusal is thrown as CommandError and becomes the error byte there. The checks, the
 * text dumps and the settings all share m_mode. newFiscalDocument() queues a document in
 * m_pending, from which buildOfdMessage() packs a message, and records it in m_memory too.
 * stateLines(), ofdLines() and set() read or change the same state as text, outside the command
 * path.
 */
#include "Register.h"

#include "TextCodec.h"

#include <algorithm>
#include <ctime>

namespace emu {

namespace {
constexpr uint8_t kPasswordTable = 2;
// Matching this row is what grants Access::Admin in execute(); a password that matches another row
// is refused there.
constexpr uint8_t kAdminRow = 30;
constexpr uint8_t kFsTable = 18;
constexpr uint8_t kOfdTable = 19;

} // namespace

Register::Register(const EmulatorOptions& options, DeviceTables& tables, const ErrorTexts& errors)
    : m_options(options), m_tables(tables), m_errors(errors)
{
    // The map keeps pointers into the vector that commandTable() returns, so that vector must
    // outlive the register and must not be resized.
    for (const CommandSpec& spec : commandTable())
        m_commands[spec.code] = &spec;
    m_clockOffset = options.clockOffsetS;
    m_addTaxes = options.addTaxes;
    // The tables belong to the caller, so these writes replace what they held. Of the passwords,
    // just rows 1 and 30 are set here.
    m_tables.setNumber(kPasswordTable, 1, 1, options.operatorPassword);
    m_tables.setNumber(kPasswordTable, kAdminRow, 1, options.adminPassword);
    m_tables.setText(kFsTable, 1, 1, std::to_string(options.serialNumber));
    m_tables.setText(kFsTable, 1, 2, options.inn);
    m_tables.setText(kFsTable, 1, 3, options.rnm);
    m_tables.setText(kFsTable, 1, 4, options.fsNumber);
    // Table text is Windows-1251, and fsText() converts it back on reading, so a name that may
    // hold other than ASCII is converted first.
    m_tables.setText(kOfdTable, 1, 1, TextCodec::utf8ToCp1251(options.ofdHost));
    m_tables.setNumber(kOfdTable, 1, 2, static_cast<uint64_t>(options.ofdPort));
    m_tables.setNumber(kOfdTable, 1, 3, static_cast<uint64_t>(options.ofdTimeoutS));
    // Puts the registration 30 days (2,592,000 seconds) back. now() adds m_clockOffset, which
    // therefore has to be set before this line.
    m_registrationTime = now() - 86400 * 30;
    m_registrationSign = 0x5A17C0DEu;
    m_lastDocumentTime = m_registrationTime;
    // Starts inside shift 1. The session number is set before the document is made because
    // newFiscalDocument() stores it; m_fdNumber goes from 1 to 2, so the opening is document 2.
    if (options.sessionOpen) {
        m_mode = 2;
        m_sessionNumber = 1;
        newFiscalDocument(2, 0, "openShift");
    }
}

// FF is a prefix, not a code: FF 4D gives 0xFF4D with length 2, while 8D gives 0x8D with length 1,
// so the two kinds cannot collide. On false, the outputs are left untouched.
bool Register::splitCode(const Bytes& body, uint16_t& code, size_t& codeLength)
{
    if (body.empty() || (body[0] == 0xFF && body.size() < 2))
        return false;
    if (body[0] == 0xFF) {
        code = static_cast<uint16_t>(0xFF00 | body[1]);
        codeLength = 2;
    } else {
        code = body[0];
        codeLength = 1;
    }
    return true;
}

// An unknown code counts as carrying no password.
bool Register::carriesPassword(uint16_t code) const
{
    auto it = m_commands.find(code);
    return it != m_commands.end() && it->second->access != Access::None;
}

std::string Register::commandName(uint16_t code) const
{
    auto it = m_commands.find(code);
    return it == m_commands.end() ? "unknown" : it->second->name;
}

// Being static, it leaves the register as it was: neither m_lastError nor the print countdown
// moves. A body without a complete code gives an empty answer.
Bytes Register::refusal(const Bytes& body, uint8_t error)
{
    uint16_t code = 0;
    size_t codeLength = 0;
    if (!splitCode(body, code, codeLength))
        return {};
    Bytes out(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(codeLength));
    out.push_back(error);
    return out;
}

// Ends in one of three ways: an answer with an error byte, an empty answer for an incomplete code,
// or rebooted set with no answer. In the last case error is still 0, so a caller has to look at
// rebooted as well.
Register::Result Register::execute(const Bytes& body)
{
    Result r;
    if (!splitCode(body, r.code, r.codeLength))
        return r;
    const uint8_t* args = body.data() + r.codeLength;
    size_t argsSize = body.size() - r.codeLength;
    auto it = m_commands.find(r.code);
    Answer answer;
    uint8_t error = 0;
    // Every command counts down the status queries that still report printing.
    bool countDown = m_printPollsLeft > 0;
    try {
        if (it == m_commands.end())
            throw CommandError{err::NotSupported};
        const CommandSpec& spec = *it->second;
        r.known = true;
        // Cleared first, so that a command without a password, or one refused for it, does not run
        // under the previous command's operator.
        m_operator = 0;
        if (spec.access != Access::None) {
            r.hasPassword = true;
            // hasPassword is already set here, so a cut-off password is still reported as present.
            // It is refused as bad parameters, not as a bad password.
            if (argsSize < 4) {
                r.passwordRow = 0;
                throw CommandError{err::BadParams};
            }
            // The password is sent low byte first: 1E 00 00 00 is 30.
            uint32_t password = static_cast<uint32_t>(getLe(args, 4));
            args += 4;
            argsSize -= 4;
            r.passwordRow = passwordRow(password);
            if (r.passwordRow == 0 || (spec.access == Access::Admin && r.passwordRow != kAdminRow))
                throw CommandError{err::BadPassword};
            m_operator = r.passwordRow;
        }
        // Copied before the paper checks, so a printing command refused for paper still reports
        // its arguments; one refused for its password reports none.
        r.args.assign(args, args + argsSize);
        if (spec.prints) {
            if (m_paperOut) {
                // Remembers that printing was tried without paper. submode() then gives 2 instead
                // of 1, and the paper's return makes the register wait for a continue command.
                m_paperWasActive = true;
                throw CommandError{err::NoPaper};
            }
            if (m_awaitContinue)
                throw CommandError{err::WaitContinue};
        }
        // A handler that throws loses the fields it has already put into answer, but changes it
        // made to the register's state stay.
        Request request(args, argsSize);
        (this->*spec.handler)(request, answer);
        // Reached when the handler did not throw. Without clearing countDown the command would use
        // up one of its own polls: with printPolls 3, the next three commands see submode 5 (paper
        // permitting) and the fourth does not.
        if (spec.prints) {
            m_printPollsLeft = m_options.printPolls;
            countDown = false;
        }
        if (r.code == 0xFE)
            r.switchToPlain = true;
    } catch (const CommandError& e) {
        error = e.code;
    } catch (const Rebooted&) {
        // Returns ahead of the countdown and of m_lastError, so a command cut short by a power
        // loss leaves both as they were.
        lostPower();
        r.rebooted = true;
        return r;
    }
    if (countDown && m_printPollsLeft > 0)
        --m_printPollsLeft;
    // m_lastError keeps the latest failure; a successful command does not clear it.
    r.error = error;
    if (error != 0)
        m_lastError = error;
    r.answer.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(r.codeLength));
    r.answer.push_back(error);
    if (error == 0)
        r.answer.insert(r.answer.end(), answer.data().begin(), answer.data().end());
    return r;
}

// Returns the lowest matching row after the administrator's. Rows count from 1, which leaves 0
// free for "no match" or a missing table.
int Register::passwordRow(uint32_t password) const
{
    const DeviceTables::Table* t = m_tables.table(kPasswordTable);
    if (!t)
        return 0;
    // The administrator's row is looked at first, so that a password shared with
    // an operator row still counts as the administrator's.
    if (m_tables.number(kPasswordTable, kAdminRow, 1) == password)
        return kAdminRow;
    for (uint16_t row = 1; row <= t->rows; ++row)
        if (m_tables.number(kPasswordTable, row, 1) == password)
            return row;
    return 0;
}

// Fiscal documents take their time from here, so the offset, in seconds, moves them too. Changing
// it later does not move times already stored.
time_t Register::now() const { return std::time(nullptr) + m_clockOffset; }

// Uses the host's local time zone. tm_year counts from 1900 and tm_mon from 0, so 2024 is held as
// 124 and sent as 24, and January is sent as 1.
void Register::putDate(Answer& a, time_t t) const
{
    std::tm tm{};
    localtime_r(&t, &tm);
    a.u8(static_cast<uint64_t>(tm.tm_mday)).u8(static_cast<uint64_t>(tm.tm_mon + 1)).u8(static_cast<uint64_t>(tm.tm_year - 100));
}

void Register::putTime(Answer& a, time_t t) const
{
    std::tm tm{};
    localtime_r(&t, &tm);
    a.u8(static_cast<uint64_t>(tm.tm_hour)).u8(static_cast<uint64_t>(tm.tm_min)).u8(static_cast<uint64_t>(tm.tm_sec));
}

// The date runs the other way round from putDate(), and there are no seconds, so the two helpers
// cannot be swapped.
void Register::putFsDateTime(Answer& a, time_t t) const
{
    std::tm tm{};
    localtime_r(&t, &tm);
    a.u8(static_cast<uint64_t>(tm.tm_year - 100)).u8(static_cast<uint64_t>(tm.tm_mon + 1)).u8(static_cast<uint64_t>(tm.tm_mday));
    a.u8(static_cast<uint64_t>(tm.tm_hour)).u8(static_cast<uint64_t>(tm.tm_min));
}

// shiftOpen() is also true for mode 3, so an expired shift needs the second check and gets its own
// error. An open receipt passes; requireNoReceipt() is the check that stops it.
void Register::requireShiftForReceipt() const
{
    if (!shiftOpen())
        throw CommandError{err::ShiftClosed};
    if (m_mode == 3)
        throw CommandError{err::ShiftOver24h};
}

void Register::requireNoReceipt() const
{
    if (receiptOpen())
        throw CommandError{err::ReceiptOpen};
}

void Register::requireOpenDocument() const
{
    if (!receiptOpen() && !m_openingBegun && !m_closingBegun)
        throw CommandError{err::FsState};
}

// The order is a priority: missing paper hides a wait for continue, and that wait hides printing
// still in progress.
uint8_t Register::submode() const
{
    if (m_paperOut)
        return m_paperWasActive ? 2 : 1;
    if (m_awaitContinue)
        return 3;
    if (m_printPollsLeft > 0)
        return 5;
    return 0;
}

// The number is raised first, so it, the time and the sign belong to the new document. Equal
// storage number, document number and salt give the same sign. total is recorded but not hashed; a
// sum affects the sign when it is passed as salt.
uint32_t Register::newFiscalDocument(uint8_t type, uint64_t salt, const std::string& kind, uint64_t total, uint32_t receipt)
{
    ++m_fdNumber;
    m_lastDocumentTime = now();
    // A fiscal sign that depends on the storage, the document and its sum.
    uint32_t h = 2166136261u;
    // FNV-1a over eight bytes of each value, low byte first, so the result does not depend on the
    // host's byte order.
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint8_t>(v >> (8 * i));
            h *= 16777619u;
        }
    };
    for (char c : m_options.fsNumber)
        mix(static_cast<uint8_t>(c));
    mix(m_fdNumber);
    mix(salt);
    // m_pending holds what still waits for the operator, with the sign as a number; the fiscal
    // memory gets it as decimal text.
    m_pending.push_back({type, m_fdNumber, h, m_lastDocumentTime});
    m_memory.add({m_fdNumber, kind, static_cast<int64_t>(total), std::to_string(h), m_sessionNumber, receipt});
    return h;
}

void Register::lostPower()
{
    // Mode 8 falls back to 2, so the shift outlives the receipt. In other modes m_mode stays as it
    // is.
    if (receiptOpen()) {
        m_mode = 2;
        clearItems();
        m_receiptTlvs.clear();
        m_checkPending = false;
    }
    m_openingBegun = m_closingBegun = false;
    m_sessionTlvs.clear();
}

void Register::print(const std::string& utf8Line) { m_paper.push_back(utf8Line); }

// Checks that the data is a whole chain of tag (2 bytes), length (2 bytes, low byte first) and
// value. F2 03 02 00 41 42 passes: length 2, and pos goes 0, 4, 6. An empty value passes, empty
// data does not, and nested tags are not looked into.
bool Register::validTlv(const Bytes& data)
{
    if (data.empty())
        return false;
    size_t pos = 0;
    while (pos < data.size()) {
        // pos stays at or below the size, so subtracting cannot wrap, whatever length the data
        // claims.
        if (data.size() - pos < 4)
            return false;
        size_t len = static_cast<size_t>(getLe(data.data() + pos + 2, 2));
        pos += 4;
        if (data.size() - pos < len)
            return false;
        pos += len;
    }
    return true;
}

std::string Register::fsText(uint8_t field) const
{
    return TextCodec::cp1251ToUtf8(m_tables.text(kFsTable, 1, field));
}

// Builds tag, length and value. Tag 1062 with the number 1 gives 26 04 01 00 01. An unknown tag
// gives no bytes at all, whereas a known tag with empty text still gives its four header bytes.
Bytes Register::registrationTag(uint16_t tag) const
{
    Bytes value;
    auto text866 = [&](const std::string& utf8) {
        std::string s = TextCodec::utf8ToCp866(utf8);
        value.assign(s.begin(), s.end());
    };
    switch (tag) {
    case 1018: text866(padRight(fsText(2), 12)); break;
    case 1037: text866(padRight(fsText(3), 20)); break;
    case 1013: text866(padRight(fsText(1), 20)); break;
    case 1041: text866(fsText(4)); break;
    case 1048: text866(fsText(7)); break;
    case 1060: text866(fsText(8)); break;
    case 1009: text866(fsText(9)); break;
    case 1187: text866(fsText(10)); break;
    case 1046: text866(fsText(11)); break;
    case 1017: text866(padRight(fsText(12), 12)); break;
    case 1117: text866(fsText(14)); break;
    case 1062: value.push_back(static_cast<uint8_t>(m_tables.number(kFsTable, 1, 5))); break;
    case 1209:
    case 1189:
    case 1190: value.push_back(m_options.ffd12 ? 4 : 2); break;
    // Automatic mode, offline mode, encryption: off.
    case 1001:
    case 1002:
    case 1056: value.push_back(0); break;
    // The conditions of use follow the work mode (table 18, field 6).
    case 1290: putLe(value, m_tables.number(kFsTable, 1, 6), 4); break;
    default: return {};
    }
    Bytes out;
    putLe(out, tag, 2);
    putLe(out, value.size(), 2);
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Does nothing while a message is held, so its bytes and document count stay fixed while it is in
// use; documents made meanwhile wait for the next one.
void Register::buildOfdMessage()
{
    if (!m_ofdMessage.empty() || m_pending.empty())
        return;
    // A message as the fiscal storage hands it out: a 30-byte header (signature,
    // versions, storage number, body length at bytes 24 and 25, flags, check
    // value) and a body with one record per waiting document.
    Bytes body;
    // A record is 13 bytes, so two waiting documents make a body of 26 and bytes 24 and 25 hold 1A
    // 00.
    for (const PendingDocument& d : m_pending) {
        body.push_back(d.type);
        putLe(body, d.number, 4);
        putLe(body, d.fiscalSign, 4);
        putLe(body, static_cast<uint64_t>(d.time), 4);
    }
    Bytes m = {0x2A, 0x08, 0x41, 0x0A, 0x81, 0xA2, 0x01, 0x20};
    std::string fs = m_options.fsNumber;
    // Pads or cuts to 16 characters; after the 8 fixed bytes this keeps the length field at byte
    // 24.
    fs.resize(16, ' ');
    m.insert(m.end(), fs.begin(), fs.end());
    putLe(m, body.size(), 2);
    putLe(m, 0x0014, 2);
    // Covers the 28 header bytes before it, not the body, so it must be added after them and
    // before the body.
    putLe(m, crc16Ccitt(m.data(), m.size()), 2);
    m.insert(m.end(), body.begin(), body.end());
    m_ofdMessage = m;
    // m_pending can grow after this, so the count tells which documents at its front the message
    // covers.
    m_ofdMessageDocuments = m_pending.size();
}

std::vector<std::string> Register::stateLines() const
{
    std::vector<std::string> out;
    // Mode 8 also reads as "open", since a receipt exists inside a shift.
    const char* session = m_mode == 4 ? "closed" : m_mode == 3 ? "expired" : "open";
    out.push_back("mode=" + std::to_string(m_mode));
    out.push_back("submode=" + std::to_string(submode()));
    out.push_back("session=" + std::string(session));
    out.push_back("session_number=" + std::to_string(m_sessionNumber));
    out.push_back("receipts_in_session=" + std::to_string(m_receiptsInSession));
    out.push_back("fd_number=" + std::to_string(m_fdNumber));
    out.push_back("document_number=" + std::to_string(m_documentNumber));
    out.push_back("cash=" + std::to_string(m_cash));
    // m_receiptType has a meaning just while a receipt is open, so "none" stands in for it
    // otherwise.
    out.push_back(std::string("receipt=") + (receiptOpen() ? std::to_string(m_receiptType) : "none"));
    uint64_t total = 0;
    for (const Item& i : m_items)
        total += i.sum;
    out.push_back("items=" + std::to_string(m_items.size()));
    out.push_back("total=" + std::to_string(total));
    for (size_t n = 0; n < m_items.size(); ++n) {
        const Item& i = m_items[n];
        // The name comes last on the line: it may contain spaces, and a reader can take everything
        // after "name:".
        std::string line = "item" + std::to_string(n + 1) + "=op:" + std::to_string(i.operation)
            + " qty:" + std::to_string(i.quantity) + " price:" + std::to_string(i.price)
            + " sum:" + std::to_string(i.sum) + " tax:" + std::to_string(i.tax)
            + " taxbyte:" + std::to_string(i.taxByte) + " dept:" + std::to_string(i.department)
            + " paytype:" + std::to_string(i.paymentTypeSign) + " itemsign:" + std::to_string(i.paymentItemSign)
            + " tlvs:" + std::to_string(i.tlvs.size()) + " marks:" + std::to_string(i.marks.size()) + " name:" + i.name;
        out.push_back(line);
    }
    std::string tlvs;
    for (const Bytes& t : m_receiptTlvs)
        tlvs += (tlvs.empty() ? "" : ",") + toHex(t, false);
    out.push_back("receipt_tlvs=" + tlvs);
    out.push_back("pending_item_tlvs=" + std::to_string(m_pendingItemTlvs.size()));
    std::string sessionTlvs;
    for (const Bytes& t : m_sessionTlvs)
        sessionTlvs += (sessionTlvs.empty() ? "" : ",") + toHex(t, false);
    out.push_back("session_tlvs=" + sessionTlvs);
    out.push_back(std::string("opening_begun=") + (m_openingBegun ? "1" : "0"));
    out.push_back(std::string("closing_begun=") + (m_closingBegun ? "1" : "0"));
    out.push_back(std::string("paper=") + (m_paperOut ? "out" : "in"));
    out.push_back("last_error=" + std::to_string(m_lastError));
    out.push_back("ofd_pending=" + std::to_string(m_pending.size()));
    out.push_back("ofd_delivered=" + std::to_string(m_ofdDelivered));
    out.push_back(std::string("mark_pending=") + (m_checkPending ? TextCodec::cp1251ToUtf8(m_checkedCode) : ""));
    // One line per event under the same key, so a reader must accept repeated keys.
    for (const std::string& m : m_events)
        out.push_back("event=" + m);
    out.push_back("upload0=" + toHex(m_upload[0], false));
    out.push_back("upload1=" + toHex(m_upload[1], false));
    out.push_back(std::string("add_taxes=") + (m_addTaxes ? "1" : "0"));
    return out;
}

std::vector<std::string> Register::ofdLines() const
{
    std::vector<std::string> out;
    out.push_back("pending=" + std::to_string(m_pending.size()));
    out.push_back("message=" + toHex(m_ofdMessage, false));
    out.push_back("delivered=" + std::to_string(m_ofdDelivered));
    for (const Bytes& a : m_ofdAnswers)
        out.push_back("answer=" + toHex(a, false));
    return out;
}

// Changes state directly, without the checks a command goes through. A key with the wrong number
// of words matches no branch and ends as "unknown setting"; for that text to appear, error must be
// empty on entry.
bool Register::set(const std::vector<std::string>& w, std::string& error)
{
    // A missing word fails like a malformed one. After "cash abc" the remaining keys do not match
    // either, and the end of the method keeps this message.
    auto num = [&](size_t i, uint64_t& v) {
        if (i >= w.size() || !parseNumber(w[i], v)) {
            error = "expected a number";
            return false;
        }
        return true;
    };
    uint64_t a = 0, b = 0, c = 0;
    const std::string key = w.empty() ? "" : w[0];
    if (key == "session" && w.size() == 2) {
        if (w[1] == "open") {
            // The number advances when the shift was closed; reopening an expired one keeps it. No
            // fiscal document is made for the change.
            if (!shiftOpen())
                ++m_sessionNumber;
            // An open receipt survives "session open", while the other two states clear its items
            // because they leave mode 8.
            m_mode = receiptOpen() ? 8 : 2;
        } else if (w[1] == "expired") {
            if (!shiftOpen())
                ++m_sessionNumber;
            clearItems();
            m_mode = 3;
        } else if (w[1] == "closed") {
            clearItems();
            m_mode = 4;
        } else {
            error = "session open|closed|expired";
            return false;
        }
        return true;
    }
    if (key == "paper" && w.size() == 2 && (w[1] == "in" || w[1] == "out")) {
        if (w[1] == "out") {
            m_paperOut = true;
        } else if (m_paperOut) {
            // The wait for continue starts when a printing command was refused while the paper was
            // out. "paper in" with paper already present changes nothing, so a wait in progress is
            // kept.
            m_paperOut = false;
            m_awaitContinue = m_paperWasActive;
            m_paperWasActive = false;
        }
        return true;
    }
    if (key == "cash" && num(1, a)) {
        m_cash = a;
        return true;
    }
    if (key == "print-polls" && num(1, a)) {
        m_printPollsLeft = static_cast<int>(a);
        return true;
    }
    if (key == "warning-flags" && num(1, a)) {
        m_warningFlags = static_cast<uint8_t>(a);
        return true;
    }
    if (key == "clock-offset" && w.size() == 2) {
        // Parsed apart from num(), whose result is unsigned, because the offset may be negative.
        m_clockOffset = std::strtoll(w[1].c_str(), nullptr, 10);
        return true;
    }
    if (key == "add-taxes" && w.size() == 2) {
        m_addTaxes = w[1] == "on" || w[1] == "1";
        return true;
    }
    if (key == "ofd-pending" && num(1, a)) {
        // Adds to the queue rather than setting its length: with two waiting, "ofd-pending 3"
        // leaves five, and the document number rises by three.
        for (uint64_t i = 0; i < a; ++i)
            newFiscalDocument(21, i);
        return true;
    }
    if (key == "table" && w.size() >= 5 && num(1, a) && num(2, b) && num(3, c)) {
        // A value with spaces arrives as several words and is joined again with single spaces.
        std::string value = w[4];
        for (size_t i = 5; i < w.size(); ++i)
            value += " " + w[i];
        return m_tables.setFromText(static_cast<uint8_t>(a), static_cast<uint16_t>(b), static_cast<uint8_t>(c), value, error);
    }
    if (key == "mark-answer" && w.size() >= 7) {
        uint64_t v[6];
        for (int i = 0; i < 6; ++i)
            if (!num(static_cast<size_t>(i) + 1, v[i]))
                return false;
        // Filled in a local and stored last, so a bad word leaves the earlier answer in force.
        // Success replaces it whole: leaving out the hexadecimal word empties serverTlv.
        MarkCheckAnswer m;
        m.localResult = static_cast<uint8_t>(v[0]);
        m.localError = static_cast<uint8_t>(v[1]);
        m.markingType = static_cast<uint8_t>(v[2]);
        m.serverInfoCount = static_cast<uint8_t>(v[3]);
        m.serverError = static_cast<uint8_t>(v[4]);
        m.serverStatus = static_cast<uint8_t>(v[5]);
        if (w.size() > 7 && !fromHex(w[7], m.serverTlv)) {
            error = "bad hexadecimal";
            return false;
        }
        m_markAnswer = m;
        return true;
    }
    if (key == "assign-answer" && w.size() >= 3 && num(1, a) && num(2, b)) {
        AssignAnswer m;
        m.markingType = static_cast<uint16_t>(a);
        m.markingTypeEx = static_cast<uint8_t>(b);
        // Two numbers give the short answer; one word more requires all six. "assign-answer 5 0 1"
        // fails with "expected a number" because the fifth word is missing.
        if (w.size() > 3) {
            uint64_t v[6];
            for (int i = 0; i < 6; ++i)
                if (!num(static_cast<size_t>(i) + 3, v[i]))
                    return false;
            m.extended = true;
            m.check1 = static_cast<uint8_t>(v[0]);
            m.check2 = static_cast<uint8_t>(v[1]);
            m.check3 = static_cast<uint8_t>(v[2]);
            m.serverInfoCount = static_cast<uint8_t>(v[3]);
            m.serverError = static_cast<uint8_t>(v[4]);
            m.serverStatus = static_cast<uint8_t>(v[5]);
            if (w.size() > 9 && !fromHex(w[9], m.serverTlv)) {
                error = "bad hexadecimal";
                return false;
            }
        }
        m_assignAnswer = m;
        return true;
    }
    // Keeps a more precise message set by num() on the way here.
    if (error.empty())
        error = "unknown setting";
    return false;
}

} // namespace emu
