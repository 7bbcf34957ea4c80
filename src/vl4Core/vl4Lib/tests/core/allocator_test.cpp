// Programs built on the library allocate with jemalloc: the process's malloc
// is the one of the library that also offers jemalloc's own mallctl (a link
// that dropped the library would leave glibc's allocator in place unseen).

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(Allocator, MallocIsJemallocs)
{
    void* const allocate = dlsym(RTLD_DEFAULT, "malloc");
    void* const control = dlsym(RTLD_DEFAULT, "mallctl");
    ASSERT_NE(allocate, nullptr);
    ASSERT_NE(control, nullptr) << "jemalloc is not loaded";
    Dl_info ofAllocate{};
    Dl_info ofControl{};
    ASSERT_NE(dladdr(allocate, &ofAllocate), 0);
    ASSERT_NE(dladdr(control, &ofControl), 0);
    EXPECT_STREQ(ofAllocate.dli_fname, ofControl.dli_fname);
}

} // namespace
