#include "printerprotocol/PrinterProtocol.h"

#include "log/Log.h"
#include "messages/Localizer.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace oxdrv {
namespace {

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

} // namespace

std::unordered_map<std::uint16_t, std::int64_t> PrinterProtocol::commandTimeoutsFromText(const char* value)
{
    std::unordered_map<std::uint16_t, std::int64_t> table;
    if (!value)
        return table;
    const std::string text = trim(value);
    if (text.empty())
        return table;
    try {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t comma = text.find(',', start);
            const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const std::size_t colon = item.find(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("no colon");
            const unsigned long code = std::stoul(item.substr(0, colon), nullptr, 16);
            const long long ms = std::stoll(item.substr(colon + 1), nullptr, 10);
            table[static_cast<std::uint16_t>(code)] = ms;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } catch (const std::exception&) {
        oxtools::getLog("getCommandsTimeoutsFromENV")
            ->error("invalid OXDRV_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol timeout for all commands");
        table.clear();
    }
    return table;
}

PrinterProtocol::PrinterProtocol(std::unique_ptr<oxtools::IoLayer> link, std::shared_ptr<spdlog::logger> logger,
                                 std::size_t answerCapacity, ExecutionContext::FramingVersion framing)
    : link_(std::move(link)), logger_(std::move(logger)), answerCapacity_(answerCapacity),
      commandTimeouts_(commandTimeoutsFromText(std::getenv("OXDRV_CMD_TIMEOUTS")))
{
    context_.framingVersion = framing;
    logger_->set_level((oxtools::LOG_FLAGS() & oxtools::LogProtocolDebug) ? spdlog::level::debug : spdlog::level::info);
}

PrinterProtocol::~PrinterProtocol()
{
    for (auto& buffer : spareBuffers_)
        giveSpareBuffer(std::move(buffer));
}

namespace {

// Spare answer buffers of the thread, at most a few of each size.
std::vector<std::vector<std::uint8_t>>& threadSpares()
{
    thread_local std::vector<std::vector<std::uint8_t>> spares;
    return spares;
}

constexpr std::size_t kMaxThreadSpares = 4;

} // namespace

std::vector<std::uint8_t> PrinterProtocol::takeSpareBuffer(std::size_t size)
{
    auto& spares = threadSpares();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->size() == size) {
            std::vector<std::uint8_t> buffer = std::move(*it);
            spares.erase(it);
            return buffer;
        }
    }
    return std::vector<std::uint8_t>(size, 0);
}

void PrinterProtocol::giveSpareBuffer(std::vector<std::uint8_t>&& buffer)
{
    auto& spares = threadSpares();
    const auto same = std::count_if(spares.begin(), spares.end(),
                                    [&buffer](const auto& spare) { return spare.size() == buffer.size(); });
    if (!buffer.empty() && static_cast<std::size_t>(same) < kMaxThreadSpares)
        spares.push_back(std::move(buffer));
}

void PrinterProtocol::doAfterConnectRoutine() {}

void PrinterProtocol::doDisconnect()
{
    if (link_)
        link_->close();
}

void PrinterProtocol::checkIoConnected()
{
    std::lock_guard lock(mutex);
    connected_ = link_ && link_->opened();
}

bool PrinterProtocol::connect()
{
    std::lock_guard lock(mutex);
    checkIoConnected();
    if (connected_)
        return true;
    logger_->info("timeout: {}", timeout_);
    for (const auto& [code, ms] : commandTimeouts_)
        logger_->info("command {:02X} specific timeout: {}ms", code, ms);
    const bool result = doConnect();
    connected_ = result;
    if (result) {
        logger_->info("connect() {}", result);
        doAfterConnectRoutine();
    } else {
        logger_->warn("connect() {}", result);
    }
    return result;
}

void PrinterProtocol::disconnect()
{
    std::lock_guard lock(mutex);
    checkIoConnected();
    if (!connected_)
        return;
    logger_->info("disconnect()");
    doDisconnect();
    connected_ = false;
}

void PrinterProtocol::setTimeout(std::int64_t ms)
{
    std::lock_guard lock(mutex);
    if (ms == timeout_)
        return;
    logger_->info("setTimeout({}ms)", ms);
    timeout_ = ms;
}

std::int64_t PrinterProtocol::commandBudget(std::uint16_t code) const
{
    const auto found = commandTimeouts_.find(code);
    return found == commandTimeouts_.end() ? timeout_ : found->second;
}

void PrinterProtocol::takeLinkLogs()
{
    lastWritten_ = std::move(link_->writeLog);
    lastRead_ = std::move(link_->readLog);
    link_->writeLog.clear();
    link_->readLog.clear();
}

bool PrinterProtocol::runExchange(const BaseCommand& command, ExecuteUtil& util)
{
    setTimeout(util.timeout.remaining());
    if (!connected_)
        return false;
    link_->writeLog.clear();
    link_->readLog.clear();
    link_->maskReads(command.answerIsSecret());
    struct Unmask {
        oxtools::IoLayer& link;
        ~Unmask() { link.maskReads(false); }
    } unmask{*link_};
    int result;
    try {
        result = exchange(command, util);
    } catch (const BadCommandResultException& e) {
        link_->clearWriteMask();
        util.answer.resultCode = e.code();
        takeLinkLogs();
        checkIoConnected();
        return false;
    } catch (...) {
        link_->clearWriteMask();
        takeLinkLogs();
        throw;
    }
    util.answer.resultCode = result;
    takeLinkLogs();
    if (result == -1) {
        checkIoConnected();
        return false;
    }
    // A refused argument check sent nothing: there is no answer to read.
    return result == 0;
}

std::vector<std::uint8_t> PrinterProtocol::takeBuffer()
{
    if (spareBuffers_.empty())
        return takeSpareBuffer(answerCapacity_);
    std::vector<std::uint8_t> buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    buffer.resize(answerCapacity_);
    return buffer;
}

void PrinterProtocol::giveBack(std::vector<std::uint8_t>&& buffer)
{
    // Called from ExecuteUtil's destructor: a spare list that cannot grow lets the buffer go.
    if (spareBuffers_.size() < 4) {
        try {
            spareBuffers_.push_back(std::move(buffer));
        } catch (const std::bad_alloc&) {
        }
    }
}

PrinterProtocol::ExecuteUtil::ExecuteUtil(const BaseCommand& command, PrinterProtocol& protocol, BaseResponse& answer,
                                          std::int64_t budgetMs)
    : command(command), protocol(protocol), answer(answer), timeout(budgetMs), storage_(protocol.takeBuffer())
{
    stream.target = &storage_;
}

PrinterProtocol::ExecuteUtil::~ExecuteUtil()
{
    try {
        protocol.logCommand(*this);
    } catch (...) {
        // Logging must never turn a finished command into a failure.
    }
    protocol.giveBack(std::move(storage_));
}

void PrinterProtocol::logCommand(const ExecuteUtil& util)
{
    const std::uint64_t flags = oxtools::LOG_FLAGS();
    if (!(flags & oxtools::LogProtocolDebug))
        return;
    const std::int64_t elapsed = util.timeout.elapsed();
    const int code = util.answer.resultCode;
    const MessagesLanguage lang = Localizer::currentLang();
    logger_->debug("command {:X} ({}) return code: {} execution took {}ms", util.command.code,
                   Localizer::commandName(util.command.code, lang), code, elapsed);
    if (code != 0)
        logger_->error("{}", Localizer::getErrorMessage(code, lang));
    if (!(flags & oxtools::LogCommandStats))
        return;
    stats_.lastExecutionTime = elapsed;
    stats_.total += 1;
    if (code >= 0) {
        stats_.averageExecutionTime += (static_cast<double>(elapsed) - stats_.averageExecutionTime) / static_cast<double>(stats_.total);
        stats_.averageRounded = static_cast<std::uint64_t>(std::llround(stats_.averageExecutionTime));
        if (code == 0)
            stats_.succeeded += 1;
        else
            stats_.failed += 1;
    } else {
        stats_.failed += 1;
    }
    logger_->debug("commands total: {}, succeed: {}, failed: {}, avg. exec time: {}ms", stats_.total, stats_.succeeded,
                   stats_.failed, stats_.averageRounded);
}

} // namespace oxdrv
