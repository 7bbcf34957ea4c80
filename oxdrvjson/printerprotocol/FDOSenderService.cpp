#include "printerprotocol/FDOSenderService.h"

#include "io/IoLayer.h"
#include "log/Log.h"
#include "printerprotocol/DeviceProperties.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "printerprotocol/Tables.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace oxdrv {

FDOSenderService::FDOSenderService(HaldenFiscalPrinter& context, FDOConfig config, std::int64_t periodSeconds)
    : context_(context), config_(std::move(config)), period_(std::chrono::seconds(periodSeconds)),
      logger_(oxtools::getLog(fmt::format("FDOSenderService_{}", static_cast<const void*>(this))))
{
    logger_->set_level(spdlog::level::debug);
}

FDOSenderService::~FDOSenderService()
{
    stop();
}

bool FDOSenderService::enable()
{
    std::unique_lock lock(mutex_);
    if (running_)
        return true;
    if (!config_.valid) {
        logger_->warn("invalid config, trying to get from device");
        try {
            config_ = deviceConfig();
        } catch (const std::exception& e) {
            logger_->error("unable to get OFD config: {}", e.what());
        } catch (...) {
            logger_->error("unable to get OFD config");
        }
    }
    // A thread that ended by itself (no EoD support) is joined before a new one starts.
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    wake_.notify_all();
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        // No thread to be had: the service is not running, and the next enable() tries again.
        running_ = false;
        throw;
    }
    return true;
}

void FDOSenderService::stop()
{
    std::unique_lock lock(mutex_);
    if (!running_) {
        lock.unlock();
        if (thread_.joinable())
            thread_.join();
        return;
    }
    running_ = false;
    wake_.notify_all();
    lock.unlock();
    if (thread_.joinable())
        thread_.join();
}

FDOConfig FDOSenderService::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void FDOSenderService::setConfig(const FDOConfig& config)
{
    std::lock_guard lock(mutex_);
    config_ = config;
}

std::int64_t FDOSenderService::period() const
{
    std::lock_guard lock(mutex_);
    return period_.count();
}

void FDOSenderService::setPeriod(std::chrono::milliseconds period)
{
    std::lock_guard lock(mutex_);
    period_ = period;
}

bool FDOSenderService::waitPeriod()
{
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + period_;
    wake_.wait_until(lock, deadline, [this] { return !running_; });
    return !running_;
}

FDOConfig FDOSenderService::deviceConfig()
{
    DeviceProperties& properties = context_.properties();
    const Tables& tables = context_.tables();
    const std::uint8_t table = properties.OfdTableNmb;
    FDOConfig config;
    std::uint64_t timeout = tables.getTableFieldValue<unsigned long long>(table, 1, 3, DeviceContext::ExecModeAdmin);
    if (properties.usesLongLinesOrKind1())
        timeout *= 1000;
    if (timeout == 0) {
        logger_->warn("OFD exchange timeout 0, set to {}ms", kDefaultExchangeTimeout);
        timeout = kDefaultExchangeTimeout;
    }
    logger_->info("OFD exchange timeout is {}ms", timeout);
    config.timeout = std::chrono::milliseconds(timeout);
    config.host = tables.getTableFieldValue<std::string>(table, 1, 1, DeviceContext::ExecModeAdmin);
    config.port = static_cast<std::uint16_t>(
        tables.getTableFieldValue<unsigned long long>(table, 1, 2, DeviceContext::ExecModeAdmin));
    config.valid = true;
    config.password = context_.adminPassword();
    return config;
}

void FDOSenderService::run()
{
    while (running_) {
        try {
            if (!(context_.properties().flags & DeviceProperties::kFlagEoD)) {
                logger_->error("EoD not supported by device");
                // Ended by itself: the service says it is not running, and the next
                // enable() joins this thread and starts another.
                std::lock_guard lock(mutex_);
                running_ = false;
                return;
            }
        } catch (const oxdrv::Exception& e) {
            logger_->error("Unable to check if EoD supported: {}", e.what());
            if (waitPeriod())
                continue;
        }
        FDOConfig config = this->config();
        if (!config.valid) {
            try {
                config = deviceConfig();
            } catch (const oxdrv::Exception& e) {
                logger_->error("{}", e.what());
                waitPeriod();
                continue;
            }
            setConfig(config);
        }
        logger_->info("OFD address: {}:{}", config.host, config.port);
        while (running_) {
            try {
                exchange();
            } catch (const std::exception& e) {
                logger_->error("unable to exchange: {}", e.what());
            } catch (...) {
                logger_->error("unable to exchange: unknown error");
            }
            if (waitPeriod()) {
                logger_->info("stopping");
                return;
            }
        }
    }
}

std::vector<std::uint8_t> FDOSenderService::readPendingData(std::uint32_t password)
{
    std::vector<std::uint8_t> data;
    NativeFiscalPrinter& printer = context_.executor();
    try {
        PasswordHolder holder(printer, password);
        context_.nativePrinter();
        const auto info = printer.executeCommand<GetFsBufferDataCommand>();
        if (info.resultCode != 0)
            throw BadCommandResultException(info.resultCode);
        if (info.dataSize == 0 || info.maxBlockSize == 0)
            return data;
        const std::size_t blocks = (info.dataSize + info.maxBlockSize - 1) / info.maxBlockSize;
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t offset = i * info.maxBlockSize;
            const std::size_t size = std::min<std::size_t>(info.dataSize - offset, info.maxBlockSize);
            context_.nativePrinter();
            const auto block = printer.executeCommand<GetFsBufferBlockCommand>(static_cast<std::uint16_t>(offset),
                                                                               static_cast<std::uint8_t>(size));
            if (block.resultCode != 0)
                throw BadCommandResultException(block.resultCode);
            data.insert(data.end(), block.data.begin(), block.data.end());
        }
    } catch (const oxdrv::Exception& e) {
        logger_->error("getData: {}", e.what());
        data.clear();
    }
    return data;
}

int FDOSenderService::exchange()
{
    const FDOConfig config = this->config();
    std::vector<std::uint8_t> answer(1024, 0);
    auto link = oxtools::IoLayer::createFromURI(
        fmt::format("tcp://{}:{}?timeout={}", config.host, config.port, config.timeout.count()));
    link->setTimeout(config.timeout);

    const std::vector<std::uint8_t> data = readPendingData(config.password);
    if (data.empty()) {
        logger_->debug("no data to send");
        return 0;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto spent = [&] { return std::chrono::steady_clock::now() - start > config.timeout; };
    if (!link->open()) {
        logger_->warn("connection to {}:{} failed", config.host, config.port);
        return -1;
    }
    logger_->debug("connection to {}:{} opened ", config.host, config.port);
    std::size_t written = 0;
    while (written < data.size() && !spent()) {
        if (!link->open())
            break;
        const long long w = link->write(reinterpret_cast<const char*>(data.data()) + written, data.size() - written);
        if (w < 0)
            break;
        written += static_cast<std::size_t>(w);
    }
    if (written < data.size()) {
        logger_->warn("send to OFD failed");
        return -1;
    }

    std::size_t received = 0;
    std::size_t expected = 0;
    bool headerKnown = false;
    while (link->opened() && (!headerKnown || received < expected) && !spent()) {
        if (received >= answer.size())
            break; // more than the header declared
        const long long r = link->read(reinterpret_cast<char*>(answer.data()) + received, answer.size() - received);
        if (r > 0)
            received += static_cast<std::size_t>(r);
        if (!headerKnown && received >= kHeaderSize) {
            expected = static_cast<std::size_t>(answer[24] | (answer[25] << 8)) + kHeaderSize;
            headerKnown = true;
            answer.resize(std::max(expected, received), 0);
        }
    }
    if (!headerKnown || received != expected) {
        if (headerKnown && received < expected)
            logger_->warn("FDO sent less data, then declared in header {} < {}", received, expected);
        logger_->debug("exchange failed");
        return -1;
    }
    answer.resize(expected);
    // The register takes the answer with a 16-bit size and 16-bit block offsets: a longer one
    // would reach it cut. Refused before any of it is written; the documents stay waiting.
    if (answer.size() > kMaxAnswer) {
        logger_->warn("OFD answer of {} bytes is longer than the register takes ({})", answer.size(), kMaxAnswer);
        logger_->debug("exchange failed");
        return -1;
    }

    NativeFiscalPrinter& printer = context_.executor();
    try {
        PasswordHolder holder(printer, config.password);
        context_.nativePrinter();
        const auto start = printer.executeCommand<StartWriteFsDataCommand>(static_cast<std::uint16_t>(answer.size()));
        if (start.resultCode != 0)
            throw BadCommandResultException(start.resultCode);
        if (start.maxBlockSize == 0)
            throw Exception(errc::OutOfRange, "max block size can't be 0");
        const std::size_t blocks = (answer.size() + start.maxBlockSize - 1) / start.maxBlockSize;
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t offset = i * start.maxBlockSize;
            const std::size_t size = std::min<std::size_t>(answer.size() - offset, start.maxBlockSize);
            context_.nativePrinter();
            const auto written = printer.executeCommand<WriteFsDataCommand>(
                static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(size),
                std::vector<std::uint8_t>(answer.begin() + static_cast<std::ptrdiff_t>(offset),
                                          answer.begin() + static_cast<std::ptrdiff_t>(offset + size)));
            if (written.resultCode != 0)
                throw BadCommandResultException(written.resultCode);
        }
    } catch (const oxdrv::Exception& e) {
        logger_->error("putData:{}", e.what());
        logger_->debug("exchange failed");
        return -1;
    }
    logger_->debug("exchange successful");
    return 0;
}

} // namespace oxdrv
