// Preloaded into the Java VM of the binding's tests: operator new refuses (std::bad_alloc)
// every request larger than RVK10_TEST_ALLOCATION_LIMIT bytes, so that a test can make a
// native method run out of memory with an input that the VM itself holds with ease.
#include <cstdlib>
#include <new>

namespace {

std::size_t limit()
{
    static const std::size_t bytes = [] {
        const char *text = std::getenv("RVK10_TEST_ALLOCATION_LIMIT");
        return text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : std::size_t(0);
    }();
    return bytes;
}

void *allocate(std::size_t size)
{
    if (limit() != 0 && size > limit())
        throw std::bad_alloc();
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

}

void *operator new(std::size_t size)
{
    return allocate(size);
}

void *operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
