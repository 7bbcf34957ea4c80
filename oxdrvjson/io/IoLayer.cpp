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

bool IoLayer::LogUtil::wanted() const
{
    return dump_ && owner_->logger_ && owner_->logger_->level() <= spdlog::level::debug;
}

void IoLayer::LogUtil::logOp(bool write, long long result, std::size_t requested, const std::string& text)
{
    const int thisOp = write ? 1 : 0;
    if (wanted()) {
        const char* prefix = write ? "-> " : "<- ";
        const char* otherPrefix = write ? "<- " : "-> ";
        std::string& pendingMine = write ? pendingWrite_ : pendingRead_;
        std::string& pendingOther = write ? pendingRead_ : pendingWrite_;
        const std::string piece = result > 0 ? text : (result < 0 ? std::string("FAIL ") : std::string());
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

void IoLayer::LogUtil::logWriteOp(long long result, std::size_t requested, const std::string& text)
{
    logOp(true, result, requested, text);
}

void IoLayer::LogUtil::logReadOp(long long result, std::size_t requested, const std::string& text)
{
    logOp(false, result, requested, text);
}

void IoLayer::LogUtil::skip(bool write)
{
    lastOperation_ = write ? 1 : 0;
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

// The two uppercase hexadecimal digits of every byte value.
struct HexPairs {
    char digits[256][2];
};

static constexpr HexPairs hexPairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    HexPairs table{};
    for (int b = 0; b < 256; ++b) {
        table.digits[b][0] = digits[b >> 4];
        table.digits[b][1] = digits[b & 0x0F];
    }
    return table;
}

static constexpr HexPairs kHexPairs = hexPairs();

template <bool Spaced>
static void appendHexAs(std::string& out, const char* data, std::size_t size)
{
    const std::size_t start = out.size();
    out.resize(start + (Spaced ? size * 3 - 1 : size * 2));
    char* p = out.data() + start;
    for (std::size_t i = 0; i < size; ++i) {
        if (Spaced && i)
            *p++ = ' ';
        const char* pair = kHexPairs.digits[static_cast<unsigned char>(data[i])];
        p[0] = pair[0];
        p[1] = pair[1];
        p += 2;
    }
}

// Appends two uppercase hexadecimal digits per byte, separated by a space
// when asked, straight into `out`.
static void appendHex(std::string& out, const char* data, std::size_t size, bool spaced)
{
    if (size == 0)
        return;
    if (spaced)
        appendHexAs<true>(out, data, size);
    else
        appendHexAs<false>(out, data, size);
}

// Shows the bytes [from, to) of hexadecimal text that starts at `start` as "**".
static void hideHex(std::string& out, std::size_t start, std::size_t from, std::size_t to, bool spaced)
{
    const std::size_t step = spaced ? 3 : 2;
    for (std::size_t i = from; i < to; ++i) {
        char* p = out.data() + start + i * step;
        p[0] = p[1] = '*';
    }
}

void IoLayer::appendWrittenHex(std::string& out, const char* data, std::size_t size, bool spaced) const
{
    const std::size_t start = out.size();
    appendHex(out, data, size, spaced);
    // The masks count from the first masked write on; this one begins at maskedSoFar_.
    for (const MaskRange& m : masks_) {
        const std::size_t from = std::max(m.offset, maskedSoFar_);
        const std::size_t to = std::min(m.offset + m.length, maskedSoFar_ + size);
        if (from < to)
            hideHex(out, start, from - maskedSoFar_, to - maskedSoFar_, spaced);
    }
}

void IoLayer::appendReadHex(std::string& out, const char* data, std::size_t size, bool spaced) const
{
    const std::size_t start = out.size();
    appendHex(out, data, size, spaced);
    if (maskReads_)
        hideHex(out, start, 0, size, spaced);
}

// The bytes of one transfer join the unspaced traffic log while it stays
// within kMaxLogText.
static bool fitsLog(const std::string& log, long long transferred)
{
    return transferred >= 0 && transferred <= static_cast<long long>(IoLayer::kMaxLogText) &&
           log.size() + 2 * static_cast<std::size_t>(transferred) <= IoLayer::kMaxLogText;
}

void IoLayer::record(bool write, long long result, const char* data, std::size_t requested, std::string* log)
{
    const std::size_t moved = result > 0 ? static_cast<std::size_t>(result) : 0;
    const auto hexOf = [&](std::string& out, bool spaced) {
        if (write)
            appendWrittenHex(out, data, moved, spaced);
        else
            appendReadHex(out, data, moved, spaced);
    };
    if (log && fitsLog(*log, result))
        hexOf(*log, false);
    if (!dump_.wanted()) {
        dump_.skip(write);
        return;
    }
    std::string text;
    hexOf(text, true);
    if (write)
        dump_.logWriteOp(result, requested, text);
    else
        dump_.logReadOp(result, requested, text);
}

long long IoLayer::write(const char* data, std::size_t size)
{
    if (!open_) {
        logger_->warn("write() called, but IO closed");
        return -1;
    }
    const long long r = doWrite(data, size);
    record(true, r, data, size, &writeLog);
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
    record(false, r, data, size, &readLog);
    return r;
}

bool IoLayer::write_all(const char* data, std::size_t size)
{
    std::size_t written = 0;
    const bool ok = doWriteAll(data, size, written);
    record(true, static_cast<long long>(written), data, size, nullptr);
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
