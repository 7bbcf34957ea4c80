// The platform layer: threads (runs, pauses, stops, failing routines, names), the
// operating-system utilities and the search of the dynamic library loader.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "utils/dynamic_library.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/os_utils.h"
#include "utils/routine.h"
#include "utils/thread.h"
#include "utils/thread_names.h"

using namespace Rvk10;
using Utils::Threading::Thread;

namespace {

// Counts its runs, notes the name of the thread that ran it, and throws at the end of a run when
// failing is set. Each test declares it before its Thread, so the Thread, which holds a pointer to
// it, is destroyed first.
struct Runs : Utils::Threading::Routine {
    std::atomic<int> count{0};
    std::atomic<bool> failing{false};
    std::string name;
    // The name is kept before the first run is counted: a reader that saw the count reads it.
    void thread_routine() override
    {
        // One thread runs each Runs object, so the check and the increment below need not be one
        // atomic step. Later runs leave the name alone, because a test may be reading it by then
        // without a lock.
        if (count == 0)
            name = Utils::Threading::currentThreadName();
        // Raised before the throw, so a failed run counts too; the failing test waits for that
        // count.
        ++count;
        if (failing)
            throw Utils::Exception(2, L"");
    }
};

// Polls every 10 ms for up to 500 × 10 ms = 5 s, so a thread's change of state is awaited without
// a fixed sleep and a hang ends as a failed check.
bool waitUntil(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more look after the last sleep, for a condition that came true during it.
    return condition();
}

// A loader that tries the candidate names it is given and binds a function of zlib.
class ZlibLoader : public Utils::DynamicLibrary {
public:
    // A function name zlib does not export gives a library that opens but cannot be bound.
    explicit ZlibLoader(std::vector<std::wstring> names, std::string function = "zlibVersion")
        : m_names(std::move(names)), m_function(std::move(function))
    {
    }
    // The pointer is dropped: only whether the name binds matters here.
    void loadMethods() override { loadMethod<const char *(*)()>(m_function); }
    std::vector<std::wstring> libraryNames() const override { return m_names; }
    bool silent() const override { return true; }

private:
    std::vector<std::wstring> m_names;
    std::string m_function;
};

}

TEST(Threading, RunsPausesAndStops)
{
    Runs once;
    std::unique_ptr<Thread> thread(Thread::create(&once, "ONCE"));
    EXPECT_TRUE(thread->isStopped());
    thread->stop();
    EXPECT_TRUE(thread->isStopped()) << "stopping a thread never started returns at once";
    // The first argument is the pause between runs in milliseconds, the second the number of runs:
    // 1 ends the thread by itself, 0 makes no run, -1 goes on until a stop.
    EXPECT_EQ(thread->start(0, 1), 0);
    EXPECT_TRUE(waitUntil([&] { return thread->isStopped(); }));
    EXPECT_EQ(once.count, 1);
    EXPECT_TRUE(thread->isEnded());
    // A stop after the thread ended by itself must return as well.
    thread->stop();

    Runs never;
    std::unique_ptr<Thread> none(Thread::create(&never, "NONE"));
    none->start(10, 0);
    EXPECT_TRUE(waitUntil([&] { return none->isStopped(); }));
    EXPECT_EQ(never.count, 0) << "no runs asked, none made";
    none->stop();

    Runs paused;
    std::unique_ptr<Thread> slow(Thread::create(&paused, "SLOW"));
    // The pause is long against the 10 ms polling, so the stop below falls inside it. A stop that
    // let the pause run out and ran once more would leave a count of 2.
    slow->start(250, -1);
    EXPECT_TRUE(waitUntil([&] { return paused.count >= 1; }));
    slow->stop();
    EXPECT_EQ(paused.count, 1) << "a stop during the pause ends it; no further run";
    EXPECT_TRUE(slow->isStopped());
}

TEST(Threading, ARoutineThatFailsKeepsItsThreadRunningUntilAskedToStop)
{
    Runs failing;
    failing.failing = true;
    std::unique_ptr<Thread> thread(Thread::create(&failing, "FAIL"));
    thread->start(5, -1);
    // A third run shows that the thread outlived two exceptions.
    EXPECT_TRUE(waitUntil([&] { return failing.count >= 3; }));
    EXPECT_FALSE(thread->isStopped());
    // Only asks: the thread ends in its own time, hence the wait for isStopped() before stop().
    thread->requestStop();
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_TRUE(waitUntil([&] { return thread->isStopped(); }));
    thread->stop();
}

TEST(Threading, TwoThreadsOfOneNameAndTheLogFormOfAnUnnamedThread)
{
    Runs first;
    Runs second;
    std::unique_ptr<Thread> a(Thread::create(&first, "SAME"));
    std::unique_ptr<Thread> b(Thread::create(&second, "SAME"));
    a->start(5, -1);
    // The first thread must have run, and so taken the name, before the second starts; otherwise
    // either could get it.
    EXPECT_TRUE(waitUntil([&] { return first.count >= 1; }));
    b->start(5, -1);
    EXPECT_TRUE(waitUntil([&] { return second.count >= 1; }));
    // The name is right-aligned in seven characters and followed by a colon, three spaces before
    // SAME and six before T. Eight hexadecimal digits of the thread id follow, 16 characters in
    // all.
    EXPECT_EQ(first.name.substr(0, 8), "   SAME:");
    EXPECT_EQ(second.name.substr(0, 8), "      T:") << "the second thread of a name stays unnamed";
    a->stop();
    b->stop();
    const std::string own = Utils::Threading::currentThreadName();
    EXPECT_EQ(own.size(), 16u);
    EXPECT_EQ(own.substr(0, 8), "      T:");
    char id[16];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(Utils::OSUtils::getCurrentTID()));
    EXPECT_EQ(own.substr(8), id);
}

TEST(OSUtils, FoldersEnvironmentAndIdentity)
{
    Utils::OSUtils::homeDirectory();
    const std::string logs = Utils::OSUtils::documentsFilePath(Utils::OSUtils::logDirectory().str());
    EXPECT_TRUE(Utils::OSUtils::isPathExists(Utils::Encodings::to_wchar(logs, Utils::Encodings::UTF8)));
    EXPECT_EQ(Utils::OSUtils::logDirectory().str(), Utils::OSUtils::logDirectory().str());
    const std::string updater = Utils::OSUtils::documentsFilePath(Utils::OSUtils::updaterCacheDirectory().str());
    // "suite10/updater_cache" is 8 + 13 = 21 characters long, so this compares exactly the end of
    // the path.
    EXPECT_EQ(updater.substr(updater.size() - 21), "suite10/updater_cache");
    EXPECT_EQ(Utils::OSUtils::configFile().filename(true), "rvk10_log.properties");

    const std::string folder = Utils::OSUtils::documentsFilePath("listing");
    ::mkdir(folder.c_str(), 0755);
    // Written out of order, with one file of another extension, so the checks below show both the
    // sorting and the filter.
    for (const char *name : {"b.bmp", "a.bmp", "c.txt"})
        std::ofstream(folder + "/" + name) << "x";
    // The extension is given without its dot.
    const auto pictures = Utils::OSUtils::listFiles(filesystem::path(folder), L"bmp");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].str(), "a.bmp");
    EXPECT_EQ(pictures[1].str(), "b.bmp");
    EXPECT_TRUE(Utils::OSUtils::listFiles(filesystem::path(folder), L"png").empty());
    EXPECT_FALSE(Utils::OSUtils::isPathExists(Utils::Encodings::to_wchar(folder + "/a.bmp", Utils::Encodings::UTF8)))
        << "a regular file is no folder";

    EXPECT_EQ(Utils::OSUtils::getEnv(L"RVK10_TEST_UNSET_VARIABLE"), L"");
    // A value outside ASCII shows that the conversions on the way in and out agree.
    Utils::OSUtils::setEnv(L"RVK10_TEST_VARIABLE", L"значение");
    EXPECT_EQ(Utils::OSUtils::getEnv(L"RVK10_TEST_VARIABLE"), L"значение");

    const std::wstring unique = Utils::OSUtils::generateUniqueString();
    // 32 hexadecimal digits in upper case and 4 hyphens.
    ASSERT_EQ(unique.size(), 36u);
    EXPECT_EQ(unique[8], L'-');
    EXPECT_EQ(unique.find_first_not_of(L"0123456789ABCDEF-"), std::wstring::npos);
    EXPECT_NE(unique, Utils::OSUtils::generateUniqueString());

    bool ok = false;
    const std::uint32_t address = Utils::OSUtils::stringToIPv4(L"192.0.2.1", &ok);
    EXPECT_TRUE(ok);
    // The address is kept in network byte order, so its first byte in memory is 192 on any
    // processor.
    const auto *bytes = reinterpret_cast<const unsigned char *>(&address);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 1);
    Utils::OSUtils::stringToIPv4(L"abc", &ok);
    EXPECT_FALSE(ok);

    std::int64_t other = 0;
    // The join puts the write to other before the read below, so a plain variable is enough.
    std::thread([&] { other = Utils::OSUtils::getCurrentTID(); }).join();
    EXPECT_NE(other, Utils::OSUtils::getCurrentTID());
    EXPECT_EQ(Utils::OSUtils::getCurrentTID(), Utils::OSUtils::getCurrentTID());
    EXPECT_GT(Utils::OSUtils::getCurrentPID(), 0);
    EXPECT_FALSE(Utils::OSUtils::getOSInfo().type.empty());
    EXPECT_NE(Utils::OSUtils::getBuildInfo().compiler.find('.'), std::string::npos);
    EXPECT_FALSE(Utils::OSUtils::errorToString(2).empty());
}

TEST(DynamicLibraryLoader, SearchOrderAndUnboundLibraries)
{
    EXPECT_EQ(Utils::DynamicLibrary::searchFolders(L""), std::vector<std::wstring>{L""});
    // An empty entry closes the list in both cases, and the one between A and B stays because its
    // neighbours differ.
    EXPECT_EQ(Utils::DynamicLibrary::searchFolders(L"A::B"), (std::vector<std::wstring>{L"A", L"", L"B", L""}))
        << "only adjacent repeats are dropped";

    ZlibLoader zlib({L"libnothing-here.so", L"libz.so.1"});
    // Neither the folder nor the first name exists, so the search goes on to the second name in
    // the empty folder entry, where the system's loader finds it. That is why the active path
    // below is empty.
    zlib.load(L"/nonexistent");
    ASSERT_TRUE(zlib.isLoaded());
    EXPECT_EQ(zlib.activeLibraryName(), L"libz.so.1");
    EXPECT_EQ(zlib.activeLibraryPath(), L"");
    zlib.load(L"/elsewhere");
    EXPECT_EQ(zlib.activeLibraryName(), L"libz.so.1") << "a second load does nothing";
    EXPECT_EQ(zlib.unload(), 0);
    EXPECT_FALSE(zlib.isLoaded());
    // The name outlives the unload; isLoaded() tells the state, not the name.
    EXPECT_EQ(zlib.activeLibraryName(), L"libz.so.1");

    ZlibLoader unbound({L"libz.so.1"}, "no_such_function");
    try {
        unbound.load(L"");
        FAIL();
    } catch (const Utils::NotLoadedException &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_NOT_LOADED);
        EXPECT_NE(e.description().find(L"symbol no_such_function not found"), std::wstring::npos);
    }
    EXPECT_FALSE(unbound.isLoaded()) << "a library whose functions do not bind is closed again";
    // No candidate names are needed, since the path is given whole.
    ZlibLoader direct({});
    EXPECT_THROW(direct.loadByDirectPath(L"/nonexistent/libz.so"), Utils::NotLoadedException);
}
