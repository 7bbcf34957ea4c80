#pragma once
// The one byte-stream interface of the library: open state, time-out, reads
// and writes with counts (positive: bytes moved, 0: time-out, -1: link
// failure), "all" transfers, hexadecimal logs of the traffic and dump lines.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace oxtools {

struct ConstBuffer {
    const void* data;
    std::size_t size;
};

struct MutableBuffer {
    void* data;
    std::size_t size;
};

class IoLayer {
public:
    // Writes the data dump lines of one layer. Callers make the text of a
    // transfer only when wanted() says that a line will be written.
    class LogUtil {
    public:
        LogUtil(IoLayer* owner, bool merge, bool dump);
        bool wanted() const;
        // `text`: the spaced hexadecimal bytes moved (masked where hidden).
        void logWriteOp(long long result, std::size_t requested, const std::string& text);
        void logReadOp(long long result, std::size_t requested, const std::string& text);
        // A transfer that no line shows.
        void skip(bool write);

    private:
        void logOp(bool write, long long result, std::size_t requested, const std::string& text);

        std::string pendingRead_;
        std::string pendingWrite_;
        IoLayer* owner_;
        bool merge_;
        bool dump_;
        int lastOperation_ = 0;
    };

    static constexpr std::size_t kMaxLogText = 8096;

    std::string writeLog;
    std::string readLog;

    IoLayer(std::shared_ptr<spdlog::logger> logger, bool merge, bool dump);
    IoLayer(const IoLayer&) = delete;
    IoLayer& operator=(const IoLayer&) = delete;
    virtual ~IoLayer();

    virtual std::chrono::milliseconds timeout() const;
    virtual void setTimeout(const std::chrono::milliseconds& timeout);
    virtual bool opened() const;
    virtual bool has_option(const std::string& name);
    virtual int get_option(const std::string& name);
    virtual void set_option(const std::string& name, int value);
    virtual bool is_reliable() const;

    bool open();
    void close();
    long long write(const char* data, std::size_t size);
    long long read(char* data, std::size_t size);
    long long read(MutableBuffer buffer) { return read(static_cast<char*>(buffer.data), buffer.size); }
    bool write_all(const char* data, std::size_t size);
    bool clear();
    // An spdlog level number (oxtools::LogLevel).
    void setLogLevel(int level);

    // Hides `length` bytes, starting `offset` bytes into what is written from
    // the first mask on, in the write log and the dump lines (the password
    // bytes of a frame, and its checksum, which would give them back). Each
    // call adds a range; clearWriteMask removes them all.
    void maskWrite(std::size_t offset, std::size_t length);
    void clearWriteMask();
    // Hides every byte read while set (answers that carry passwords).
    void maskReads(bool on) { maskReads_ = on; }

    static std::unique_ptr<IoLayer> createFromURI(const std::string& uri);

protected:
    virtual bool doOpen() = 0;
    virtual void doClose() = 0;
    virtual long long doWrite(const char* data, std::size_t size) = 0;
    virtual long long doRead(char* data, std::size_t size) = 0;
    virtual bool doWriteAll(const char* data, std::size_t size, std::size_t& written);
    virtual bool doReadAll(char* data, std::size_t size, std::size_t& got);
    virtual long long doRead(std::vector<MutableBuffer>& buffers);
    virtual long long doWrite(const std::vector<ConstBuffer>& buffers);
    virtual bool doReadAll(std::vector<MutableBuffer>& buffers, std::size_t& got);
    virtual bool doWriteAll(const std::vector<ConstBuffer>& buffers, std::size_t& written);
    virtual bool doClear();

    // Marks the layer closed after a link failure, running doClose().
    void markOpen(bool open) { open_ = open; }

    std::shared_ptr<spdlog::logger> logger_;

private:
    // The bytes in hexadecimal, appended to `out`: written ones with the
    // masked ranges hidden, read ones all hidden while reads are masked.
    void appendWrittenHex(std::string& out, const char* data, std::size_t size, bool spaced) const;
    void appendReadHex(std::string& out, const char* data, std::size_t size, bool spaced) const;
    // Adds one transfer to a traffic log (when given) and to the dump lines;
    // the hexadecimal text is made only for what keeps it.
    void record(bool write, long long result, const char* data, std::size_t requested, std::string* log);
    // Repeats a transfer step until `size` bytes moved, a step fails or the time-out passes.
    bool transferAll(const std::function<long long(std::size_t position)>& step, std::size_t size, std::size_t& done) const;
    void advanceMask(long long written);

    std::chrono::milliseconds timeout_{10000};
    bool open_ = false;
    LogUtil dump_;
    struct MaskRange {
        std::size_t offset;
        std::size_t length;
    };
    std::vector<MaskRange> masks_;
    std::size_t maskedSoFar_ = 0;
    bool maskReads_ = false;
};

} // namespace oxtools
