#include "io/IoLayer.h"

#include "log/Log.h"

#include <spdlog/logger.h>

#include <algorithm>

namespace oxtools {
namespace {

void rtrim(std::string& text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
}

} // namespace

IoLayer::LogUtil::LogUtil(IoLayer* owner, bool merge, bool dump) : owner_(owner), merge_(merge), dump_(dump) {}

bool IoLayer::LogUtil::enabled() const
{
    return dump_ && owner_->logger_ && owner_->logger_->level() <= spdlog::level::debug;
}

void IoLayer::LogUtil::logOp(bool write, long long result, std::size_t requested, const std::function<std::string()>& text)
{
    const int thisOp = write ? 1 : 0;
    if (enabled()) {
        const char* prefix = write ? "-> " : "<- ";
        const char* otherPrefix = write ? "<- " : "-> ";
        std::string& pendingMine = write ? pendingWrite_ : pendingRead_;
        std::string& pendingOther = write ? pendingRead_ : pendingWrite_;
        std::string piece = result > 0 ? text() : (result < 0 ? std::string("FAIL ") : std::string());
        if (!merge_) {
            std::string line = prefix + piece;
            rtrim(line);
            owner_->logger_->debug("{}", line);
        } else {
            if (lastOperation_ != thisOp && !pendingOther.empty()) {
                std::string line = otherPrefix + pendingOther;
                rtrim(line);
                owner_->logger_->debug("{}", line);
                pendingOther.clear();
            }
            if (result > 0 && static_cast<std::size_t>(result) == requested) {
                std::string line = prefix + piece;
                rtrim(line);
                owner_->logger_->debug("{}", line);
            } else {
                pendingMine += piece;
            }
        }
    }
    lastOperation_ = thisOp;
}

void IoLayer::LogUtil::logWriteOp(long long result, std::size_t requested, const std::function<std::string()>& text)
{
    logOp(true, result, requested, text);
}

void IoLayer::LogUtil::logReadOp(long long result, std::size_t requested, const std::function<std::string()>& text)
{
    logOp(false, result, requested, text);
}

IoLayer::IoLayer(std::shared_ptr<spdlog::logger> logger, bool merge, bool dump)
    : logger_(std::move(logger)), dump_(this, merge, dump)
{
    if (logger_)
        logger_->set_level(spdlog::level::debug);
}

IoLayer::~IoLayer() = default;

std::chrono::milliseconds IoLayer::timeout() const
{
    return timeout_;
}

void IoLayer::setTimeout(const std::chrono::milliseconds& timeout)
{
    timeout_ = timeout.count() < 0 ? std::chrono::milliseconds(0) : timeout;
}

bool IoLayer::opened() const
{
    return open_;
}

bool IoLayer::has_option(const std::string&)
{
    return false;
}

int IoLayer::get_option(const std::string&)
{
    return 0;
}

void IoLayer::set_option(const std::string&, int) {}

bool IoLayer::is_reliable() const
{
    return false;
}

bool IoLayer::open()
{
    if (open_)
        return true;
    logger_->trace("IO timeout = {}ms", timeout_.count());
    const bool result = doOpen();
    if (result)
        logger_->info("open() {}", result);
    else
        logger_->warn("open() {}", result);
    open_ = result;
    return result;
}

void IoLayer::close()
{
    if (!open_)
        return;
    logger_->info("close()");
    doClose();
    open_ = false;
}

void IoLayer::maskWrite(std::size_t offset, std::size_t length)
{
    if (length > 0)
        masks_.push_back({offset, length});
}

void IoLayer::clearWriteMask()
{
    masks_.clear();
    maskedSoFar_ = 0;
}

void IoLayer::advanceMask(long long written)
{
    if (!masks_.empty() && written > 0)
        maskedSoFar_ += static_cast<std::size_t>(written);
}

// Two uppercase hexadecimal digits per byte ("**" for a hidden byte),
// separated by a space when asked.
template <class Hidden>
static std::string hexText(const char* data, std::size_t size, bool spaced, Hidden hidden)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (spaced && i)
            out.push_back(' ');
        if (hidden(i)) {
            out += "**";
            continue;
        }
        const auto b = static_cast<unsigned char>(data[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string IoLayer::writtenHex(const char* data, std::size_t size, bool spaced) const
{
    return hexText(data, size, spaced, [this](std::size_t i) {
        const std::size_t position = maskedSoFar_ + i;
        return std::any_of(masks_.begin(), masks_.end(), [position](const MaskRange& m) {
            return position >= m.offset && position < m.offset + m.length;
        });
    });
}

long long IoLayer::write(const char* data, std::size_t size)
{
    if (!open_) {
        logger_->warn("write() called, but IO closed");
        return -1;
    }
    const long long r = doWrite(data, size);
    if (r >= 0 && r <= static_cast<long long>(kMaxLogText)) {
        const std::string text = writtenHex(data, static_cast<std::size_t>(r), false);
        if (writeLog.size() + text.size() <= kMaxLogText)
            writeLog += text;
    }
    dump_.logWriteOp(r, size, [&] { return writtenHex(data, static_cast<std::size_t>(r), true); });
    advanceMask(r);
    return r;
}

long long IoLayer::read(char* data, std::size_t size)
{
    if (!open_) {
        logger_->warn("read() called, but IO closed");
        return -1;
    }
    const long long r = doRead(data, size);
    const auto hexOf = [&](bool spaced) {
        return hexText(data, static_cast<std::size_t>(std::max<long long>(r, 0)), spaced,
                       [this](std::size_t) { return maskReads_; });
    };
    if (r >= 0 && r <= static_cast<long long>(kMaxLogText)) {
        const std::string text = hexOf(false);
        if (readLog.size() + text.size() <= kMaxLogText)
            readLog += text;
    }
    dump_.logReadOp(r, size, [&] { return hexOf(true); });
    return r;
}

bool IoLayer::write_all(const char* data, std::size_t size)
{
    std::size_t written = 0;
    const bool ok = doWriteAll(data, size, written);
    dump_.logWriteOp(static_cast<long long>(written), size, [&] { return writtenHex(data, written, true); });
    advanceMask(static_cast<long long>(written));
    return ok;
}

bool IoLayer::clear()
{
    return doClear();
}

void IoLayer::setLogLevel(int level)
{
    logger_->set_level(static_cast<spdlog::level::level_enum>(level));
}

bool IoLayer::transferAll(const std::function<long long(std::size_t position)>& step, std::size_t size,
                          std::size_t& done) const
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t position = 0;
    while (position < size) {
        const long long r = step(position);
        if (r < 0)
            break;
        position += static_cast<std::size_t>(r);
        if (std::chrono::steady_clock::now() - start > timeout_) {
            done = position;
            return false;
        }
    }
    done = position;
    return position >= size;
}

bool IoLayer::doWriteAll(const char* data, std::size_t size, std::size_t& written)
{
    return transferAll([&](std::size_t p) { return doWrite(data + p, size - p); }, size, written);
}

bool IoLayer::doReadAll(char* data, std::size_t size, std::size_t& got)
{
    return transferAll([&](std::size_t p) { return doRead(data + p, size - p); }, size, got);
}

long long IoLayer::doRead(std::vector<MutableBuffer>& buffers)
{
    std::size_t total = 0;
    for (const auto& b : buffers)
        total += b.size;
    std::vector<char> block(total);
    const long long r = doRead(block.data(), total);
    if (r > 0) {
        std::size_t left = static_cast<std::size_t>(r), offset = 0;
        for (auto& b : buffers) {
            const std::size_t n = std::min(left, b.size);
            std::copy_n(block.data() + offset, n, static_cast<char*>(b.data));
            offset += n;
            left -= n;
        }
    }
    return r;
}

long long IoLayer::doWrite(const std::vector<ConstBuffer>& buffers)
{
    std::vector<char> block;
    for (const auto& b : buffers)
        block.insert(block.end(), static_cast<const char*>(b.data), static_cast<const char*>(b.data) + b.size);
    return doWrite(block.data(), block.size());
}

bool IoLayer::doReadAll(std::vector<MutableBuffer>& buffers, std::size_t& got)
{
    std::size_t total = 0;
    for (const auto& b : buffers)
        total += b.size;
    std::vector<char> block(total);
    const bool ok = IoLayer::doReadAll(block.data(), total, got);
    if (ok) {
        std::size_t offset = 0;
        for (auto& b : buffers) {
            std::copy_n(block.data() + offset, b.size, static_cast<char*>(b.data));
            offset += b.size;
        }
    }
    return ok;
}

bool IoLayer::doWriteAll(const std::vector<ConstBuffer>& buffers, std::size_t& written)
{
    std::vector<char> block;
    for (const auto& b : buffers)
        block.insert(block.end(), static_cast<const char*>(b.data), static_cast<const char*>(b.data) + b.size);
    return transferAll([&](std::size_t p) { return write(block.data() + p, block.size() - p); }, block.size(), written);
}

bool IoLayer::doClear()
{
    return false;
}

} // namespace oxtools
