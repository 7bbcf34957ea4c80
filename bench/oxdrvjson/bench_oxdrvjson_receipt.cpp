// A receipt task of 20 items, 2 payments and its tags through
// kkt_driver::request and kkt_driver::response to the register emulator on
// loopback TCP (framing version 2), beside its floor measured in the same run:
// the same command frames exchanged over a bare socket with the same
// emulator, one connection per task as the driver makes, with no driver in
// between. The frames are those of one such task, recorded before the
// measurement by a proxy between the driver and the emulator. The register's
// own time (the emulator's, about as much again as the bytes' trip over a
// bare loopback pair) is in both figures; the first line also shows that
// trip alone, the frames echoed by a thread over a socket pair made once.
// Logging is off (OXDRV_LOG_PATH=/dev/null) and the emulator runs quiet.
// Receipt tasks: VL_BENCH_SIZE_OXDRVJSON_RECEIPT (benchsize.h), in rounds of 5.
#include "FrameV2.h"
#include "ReplayPair.h"
#include "RoundTimes.h"
#include "benchreport.h"
#include "benchsize.h"
#include "json/kkt_driver.h"
#include "support/ChildProcess.h"
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kName = "oxdrvjson-receipt";
constexpr int kWarmUp = 20;
constexpr int kRound = 5;
const int kRounds = std::max(1, bench::benchSize(kName, 40 * kRound) / kRound);

using Clock = std::chrono::steady_clock;

std::string run(const std::string& task)
{
    const int size = kkt_driver::request(task.c_str());
    std::string answer(static_cast<std::size_t>(size), '\0');
    kkt_driver::response(answer.data());
    answer.resize(answer.size() - 1);
    return answer;
}

bool failed(const std::string& answer)
{
    return answer.find("\"status\":\"failed\"") != std::string::npos || answer.find("fiscalParams") == std::string::npos;
}

std::string receiptTask()
{
    std::string items;
    for (int i = 1; i <= 20; ++i) {
        items += std::string(i > 1 ? "," : "") + R"({"type":"position","name":"Блюдо )" + std::to_string(i) +
                 R"(","price":12.5,"quantity":2,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}})";
    }
    return R"({"type":"sell","password":1,"taxationType":"osn","paymentsPlace":"Кухня","operator":{"name":"Иванова А.","vatin":"500100732259"},)"
           R"("companyInfo":{"email":"kkt@example.invalid"},"clientInfo":{"name":"Петров"},"items":[)" + items +
           R"(],"payments":[{"type":"cash","sum":300},{"type":"electronically","sum":200}],"taxes":[{"type":"vat20","sum":83.33}],"total":500})";
}

// Forwards one connection at a time to the emulator and records, for the
// connection numbered `recorded` (from 0), the bytes of each exchange: what
// the driver sent, then what the emulator answered.
class RecordingProxy {
public:
    RecordingProxy(int target, int recorded) : target_(target), recordedConnection_(recorded)
    {
        listener_ = oxtest::loopbackListener(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~RecordingProxy()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    std::vector<oxbench::Exchange> exchanges() const { return recorded_; }

private:
    void serve()
    {
        for (int connection = 0; !stop_; ++connection) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(target_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
            const int on = 1;
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            forward(client, server, connection == recordedConnection_);
            ::close(client);
            ::close(server);
        }
    }
    void forward(int client, int server, bool record)
    {
        char buffer[65536];
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, 1000) < 0)
                return;
            for (int side = 0; side < 2; ++side) {
                if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                oxbench::sendAll(fds[1 - side].fd, buffer, static_cast<std::size_t>(n));
                if (!record)
                    continue;
                if (side == 0 && (recorded_.empty() || !recorded_.back().answer.empty()))
                    recorded_.push_back({});
                if (recorded_.empty())
                    recorded_.push_back({});
                (side == 0 ? recorded_.back().request : recorded_.back().answer).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    int target_;
    int recordedConnection_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<oxbench::Exchange> recorded_;
};

// The recorded requests straight to the emulator from a bare client socket,
// one connection per task; its answers are read frame by frame.
double bareClient(int port, const std::vector<oxbench::Exchange>& frames, int tasks)
{
    std::string pending;
    const auto start = Clock::now();
    for (int t = 0; t < tasks; ++t) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
        pending.clear();
        for (std::size_t i = 0; ok && i < frames.size(); ++i)
            ok = oxbench::sendAll(fd, frames[i].request.data(), frames[i].request.size()) &&
                 oxbench::readFrameV2(fd, pending);
        ::close(fd);
        if (!ok)
            return -1;
    }
    return oxbench::milliseconds(Clock::now() - start);
}

// The fiscal document counter of the emulator.
long documents(oxtest::LineControl& control)
{
    for (const auto& line : control.send("state"))
        if (line.rfind("fd_number=", 0) == 0)
            return std::stol(line.substr(10));
    return -1;
}

std::string configure(int port)
{
    return run(R"({"type":"configure","uri":"tcp://127.0.0.1:)" + std::to_string(port) + R"(?protocol=v2&timeout=3000"})");
}

} // namespace

int main()
{
    setenv("OXDRV_LOG_FLAGS", "0", 1);
    setenv("OXDRV_LOG_PATH", "/dev/null", 1);
    oxtest::ChildProcess emulator({OXDRV_EMULATOR_PATH, "--transport", "tcp", "--framing", "v2", "--quiet"},
                                  {"CONTROL", "LISTENING"});
    if (!emulator.started()) {
        std::fprintf(stderr, "the register emulator did not start\n");
        return 1;
    }
    const int port = emulator.port("LISTENING");
    oxtest::LineControl control(emulator.port("CONTROL"));
    const std::string task = receiptTask();

    // One task through the proxy: its frames are the floor's.
    std::vector<oxbench::Exchange> frames;
    {
        // Connections: the configure task, the shift, the receipt.
        RecordingProxy proxy(port, 2);
        if (configure(proxy.port()).find("completed") == std::string::npos ||
            failed(run(R"({"type":"openShift","password":1})").insert(0, "fiscalParams")) || failed(run(task))) {
            std::fprintf(stderr, "the receipt task failed through the proxy\n");
            return 1;
        }
        frames = proxy.exchanges();
    }
    std::size_t out = 0, back = 0;
    for (const auto& e : frames) {
        out += e.request.size();
        back += e.answer.size();
    }

    if (configure(port).find("completed") == std::string::npos) {
        std::fprintf(stderr, "no connection to the register emulator\n");
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i)
        if (failed(run(task))) {
            std::fprintf(stderr, "the receipt task failed: %s\n", run(task).c_str());
            return 1;
        }
    oxbench::ReplayPair floorPair(frames, kWarmUp + kRounds * kRound);
    floorPair.run(kWarmUp);

    const long before = documents(control);
    if (bareClient(port, frames, kWarmUp) < 0 || documents(control) != before + kWarmUp) {
        std::fprintf(stderr, "the recorded frames did not register receipts from a bare client\n");
        return 1;
    }
    const oxbench::AlternatingRounds rounds = oxbench::alternate(
        kRounds,
        [&] { return oxbench::timeRound(kRound, [&] { return !failed(run(task)); }); },
        [&] { return bareClient(port, frames, kRound); }, [&] { return floorPair.run(kRound); });
    if (rounds.failures) {
        std::fprintf(stderr, "%d of %d rounds had a failed receipt task\n", rounds.failures, kRounds);
        return 1;
    }
    const int tasks = kRounds * kRound;
    std::printf("%d receipt tasks in %d rounds (%zu exchanges, %zu bytes out, %zu bytes back each): %.3f ms each; the "
                "same frames from a bare client to the emulator: %.3f ms each; echoed over a bare loopback pair: %.3f ms "
                "each (median ratio %.2f)\n",
                tasks, kRounds, frames.size(), out, back, rounds.overFloor.subjectTotal() / tasks, rounds.overFloor.floorTotal() / tasks,
                rounds.overReference.floorTotal() / tasks, rounds.overReference.medianRatio());
    bench::benchLine(bench::benchLabel(kName, tasks).c_str(), rounds.overFloor.subjectTotal() / tasks,
                     rounds.overFloor.floorTotal() / tasks, "ms", 2, rounds.overFloor.medianRatio());
    return 0;
}
