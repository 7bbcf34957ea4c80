// The C interface when memory runs out: this program replaces the global operator new (its
// definition is the one the shared library uses too) and fails the n-th allocation of the
// calling thread, for every n over a whole life of a handle on the register emulator beside
// the test (RVK10_EMULATOR_PORT): create, settings, open, a sale by calls, a JSON sale, a data
// query, close, destroy. Whatever allocation fails, no exception leaves an entry (a C caller
// would be terminated), a failed call reports its error on the handle, and the handle (or a
// new one) does the whole life again once memory is back.
// RVK10_ALLOCATION_STRIDE=k steps every k-th allocation only (default 1: each of them),
// RVK10_ALLOCATION_FROM and RVK10_ALLOCATION_TO bound the numbers stepped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "exhaustion_run.h"
#include "librvk10.h"

namespace {

long g_failAt = 0;             // the allocation number that fails; 0: none
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
bool g_injected = false;
const char *g_failedIn = "";   // the entry in which the allocation failed
const char *g_refusedBy = "";  // the first entry that failed

bool failNow()
{
    if (!t_counting)
        return false;
    ++t_allocations;
    if (g_failAt != 0 && t_allocations == g_failAt) {
        g_injected = true;
        return true;
    }
    return false;
}

void *allocate(std::size_t size)
{
    if (failNow())
        throw std::bad_alloc();
    void *memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (failNow())
        throw std::bad_alloc();
    const std::size_t align = static_cast<std::size_t>(alignment);
    void *memory = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

}

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void *operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

int g_faults = 0;
long g_round = 0;

void fault(const char *what, const char *step)
{
    std::fprintf(stderr, "allocation %ld: %s (%s)\n", g_round, what, step);
    ++g_faults;
}

// One entry: an exception that leaves it is a fault, and so is a failure without an error on
// the handle.
template<typename Call>
int call(void *handle, const char *step, Call body)
{
    int result = -1;
    const bool before = g_injected;
    try {
        result = body();
        if (g_injected && !before)
            g_failedIn = step;
    } catch (...) {
        fault("an exception left the entry", step);
        return -1;
    }
    const bool counting = t_counting;
    t_counting = false;
    if (result != 0 && !*g_refusedBy)
        g_refusedBy = step;
    if (result != 0 && handle && librvk_error_code(handle) == 0 && g_injected)
        fault("a failed call left no error on the handle", step);
    t_counting = counting;
    return result;
}

void setText(void *handle, int id, const wchar_t *value)
{
    call(handle, "librvk_set_param_str", [&] {
        librvk_set_param_str(handle, id, value);
        return 0;
    });
}

void setInt(void *handle, int id, unsigned value)
{
    call(handle, "librvk_set_param_int", [&] {
        librvk_set_param_int(handle, id, value);
        return 0;
    });
}

void setDouble(void *handle, int id, double value)
{
    call(handle, "librvk_set_param_double", [&] {
        librvk_set_param_double(handle, id, value);
        return 0;
    });
}

const wchar_t *const saleTask =
    L"{\"type\": \"sell\", \"taxationType\": \"osn\", \"items\": [{\"type\": \"position\", \"name\": \"Чай\", "
    L"\"price\": 50, \"quantity\": 2, \"amount\": 100, \"tax\": {\"type\": \"vat20\"}}], "
    L"\"payments\": [{\"type\": \"cash\", \"sum\": 100}]}";

wchar_t g_settings[256];

// The life of a handle; false at the first call that failed (the rest would only fail after
// it). The handle stays in *handle for the caller to recover.
bool life(void **handle)
{
    wchar_t text[4096];
    if (call(nullptr, "librvk_create", [&] { return librvk_create(handle); }) != 0)
        return false;
    void *h = *handle;
    if (call(h, "librvk_set_settings", [&] { return librvk_set_settings(h, g_settings); }) != 0)
        return false;
    if (call(h, "librvk_get_settings", [&] { return librvk_get_settings(h, text, 4096) > 0 ? 0 : -1; }) != 0)
        return false;
    if (call(h, "librvk_open", [&] { return librvk_open(h); }) != 0)
        return false;
    setText(h, 1021, L"Кассир Иванова");
    setInt(h, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    setInt(h, 1055, LIBRVK_TT_OSN);
    if (call(h, "librvk_open_receipt", [&] { return librvk_open_receipt(h); }) != 0)
        return false;
    setText(h, LIBRVK_PARAM_COMMODITY_NAME, L"Борщ");
    setDouble(h, LIBRVK_PARAM_PRICE, 250.00);
    setDouble(h, LIBRVK_PARAM_QUANTITY, 1);
    setInt(h, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    if (call(h, "librvk_registration", [&] { return librvk_registration(h); }) != 0)
        return false;
    setInt(h, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    setDouble(h, LIBRVK_PARAM_PAYMENT_SUM, 250.00);
    if (call(h, "librvk_payment", [&] { return librvk_payment(h); }) != 0)
        return false;
    if (call(h, "librvk_close_receipt", [&] { return librvk_close_receipt(h); }) != 0)
        return false;
    setText(h, LIBRVK_PARAM_JSON_DATA, saleTask);
    if (call(h, "librvk_process_json", [&] { return librvk_process_json(h); }) != 0)
        return false;
    if (call(h, "librvk_get_param_str", [&] {
            return librvk_get_param_str(h, LIBRVK_PARAM_JSON_DATA, text, 4096) > 0 ? 0 : -1;
        }) != 0)
        return false;
    setInt(h, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
    if (call(h, "librvk_query_data", [&] { return librvk_query_data(h); }) != 0)
        return false;
    if (call(h, "librvk_get_param_int", [&] {
            return librvk_get_param_int(h, LIBRVK_PARAM_SHIFT_NUMBER) > 0 ? 0 : -1;
        }) != 0)
        return false;
    if (call(h, "librvk_close", [&] { return librvk_close(h); }) != 0)
        return false;
    call(h, "librvk_destroy", [&] {
        librvk_destroy(handle);
        return 0;
    });
    return true;
}

// After a failed life: the same handle closes, drops a receipt left open and does the whole
// life on a new handle; both are destroyed.
void recover(void *handle)
{
    if (handle) {
        librvk_close(handle);
        librvk_reset_error(handle);
        if (librvk_set_settings(handle, g_settings) != 0 || librvk_open(handle) != 0) {
            wchar_t text[256];
            librvk_error_description(handle, text, 256);
            std::fprintf(stderr, "allocation %ld (in %s, %s failed): the handle does not open again: %d %ls\n",
                         g_round, g_failedIn, g_refusedBy, librvk_error_code(handle), text);
            ++g_faults;
        } else {
            librvk_cancel_receipt(handle);
            librvk_reset_error(handle);
            librvk_close(handle);
        }
        librvk_destroy(&handle);
    }
    void *fresh = nullptr;
    if (!life(&fresh)) {
        std::fprintf(stderr, "allocation %ld (in %s, %s failed): the next life of a handle failed\n", g_round,
                     g_failedIn, g_refusedBy);
        ++g_faults;
        if (fresh)
            librvk_destroy(&fresh);
    }
}

}

int main()
{
    ExhaustionRun run;
    if (!run.start(g_settings))
        return 1;
    const char *strideText = std::getenv("RVK10_ALLOCATION_STRIDE");
    const long stride = strideText && std::atol(strideText) > 0 ? std::atol(strideText) : 1;

    // The first life also makes what the process keeps (the logger, tables); the second one,
    // without a failure, counts the allocations of every later life.
    void *handle = nullptr;
    if (!life(&handle) || g_faults) {
        std::fprintf(stderr, "the life of a handle fails without a failed allocation\n");
        return 1;
    }
    handle = nullptr;
    t_counting = true;
    const bool whole = life(&handle);
    t_counting = false;
    const long total = t_allocations;
    if (!whole || g_faults) {
        std::fprintf(stderr, "the life of a handle fails without a failed allocation\n");
        return 1;
    }
    long stepped = 0;
    long injected = 0;
    long failedCalls = 0;
    const char *fromText = std::getenv("RVK10_ALLOCATION_FROM");
    const char *toText = std::getenv("RVK10_ALLOCATION_TO");
    const long from = fromText && std::atol(fromText) > 0 ? std::atol(fromText) : 1;
    const long to = toText && std::atol(toText) > 0 && std::atol(toText) < total ? std::atol(toText) : total;
    for (g_round = from; g_round <= to; g_round += stride) {
        handle = nullptr;
        g_failAt = g_round;
        g_injected = false;
        g_failedIn = "";
        g_refusedBy = "";
        t_allocations = 0;
        t_counting = true;
        const bool done = life(&handle);
        t_counting = false;
        g_failAt = 0;
        ++stepped;
        if (g_injected)
            ++injected;
        if (!done) {
            ++failedCalls;
            recover(handle);
        } else if (handle) {
            librvk_destroy(&handle);
        }
        if (g_faults > 20)
            break;
    }
    std::fprintf(stderr, "%ld allocations in a life, %ld of them stepped, %ld failed, %ld lives ended in a failed call, %d faults\n",
                 total, stepped, injected, failedCalls, g_faults);
    return g_faults ? 1 : 0;
}
