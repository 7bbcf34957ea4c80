// The JSON interface when memory runs out: this program replaces the global
// operator new (the shared library's allocations come here too) and fails the
// n-th allocation of the calling thread inside kkt_driver::request, for every
// n over a working day on the register emulator (configure, shift, a sale, a
// query, the shift's closing). Whatever allocation fails, request answers
// valid JSON, a sale that answers success is one the register made, and the
// next day goes through once memory is back.
// nlohmann::json's destructor allocates (3.11: it flattens nested values onto a
// vector), and an exception from a destructor terminates: an allocation made
// inside it is never failed here (the next one fails instead), and the number
// of such points is reported.
// OXDRV_ALLOCATION_STRIDE=k steps every k-th allocation (default 13; 1 steps each),
// from OXDRV_ALLOCATION_FROM on.
#include "json/kkt_driver.h"
#include "support/Counterparts.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

long g_failAt = 0; // the allocation number that fails; 0: none
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
bool g_injected = false;
long g_spared = 0; // allocations not failed because they were made inside the JSON destructor

// Code ranges of the library's copies of nlohmann's json_value::destroy.
struct CodeRange {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
};
CodeRange g_destroyers[8];
int g_destroyerCount = 0;

bool insideDestroyer()
{
    void* frames[24];
    const int depth = backtrace(frames, 24);
    for (int i = 1; i < depth; ++i)
        for (int k = 0; k < g_destroyerCount; ++k) {
            const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
            if (at > g_destroyers[k].from && at <= g_destroyers[k].to)
                return true;
        }
    return false;
}

bool failNow()
{
    if (!t_counting)
        return false;
    ++t_allocations;
    if (g_failAt != 0 && t_allocations == g_failAt) {
        if (insideDestroyer()) {
            ++g_failAt;
            ++g_spared;
            return false;
        }
        g_injected = true;
        return true;
    }
    return false;
}

// Reads the library's symbol table for the destroyers' addresses.
void findDestroyers()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&kkt_driver::request), &info) || !info.dli_fname)
        return;
    const int fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
    struct stat status{};
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + sections[i].sh_offset);
        const char* names = reinterpret_cast<const char*>(bytes + sections[sections[i].sh_link].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t k = 0; k < count && g_destroyerCount < 8; ++k) {
            const char* name = names + symbols[k].st_name;
            if (ELF64_ST_TYPE(symbols[k].st_info) == STT_FUNC && std::strstr(name, "nlohmann")
                && std::strstr(name, "json_value7destroy")) {
                const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
                g_destroyers[g_destroyerCount++] = {base + symbols[k].st_value,
                                                    base + symbols[k].st_value + symbols[k].st_size};
            }
        }
    }
    munmap(mapped, static_cast<std::size_t>(status.st_size));
}

void* allocate(std::size_t size)
{
    if (failNow())
        throw std::bad_alloc();
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (failNow())
        throw std::bad_alloc();
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

using oxtest::Emulator;

// One task with counting on inside the entry only; the answer text, or what
// went wrong with the entry itself.
std::string counted(const std::string& task, std::string& fault)
{
    int size = 0;
    t_counting = true;
    try {
        size = kkt_driver::request(task.c_str());
    } catch (...) {
        t_counting = false;
        fault = "an exception left request";
        return {};
    }
    t_counting = false;
    if (size < 1) {
        fault = "request returned " + std::to_string(size);
        return {};
    }
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (kkt_driver::response(buffer.data()) != 1) {
        fault = "response gave no answer";
        return {};
    }
    buffer.pop_back();
    return buffer;
}

struct Day {
    std::vector<std::string> faults;
    std::string answers; // of the whole day, for the failure's message
    bool saleAnsweredDone = false;
    long saleDocument = 0;
};

bool completed(const std::string& answer)
{
    return answer.find("\"status\":\"failed\"") == std::string::npos;
}

// A working day; every answer must be JSON.
Day workingDay(const Emulator& emulator)
{
    const std::string tasks[] = {
        R"({"type":"configure","uri":")" + emulator.uri("v2") + R"("})",
        R"({"type":"openShift","password":1,"operator":{"name":"Иванова А."}})",
        R"({"type":"sell","password":1,"taxationType":"osn","items":[{"type":"position","name":"Борщ","price":150.5,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":150.5}],"total":150.5})",
        R"({"type":"getFnStatus","password":1})",
        R"({"type":"closeShift","password":1,"operator":{"name":"Иванова А."}})",
    };
    Day day;
    for (const std::string& task : tasks) {
        std::string fault;
        const std::string answer = counted(task, fault);
        if (!fault.empty()) {
            day.faults.push_back(fault);
            continue;
        }
        day.answers += answer + "\n";
        boost::system::error_code error;
        const boost::json::value parsed = boost::json::parse(answer, error);
        if (error)
            day.faults.push_back("not JSON: " + answer);
        if (task.find("\"sell\"") != std::string::npos && completed(answer) && !error && parsed.is_object()) {
            day.saleAnsweredDone = true;
            if (const auto* params = parsed.as_object().if_contains("fiscalParams"))
                if (const auto* number = params->as_object().if_contains("fiscalDocumentNumber"))
                    day.saleDocument = static_cast<long>(number->to_number<double>());
        }
    }
    return day;
}

std::string lastEvent(const Emulator& emulator)
{
    std::string last;
    for (const std::string& line : emulator.control->send("state"))
        if (line.rfind("event=", 0) == 0)
            last = line;
    return last;
}

TEST(JsonAllocationFailures, EveryFailedAllocationLeavesValidAnswersAndAWorkingDriver)
{
    findDestroyers();
    ASSERT_GT(g_destroyerCount, 0) << "the library's symbol table names no nlohmann destructor";
    void* warm[2];
    backtrace(warm, 2); // loads the unwinder before counting starts
    Emulator emulator("tcp");
    const char* strideText = std::getenv("OXDRV_ALLOCATION_STRIDE");
    const long stride = strideText && std::atol(strideText) > 0 ? std::atol(strideText) : 13;

    // The first day also reads what the process keeps (font metrics, tables); the second one
    // is every later day.
    ASSERT_TRUE(workingDay(emulator).faults.empty());
    t_allocations = 0;
    Day clean = workingDay(emulator);
    ASSERT_TRUE(clean.faults.empty() && clean.saleAnsweredDone) << "the day fails without a failed allocation";
    const long total = t_allocations;
    long failed = 0;
    int faultyRounds = 0;
    const char* fromText = std::getenv("OXDRV_ALLOCATION_FROM");
    const long from = fromText && std::atol(fromText) > 0 ? std::atol(fromText) : 1;
    std::set_terminate([] {
        void* frames[64];
        std::fprintf(stderr, "terminated at allocation %ld\n", g_failAt);
        backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
        std::abort();
    });
    for (long n = from; n <= total; n += stride) {
        g_failAt = n;
        g_injected = false;
        t_allocations = 0;
        const Day day = workingDay(emulator);
        g_failAt = 0;
        for (const std::string& fault : day.faults)
            ADD_FAILURE() << "allocation " << n << ": " << fault;
        if (day.saleAnsweredDone) {
            EXPECT_EQ(lastEvent(emulator).find("receipt " + std::to_string(day.saleDocument) + " total 15050"), 6u)
                << "allocation " << n << ": a sale answered done is not the register's last receipt";
        }
        // Memory is back: a shift left open is closed, and the next day goes through.
        std::string ignored;
        counted(R"({"type":"closeShift","password":1})", ignored);
        const Day next = workingDay(emulator);
        EXPECT_TRUE(next.faults.empty() && next.saleAnsweredDone) << "allocation " << n << ": the next day failed after\n" << day.answers << "then\n" << next.answers;
        if (g_injected)
            ++failed;
        if (::testing::Test::HasFailure() && ++faultyRounds > 20)
            break;
    }
    std::fprintf(stderr, "%ld allocations in a day, %ld of them failed in turn, %ld spared in the JSON destructor\n",
                 total, failed, g_spared);
}

} // namespace
