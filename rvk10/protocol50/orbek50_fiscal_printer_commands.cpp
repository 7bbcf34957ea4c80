// The command layer of the protocol 5.0 device: channels by identifier, the command and answer
// form, the single query point with its error handling, the command log, raw commands and the
// status record.
#include "protocol50/orbek50_fiscal_printer.h"

#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "services/orbek50_nonfiscal_emulator.h"
#include "transports/orbek50_boot_transport.h"
#include "transports/orbek50_command_transport.h"
#include "transports/orbek50_fiscal_transport.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_minipos_transport.h"
#include "transports/orbek50_simple_transport.h"
#include "transports/orbek50_system_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/transport_exception.h"
#include "utils/array_property.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/no_required_param_exception.h"
#include "utils/os_utils.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

// A receipt counts as open when the document code lies in 1 to 4 or in 12 to 15, both ends
// included; 0, 5 to 11 and everything above 15 count as no open receipt. doGetStatusBytes hands
// this result on to the assistant cache.
bool Orbek50FiscalPrinter::Status::receiptOpened() const
{
    const unsigned code = documentCode();
    return (code >= 1 && code <= 4) || (code >= 12 && code <= 15);
}

// No identifier is refused here: one without its own case becomes a simple channel opened for that
// number. doRunCommand is stricter and takes only three of these channels.
Orbek50AppTransport *Orbek50FiscalPrinter::channelById(int channel)
{
    switch (channel) {
    case CHANNEL_TR_APP:
        return trApp();
    case CHANNEL_FISCAL:
        return fiscal();
    case CHANNEL_SYSTEM:
        return system();
    case CHANNEL_MINIPOS:
        return miniPos();
    case CHANNEL_BOOT:
        return boot();
    default:
        return simple(channel);
    }
}

// Fields are turned into strings first because Orbek50Fields::command builds the whole command
// from text. The code is passed as exactly two bytes with no terminating zero.
Utils::CmdBuf Orbek50FiscalPrinter::commandBuffer(char group, char command, const Fields &fields)
{
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const Utils::CmdBuf &field : fields)
        texts.push_back(Orbek50Fields::string(field));
    const char code[2] = {group, command};
    return Utils::CmdBuf(Orbek50Fields::command(code, texts));
}

// Expects the answer without its two leading bytes, which doQueryCommon cuts off beforehand. Each
// piece is copied by pointer and length, so a zero byte inside a field does not shorten it.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::parseBuff(const Utils::CmdBuf &answer)
{
    Fields fields;
    for (const std::string &field : Orbek50Fields::split(answer.constData(), answer.size()))
        fields.emplace_back(field.data(), field.size());
    return fields;
}

void Orbek50FiscalPrinter::printCommand(bool isAnswer, char group, char command, const Fields &fields,
                                        bool showFields)
{
    // The line is built only when it is written.
    Logger::instance()->write(Logger::Info, FiscalPrinter::TAG, [&](std::string &line) {
        line += isAnswer ? "input  < " : "output > ";
        if (!isAnswer) {
            // Only an outgoing line names the command, so an answer in the log is matched to its
            // command by the output line before it.
            const unsigned char code[2] = {static_cast<unsigned char>(group), static_cast<unsigned char>(command)};
            Utils::StringUtils::appendPrintable(line, code, 2, Utils::Encodings::CP866);
        }
        // A hidden field still leaves a mark, so the log shows how many fields there were: two
        // hidden ones are written as "...;...;".
        for (const Utils::CmdBuf &field : fields) {
            if (showFields)
                Utils::StringUtils::appendPrintable(line, field.constData(), static_cast<int>(field.size()),
                                                    Utils::Encodings::CP866);
            else
                line += "...";
            line += ';';
        }
    });
}

// The common path of the field-based commands: build the buffer, log it, exchange through query,
// cut off the head of the answer, split the rest and log it. The unnamed unsigned parameter is
// accepted but has no effect on the exchange.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::doQueryCommon(Orbek50AppTransport *channel, char group,
                                                                 char command, const Fields &fields, unsigned,
                                                                 int timeout, int flags, bool hideFields)
{
    const Utils::CmdBuf buffer = commandBuffer(group, command, fields);
    printCommand(false, group, command, fields, !hideFields);
    // Hidden fields stay out of the frame dump of the channel as well.
    const Utils::CmdBuf answer =
        query(channel, buffer, timeout, hideFields ? flags | Orbek50AppTransport::QUERY_SECRET : flags);
    // With no answer expected there is nothing to parse, so the caller gets an empty list and no
    // input line is logged.
    if (flags & QUERY_NO_ANSWER)
        return {};
    Utils::CmdBuf data;
    // The first two bytes of an answer are not part of its fields. An answer of 10 bytes leaves 8
    // to split, while one of 2 bytes or fewer leaves the data empty.
    if (answer.size() > 2)
        data.assign(answer.constData() + 2, answer.size() - 2);
    const Fields result = parseBuff(data);
    printCommand(true, group, command, result, !hideFields);
    return result;
}

// The fiscal commands whose fields carry a whole document as the register made or printed it
// (a fiscal document's attributes read from the storage, the journal's image of the last
// document, a journal document sent to be printed again): a buyer's e-mail, phone, name or tax
// number may stand anywhere in them, so they stay out of the logs as secrets do.
static bool carriesDocument(char group, char command)
{
    return (group == '4' && static_cast<unsigned char>(command) == 0x46) || (group == 'R' && command == '2') ||
           (group == 'R' && command == 'B');
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::queryFiscal(char group, char command, const Fields &fields,
                                                               unsigned spare, int timeout, int flags, bool hide)
{
    // The two conditions are joined by "or", so a caller can hide more than carriesDocument asks
    // for but cannot uncover a command that it names.
    return doQueryCommon(fiscal(), group, command, fields, spare, timeout, flags, hide || carriesDocument(group, command));
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::querySystem(char group, char command, const Fields &fields,
                                                               unsigned spare, int timeout, int flags, bool hide)
{
    return doQueryCommon(system(), group, command, fields, spare, timeout, flags, hide);
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::queryMiniPos(char group, char command, const Fields &fields,
                                                                unsigned spare, int timeout, int flags, bool hide)
{
    return doQueryCommon(miniPos(), group, command, fields, spare, timeout, flags, hide);
}

Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::queryTrApp(char group, char command, const Fields &fields,
                                                              unsigned spare, int timeout, int flags, bool hide)
{
    return doQueryCommon(trApp(), group, command, fields, spare, timeout, flags, hide);
}

// The data follows the two code bytes as it is, without being split into or joined from fields.
// The call goes straight to query, so printCommand writes no line for it and the caller receives
// the answer with its leading bytes still in place.
Utils::CmdBuf Orbek50FiscalPrinter::queryBoot(char group, char command, const Utils::CmdBuf &data, int timeout,
                                              int flags)
{
    Utils::CmdBuf buffer;
    buffer.push_back(static_cast<unsigned char>(group));
    buffer.push_back(static_cast<unsigned char>(command));
    buffer.append(data);
    return query(boot(), buffer, timeout, flags);
}

// Kept answers belong to a method call on one thread, so the matching methodCallEnds has to run on
// the same thread: both take the thread identifier at the moment they are called.
void Orbek50FiscalPrinter::methodCallBegins()
{
    m_queryMemo.callBegins(static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID()));
}

void Orbek50FiscalPrinter::methodCallEnds()
{
    m_queryMemo.callEnds(static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID()));
}

// Two equal epochs mean that neither the link event count nor the count of pauses has moved
// between them. query relies on this both when it looks up a kept answer and when it decides
// whether to keep a new one.
Orbek50QueryMemo::Epoch Orbek50FiscalPrinter::queryMemoEpoch() const
{
    return {m_low->linkEvents(), Utils::TimeUtils::pausesTaken()};
}

// Commands of all channels pass through here one at a time. The order is: refuse foreign threads
// during an update, settle what happens to the kept answers, try to answer from them, run the
// exchange, and finally give a refusal to processError.
Utils::CmdBuf Orbek50FiscalPrinter::query(Orbek50AppTransport *channel, const Utils::CmdBuf &command, int timeout,
                                          int flags)
{
    // The lock is held until return, processError included, so no other thread can put a command
    // between a refusal and its handling. Being recursive, it lets the holding thread enter query
    // again without blocking itself.
    std::lock_guard<std::recursive_mutex> guard(queryMutex);
    // Read once into a local so that both comparisons below see the same value. Zero means that no
    // update is running; otherwise only the thread with this identifier may send commands.
    const std::uint64_t updater = updateThreadId;
    const std::uint64_t thread = static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID());
    if (updater != 0 && updater != thread)
        throw Utils::Exception(LIBRVK_ERROR_DENIED_DURING_UPDATE, std::wstring());
    // A pure query of the fiscal channel, asked again within the same method call with nothing
    // between that could change its answer, is answered as the register answered it before.
    // Any other command forgets the kept answers before it goes out.
    Orbek50QueryMemo::Kind kind =
        channel == m_fiscal.get() ? Orbek50QueryMemo::kindOf(command) : Orbek50QueryMemo::Kind::Other;
    // A repeatable query with any flag set becomes Neutral: it neither uses nor adds a kept
    // answer, yet on success it leaves the existing ones alone. From here on, Kept therefore
    // implies that flags is zero.
    if (kind == Orbek50QueryMemo::Kind::Other)
        m_queryMemo.forget();
    else if (flags != 0)
        kind = Orbek50QueryMemo::Kind::Neutral;
    // The epoch and the frame count must be taken before the exchange, because the decision to
    // keep the answer compares them with the values after it.
    const Orbek50QueryMemo::Epoch before = queryMemoEpoch();
    const std::uint64_t framesBefore = m_low->framesSent();
    // A kept answer stands for a successful exchange, so it is given only while the channel's
    // last result is success: a caller that reads the result code after the query (a command
    // run on its own, the key exchange) then reads what a real exchange would have left.
    if (kind == Orbek50QueryMemo::Kind::Kept && channel->lastError() == 0x3030) {
        // The lookup needs the same thread, the same command bytes and the same epoch, so a link
        // event or a pause since the answer was kept leads to a real exchange.
        if (std::optional<Utils::CmdBuf> kept = m_queryMemo.find(thread, command, before)) {
            if (Logger::instance()->isEnabled(Logger::Info, FiscalPrinter::TAG))
                Logger::instance()->info(FiscalPrinter::TAG, L"%ls",
                                         L"(ответ ККТ на тот же запрос в этом вызове, запрос не отправлен)");
            return *kept;
        }
    }
    // The fiscal channel hands a refusal back in its answer's result code instead of raising
    // it, unless the caller asked for any result itself, for no answer, or for a restart of the
    // numbering (which follows only a successful exchange).
    const bool refusalInResult =
        channel == m_fiscal.get() &&
        !(flags & (Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT | Orbek50AppTransport::QUERY_NO_ANSWER |
                   Orbek50AppTransport::QUERY_RESET_IDS));
    // Collects the refusal code from either route, a result code left in the channel or a
    // ProtocolException, so that one call at the end handles both.
    int refusal = 0;
    try {
        // Two levels are needed because an exception thrown inside a handler is not caught by the
        // handlers beside it. The outer one sees what the inner handlers throw and clears the kept
        // answers in those cases too.
        try {
            // The extra flag goes to the transport alone; processError below still receives the
            // flags the caller gave.
            Utils::CmdBuf answer(channel->query(
                command.buffer(), timeout, refusalInResult ? flags | Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT : flags));
            // When refusals are not expected in the result, whatever the transport returned is the
            // answer. Otherwise only the success code 0x3030, the characters "00" in ASCII, lets
            // it through.
            if (!refusalInResult || channel->lastError() == 0x3030) {
                // One exchange without trouble sends exactly one frame. If the counter went from
                // 40 to 42, something was sent again, and the answer is returned but not kept.
                if (kind == Orbek50QueryMemo::Kind::Kept) {
                    // Only an exchange the link did not have to mend.
                    if (m_low->framesSent() == framesBefore + 1 && queryMemoEpoch() == before)
                        m_queryMemo.keep(thread, command, answer, before);
                    else
                        m_queryMemo.forget();
                }
                return answer;
            }
            refusal = channel->lastError();
        } catch (const ProtocolException &e) {
            refusal = e.errorCode();
        } catch (const PacketOverflowException &e) {
            Logger::instance()->error(FiscalPrinter::TAG, L"%ls",
                                      Utils::Encodings::to_wchar(e.what(), Utils::Encodings::UTF8).c_str());
            throw Utils::Exception(LIBRVK_ERROR_INVALID_COMMAND_LENGTH, std::wstring());
        } catch (...) {
            rethrowLinkFailure(true);
        }
    } catch (...) {
        // A failed exchange, whatever it did, leaves nothing kept.
        m_queryMemo.forget();
        // Rethrows the current exception with its own type, so the caller can still tell one
        // failure from another.
        throw;
    }
    // A refused command changed nothing, but nothing kept before it counts any more: what
    // explains the refusal is read afresh.
    m_queryMemo.forget();
    // Called outside the try blocks, so an exception it raises goes directly to the caller; if it
    // returns, its buffer serves as the answer to the original command.
    return processError(refusal, channel, command, timeout, flags);
}

// Goes further than forgetRegistrationData: paper information and the default font are dropped at
// once instead of being marked stale, and the extended document read state becomes unknown again.
void Orbek50FiscalPrinter::resetCachedAttrubutes()
{
    forgetRegistrationData();
    paperInfo.clear();
    defaultFontCache = -1;
    extendedDocumentReadState = -1;
}

// Must run whenever the registration may have changed; runCommand calls it before a raw command,
// whose effect it cannot know. A fresh RegistrationData drops the format versions, the highest
// format and all answers stored by keptAnswer in one step.
void Orbek50FiscalPrinter::forgetRegistrationData()
{
    m_queryMemo.forget();
    std::lock_guard<std::mutex> guard(m_registrationDataMutex);
    registrationParams.clear();
    ffdVersionCache = 0;
    m_registrationData = RegistrationData();
    // -1 stands for not known, and the next doGetStatusBytes sets it to 0 or 1.
    m_nonFiscalMode = -1;
    // Only a mark is left here; the paper information and font are cleared later by
    // dropStalePrintGeometry.
    m_printGeometryStale = true;
}

void Orbek50FiscalPrinter::dropStalePrintGeometry()
{
    // The flag is read and reset in one step, so when two threads arrive together only one of them
    // clears the caches.
    if (m_printGeometryStale.exchange(false)) {
        paperInfo.clear();
        defaultFontCache = -1;
    }
}

// The lock is released while the register is asked, so other users of the registration data do not
// wait for the exchange. Two threads may then both ask, and the later answer is stored. If the
// query throws, nothing is stored and the next call asks again.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::storageFormatVersions()
{
    {
        std::lock_guard<std::mutex> guard(m_registrationDataMutex);
        if (m_registrationData.formatVersions)
            return *m_registrationData.formatVersions;
    }
    Fields answer = queryFiscal('3', '4');
    std::lock_guard<std::mutex> guard(m_registrationDataMutex);
    m_registrationData.formatVersions = std::make_unique<Fields>(answer);
    return answer;
}

// Once a value is stored it is returned whatever storageFormat says, until forgetRegistrationData
// clears it. A negative stored value means not yet known.
std::uint32_t Orbek50FiscalPrinter::storageHighestFormat(std::uint32_t storageFormat)
{
    {
        std::lock_guard<std::mutex> guard(m_registrationDataMutex);
        if (m_registrationData.highestFormat >= 0)
            return static_cast<std::uint32_t>(m_registrationData.highestFormat);
    }
    // A storage format below 1.1 keeps this value without any command being sent, and it is stored
    // like an answer from the storage.
    std::uint32_t highest = LIBRVK_FFD_1_0_5;
    if (storageFormat >= LIBRVK_FFD_1_1) {
        try {
            // Byte 1 of the answer picks the format: 1 gives 1.0, 2 gives 1.0.5, 4 gives 1.2, and
            // 3 or anything else gives 1.1.
            switch (Orbek50FnAnswer(runFNCommand(0x3A, Utils::CmdBuf(), -1)).byte(1)) {
            case 1:
                highest = LIBRVK_FFD_1_0;
                break;
            case 2:
                highest = LIBRVK_FFD_1_0_5;
                break;
            case 4:
                highest = LIBRVK_FFD_1_2;
                break;
            default:
                highest = LIBRVK_FFD_1_1;
                break;
            }
        } catch (const Utils::Exception &) {
            // A storage that cannot tell is asked again next time.
            return storageFormat;
        }
    }
    std::lock_guard<std::mutex> guard(m_registrationDataMutex);
    m_registrationData.highestFormat = highest;
    return highest;
}

// Returns the answer stored under the key, or calls read and stores what it gives, an empty list
// included. The key has to identify the query fully, since nothing else is compared. If read
// throws, nothing is stored.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::keptAnswer(const std::string &key,
                                                               const std::function<Fields()> &read)
{
    {
        std::lock_guard<std::mutex> guard(m_registrationDataMutex);
        const auto found = m_registrationData.keptAnswers.find(key);
        if (found != m_registrationData.keptAnswers.end())
            return found->second;
    }
    // read runs without the lock because the mutex is not recursive: a reader that itself needs
    // registration data, through storageFormatVersions for example, would otherwise block itself.
    Fields answer = read();
    std::lock_guard<std::mutex> guard(m_registrationDataMutex);
    m_registrationData.keptAnswers[key] = answer;
    return answer;
}

// Only the three channels named below are accepted, and another identifier throws before anything
// is sent. errorCode is written only when the exchange returns, so after an exception it still
// holds what the caller put there.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::doRunCommand(int channelId, char group, char command,
                                                                const Fields &fields, int &errorCode, int timeout,
                                                                bool noAnswer, bool noThrow)
{
    Orbek50CommandTransport *channel = nullptr;
    if (channelId == CHANNEL_MINIPOS)
        channel = miniPos();
    else if (channelId == CHANNEL_SYSTEM)
        channel = system();
    else if (channelId == CHANNEL_FISCAL)
        channel = fiscal();
    else
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    const int flags = (noAnswer ? QUERY_NO_ANSWER : 0) | (noThrow ? QUERY_NO_THROW : 0);
    Fields answer = doQueryCommon(channel, group, command, fields, 0, timeout, flags, false);
    errorCode = channel->lastError();
    return answer;
}

// Sends the caller's bytes as they are through query, without commandBuffer or field parsing, and
// returns the whole answer with its leading bytes.
void Orbek50FiscalPrinter::runCommand(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &)
{
    forgetRegistrationData();
    const Utils::Property &commandParameter = requiredInput(input, LIBRVK_PARAM_COMMAND_BUFFER);
    const Utils::Property *timeoutParameter = optionalInput(input, LIBRVK_PARAM_TIMEOUT_ENQ);
    const Utils::Property *noAnswerParameter = optionalInput(input, LIBRVK_PARAM_NO_NEED_ANSWER);
    const Utils::Property *channelParameter = optionalInput(input, LIBRVK_PARAM_COMMAND_SUBSYSTEM);
    // QUERY_NO_THROW is set in both cases; the result code is dealt with at the end, once the
    // answer is already in the output.
    const int flags = noAnswerParameter && noAnswerParameter->asBool() ? QUERY_NO_THROW | QUERY_NO_ANSWER
                                                                       : QUERY_NO_THROW;
    const int timeout = timeoutParameter ? static_cast<int>(timeoutParameter->asInteger()) : -1;
    const int channelId = channelParameter ? static_cast<int>(channelParameter->asInteger()) : CHANNEL_FISCAL;
    Orbek50AppTransport *channel = channelById(channelId);

    Utils::CmdBuf command;
    bool asText = false;
    if (commandParameter.type() == Utils::Property::String) {
        const std::wstring text = commandParameter.asString();
        // A leading '#' selects text mode: "#01" sends the two bytes 0x30 0x31, and the answer
        // comes back as a string in the same encoding. A string without it is taken through
        // asArray, and its answer is returned as an array.
        if (!text.empty() && text[0] == L'#') {
            asText = true;
            const std::string bytes = Utils::Encodings::to_char(text.substr(1), Utils::Encodings::CP866);
            command.assign(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        }
    }
    if (!asText)
        command = commandParameter.asArray();
    // Covers both an empty array and a text consisting of '#' alone.
    if (command.empty())
        throw Utils::Exception(LIBRVK_ERROR_INVALID_COMMAND_FORMAT, std::wstring());

    const Utils::CmdBuf answer = query(channel, command, timeout, flags);
    if (asText) {
        const std::string bytes(reinterpret_cast<const char *>(answer.constData()), answer.size());
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_ANSWER_BUFFER,
                                                   Utils::Encodings::to_wchar(bytes, Utils::Encodings::CP866)));
    } else {
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_ANSWER_BUFFER, answer));
    }
    // Comes last on purpose: if it throws, the answer buffer has already been placed in the
    // output.
    processError(channel->lastError(), channel, command, timeout, flags);
}

// Besides returning the record, each read refreshes the non-fiscal mode and the assistant cache,
// so calling it has effects beyond its result.
Orbek50FiscalPrinter::Status Orbek50FiscalPrinter::doGetStatusBytes()
{
    const Fields answer = queryFiscal('0', '1');
    Status status;
    status.fatalFlags = Orbek50Fields::unsignedAt(answer, 0);
    status.stateFlags = Orbek50Fields::unsignedAt(answer, 1);
    status.documentType = Orbek50Fields::unsignedAt(answer, 2);
    status.documentFlags = Orbek50Fields::unsignedAt(answer, 3);
    // Records whether the answer had a fifth field at all, which the value of documentOptions
    // alone does not tell.
    status.hasDocumentOptions = answer.size() >= 5;
    status.documentOptions = Orbek50Fields::unsignedAt(answer, 4);
    // Every status read tells anew whether the storage's queries are emulated.
    m_nonFiscalMode = Orbek50NonFiscalEmulator::emulates(status.stateFlags) ? 1 : 0;

    assistantCache()->setReceiptOpened(status.receiptOpened());
    assistantCache()->setSessionOpened(status.shiftOpened());
    assistantCache()->setFatalFlags(status.fatalFlags);
    assistantCache()->setFiscal(status.fiscal());
    assistantCache()->setFnFiscal(status.fnFiscal());
    return status;
}

}
