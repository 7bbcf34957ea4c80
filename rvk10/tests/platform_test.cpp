// Paths, time, thread links, locks, threads, cache fields and dynamic libraries.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <thread>

#include "fiscal_printer/driver_policy.h"
#include "both_at_once.h"
#include "full_disk.h"
#include "fiscal_printer/path.h"
#include "utils/cache_fields.h"
#include "utils/dynamic_library.h"
#include "utils/encodings.h"
#include "utils/gui_library.h"
#include "utils/qt_libraries.h"
#include "utils/log_registry.h"
#include "utils/os_utils.h"
#include "utils/routine.h"
#include "utils/rw_lock.h"
#include "utils/thread.h"
#include "utils/thread_names.h"
#include "utils/time_utils.h"

using namespace Rvk10;
using Rvk10::filesystem::path;

TEST(Path, FormsAndParts)
{
    // Doubled and trailing slashes make no components: the path is just usr and lib under the
    // root.
    const path posix("/usr//lib/");
    EXPECT_TRUE(posix.is_absolute());
    EXPECT_EQ(posix.str(), "/usr/lib");
    path windows;
    // The drive counts as a component: C:, folder and file.txt make the three expected below.
    windows.set("C:\\folder\\file.txt", filesystem::pathWindows);
    EXPECT_TRUE(windows.is_absolute());
    EXPECT_EQ(windows.components().size(), 3u);
    EXPECT_EQ(windows.str(filesystem::pathPosix), "C:/folder/file.txt");
    // The parent of an empty relative path goes one level up, while the parent of a top-level
    // entry is the root.
    EXPECT_EQ(path("").parent_path().str(), "..");
    EXPECT_EQ(path("/a").parent_path().str(), "/");
    // Only the part after the last dot is the extension, and filename(false) leaves it out.
    EXPECT_EQ(path("a/b.tar.gz").extension(), "gz");
    EXPECT_EQ(path("a/b").extension(), "");
    EXPECT_EQ(path("a/b.txt").filename(false), "b");
    EXPECT_EQ(path("a/b.txt").filename(true), "b.txt");
    EXPECT_EQ((path("a") / path("b/c")).str(), "a/b/c");
    // An absolute path cannot be put under another one; joining it throws instead of replacing the
    // left side.
    EXPECT_THROW(path("a") / path("/b"), std::runtime_error);
    const std::string folder = Utils::OSUtils::documentsFilePath("made/deep/folder");
    EXPECT_TRUE(filesystem::create_directories(path(folder)));
    // False means that nothing was created, here because the folder is already there.
    EXPECT_FALSE(filesystem::create_directories(path(folder)));
}

TEST(Path, CertificationMarker)
{
    const std::string folder = Utils::OSUtils::documentsFilePath("marker");
    std::filesystem::create_directories(folder);
    // Leaves one file of the given name in the folder and looks for the marker, ignoring the
    // extension.
    const auto withFile = [&](const char *name) {
        // Emptied first: cert.pem of the first check would otherwise satisfy the later ones, which
        // expect no match.
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
        std::ofstream(folder + "/" + name) << "x";
        return FiscalPrinter::DriverPolicy::hasFile(L"cert", path(folder), true);
    };
    EXPECT_TRUE(withFile("cert.pem"));
    // The dot is required but the extension may be empty, so "cert." matches and "cert" does not.
    // Case counts too, and in cert.old.pem the name before the last dot is cert.old.
    EXPECT_TRUE(withFile("cert."));
    EXPECT_FALSE(withFile("cert"));
    EXPECT_FALSE(withFile("Cert.pem"));
    EXPECT_FALSE(withFile("cert.old.pem"));
    // Reads the file left by the call above; without the extension rule the whole file name is
    // compared.
    EXPECT_TRUE(FiscalPrinter::DriverPolicy::hasFile(L"cert.old.pem", path(folder), false));
}

TEST(Time, ConversionsAndWaits)
{
    EXPECT_EQ(Utils::TimeUtils::timeToString(0), "01.01.70 00:00:00");
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so this is 1 March 2024, 12:00. That day
    // is 19783 days after 1970: 19783 × 86400 + 43200 = 1709294400 in UTC.
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 1;
    time.tm_hour = 12;
    const std::int64_t seconds = Utils::TimeUtils::tmToTime(&time);
    EXPECT_EQ(seconds, 1709294400);
    bool ok = false;
    const std::tm back = Utils::TimeUtils::timeToTm(seconds, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.tm_hour, 12);
    // The year of 2^62 seconds does not fit the int of std::tm: the conversion reports failure and
    // gives a zeroed structure.
    EXPECT_EQ(Utils::TimeUtils::timeToTm(std::int64_t(1) << 62, &ok).tm_year, 0);
    EXPECT_FALSE(ok);
    // 4102444800 is beyond 2147483647, the largest signed 32-bit value, and the year is shown by
    // its last two digits, 00.
    EXPECT_EQ(Utils::TimeUtils::timeToString(std::int64_t(4102444800)), "01.01.00 00:00:00") << "2100 needs 64-bit times";
    // The values differ by 900 = 15 × 60, which still passes; 901 does not, so the limit itself is
    // included.
    EXPECT_TRUE(Utils::TimeUtils::checkDiv(1000, 1900, 15));
    EXPECT_FALSE(Utils::TimeUtils::checkDiv(1000, 1901, 15));
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    // True means that time is left: a wait of 0 ms is over at once, one of a minute is not.
    EXPECT_FALSE(Utils::TimeUtils::wait(start, 0));
    EXPECT_TRUE(Utils::TimeUtils::wait(start, 60000));
    Utils::TimeUtils::msleep(0);
    // A negative pause must return at once, not turn into a huge unsigned one.
    Utils::TimeUtils::msleep(-5);
}

TEST(ThreadLinks, NestedAndSorted)
{
    using namespace Utils::Log;
    EXPECT_EQ(getCurrentThreadRegisteredId(), L"");
    {
        ScoppedThreadLinker outer(L"B");
        {
            // The same identifier linked twice on one thread: the end of this scope must take away
            // one link, not both.
            ScoppedThreadLinker inner(L"B");
            ScoppedThreadLinker other(L"A");
            // The identifier first in sort order is given, not the one linked last.
            EXPECT_EQ(getCurrentThreadRegisteredId(), L"A");
        }
        EXPECT_EQ(getCurrentThreadRegisteredId(), L"B");
        // Unregistering an identifier that was not linked must leave the others as they are.
        unregisterCurrentThread(L"never");
    }
    EXPECT_EQ(getCurrentThreadRegisteredId(), L"");
}

TEST(ThreadLinks, AnIdentifierNoThreadWorksForIsForgotten)
{
    using namespace Utils::Log;
    std::size_t first = 0;
    for (int i = 0; i < 500; ++i) {
        ScoppedThreadLinker linker(L"gone-" + std::to_wstring(i));
        // Taken while the first identifier is linked. Each later round links one new identifier,
        // so an equal count means that the earlier ones were dropped; if they were kept, the last
        // round would see 499 more.
        if (i == 0)
            first = linkedIdentifierCount();
        else
            EXPECT_EQ(linkedIdentifierCount(), first) << i;
    }
    EXPECT_LE(linkedIdentifierCount(), first);
    {
        ScoppedThreadLinker outer(L"kept");
        {
            ScoppedThreadLinker inner(L"kept");
            ScoppedThreadLinker other(L"another");
        }
        // Still linked through the outer scope, after a new identifier came.
        ScoppedThreadLinker next(L"newer");
        EXPECT_EQ(getCurrentThreadRegisteredId(), L"kept");
    }
    EXPECT_EQ(getCurrentThreadRegisteredId(), L"");
    // The bound leaves room for one identifier above the first loop's count, so it does not demand
    // that each is dropped the moment its scope ends.
    EXPECT_LE(linkedIdentifierCount(), first + 1);
}

namespace {

// Notes the link and the name its thread had on the first pass. The count goes up before the two
// strings are written, so a test may read them only after stop() has returned, not on seeing the
// count change.
struct Counter : Utils::Threading::Routine {
    std::atomic<int> passes{0};
    std::wstring linkedId;
    std::string name;
    void thread_routine() override
    {
        if (passes++ == 0) {
            linkedId = Utils::Log::getCurrentThreadRegisteredId();
            name = Utils::Threading::currentThreadName();
        }
    }
};

}

TEST(Threads, InheritTheLinkAndStopWhenAsked)
{
    Counter counter;
    std::unique_ptr<Utils::Threading::Thread> thread;
    {
        // Alive only while the thread is created and gone before it starts: the identifier checked
        // below must therefore have been taken in create(), not in start().
        Utils::Log::ScoppedThreadLinker linker(L"handle-7");
        thread.reset(Utils::Threading::Thread::create(&counter, "WORK"));
    }
    EXPECT_TRUE(thread->isStopped());
    thread->start(0, 1);
    // Called right after the start, yet the one pass asked for must still be made, as the count
    // below checks.
    thread->stop();
    EXPECT_EQ(counter.passes, 1);
    EXPECT_EQ(counter.linkedId, L"handle-7");
    EXPECT_EQ(counter.name.substr(0, 8), "   WORK:");
    EXPECT_TRUE(thread->isStopped());
    // The same object starts again. Its first pass runs at once and brings the count to 2; the
    // stop then cuts short a pause of a minute.
    thread->start(60000, -1);
    thread->stop();
    EXPECT_EQ(counter.passes, 2) << "stop ends the wait between passes";
}

namespace {

// Counts its passes and the most bodies that ever ran it at the same moment; asked to, it
// stops its own thread from inside a pass.
struct Overlaps : Utils::Threading::Routine {
    // How many threads are inside the routine now; it must be back at 0 once stop() has returned.
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> passes{0};
    std::atomic<bool> stopsItself{false};
    // Not owned; the test sets it after create() and before the first start, since a pass may call
    // through it.
    Utils::Threading::Thread *thread = nullptr;
    void thread_routine() override
    {
        const int now = ++inside;
        int seen = most;
        // Raises the maximum without a lock. A failed exchange reloads seen, so with now = 2 and
        // seen = 1 the loop either stores 2 or finds that another thread has stored at least 2 and
        // ends.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++passes;
        // Runs on the very thread being stopped, so stop() can return only if it does not wait for
        // that thread's end here.
        if (stopsItself)
            thread->stop();
        // Gives way while still counted as inside, which makes an overlap of two bodies more
        // likely to be seen.
        std::this_thread::yield();
        --inside;
    }
};

}

// A service thread is restarted on one thread (a link found re-established) while another
// stops it (the handle closed): every pair of calls returns, one body at most ever runs,
// and the thread ends as the calls asked and starts again after.
TEST(Threads, StartedAndStoppedFromTwoThreadsAtOnce)
{
    // The state after both calls. Either stands for pairs whose result depends on which call came
    // last.
    enum class End { Running, Stopped, Either };
    using Thread = Utils::Threading::Thread;
    // These lambdas capture nothing, so they convert to the plain function pointers of Case.
    const auto start = [](Thread *thread) { thread->start(0, -1); };
    const auto stop = [](Thread *thread) { thread->stop(); };
    const auto cancel = [](Thread *thread) { thread->cancel(); };
    struct Case {
        const char *name;
        void (*first)(Thread *);
        void (*second)(Thread *);
        bool stopsItself;
        End end;
    };
    const Case cases[] = {
        {"a start and a stop", start, stop, false, End::Either},
        {"two stops", stop, stop, false, End::Stopped},
        {"two starts", start, start, false, End::Running},
        {"a stop and a cancel", stop, cancel, false, End::Stopped},
        {"a start of a run that stops itself, and a stop", start, stop, true, End::Either},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Overlaps routine;
        std::unique_ptr<Thread> thread(Thread::create(&routine, "TWICE"));
        routine.thread = thread.get();
        // An overlap depends on timing, so each pair is tried many times on the same object, which
        // also tests its restarts.
        for (int round = 0; round < 60; ++round) {
            // Off during the start, so that the thread does not stop itself before the pair's
            // turn; the case's own value follows.
            routine.stopsItself = false;
            thread->start(0, -1);
            routine.stopsItself = c.stopsItself;
            Thread *t = thread.get();
            callBothAtOnce([t, &c] { c.first(t); }, [t, &c] { c.second(t); });
            if (c.end != End::Either) {
                // The thread was started before the pair, so two starts must leave it running, and
                // a stop with another stop or a cancel must leave it stopped.
                EXPECT_EQ(thread->isStopped(), c.end == End::Stopped) << "round " << round;
            }
            // Whatever the pair left behind, this stop must end it: no body may be inside the
            // routine afterwards, and the next round starts from rest.
            thread->stop();
            EXPECT_TRUE(thread->isStopped()) << "round " << round;
            EXPECT_EQ(routine.inside, 0) << "round " << round;
        }
        EXPECT_EQ(routine.most, 1) << "two bodies ran the routine at once";
        routine.stopsItself = false;
        // Read while the thread is stopped, so exactly one more pass is expected from the single
        // run below.
        const int before = routine.passes;
        ASSERT_EQ(thread->start(0, 1), 0);
        thread->stop();
        EXPECT_EQ(routine.passes, before + 1) << "the thread starts again after";
    }
}

TEST(Threads, ReadersShareAndWritersWait)
{
    std::unique_ptr<Utils::Threading::RWLock> lock(Utils::Threading::RWLock::create());
    std::atomic<bool> written{false};
    // Declared outside the block on purpose. The destructor of a future from std::async waits for
    // its task; inside the block it would run before the read lock is released, and the writer
    // waiting for that lock would never finish.
    std::future<void> writer;
    {
        Utils::Threading::ScopedRLock first(lock);
        // The second reader must get in while the first still holds the lock; were readers
        // exclusive, the get() below would hang.
        auto second = std::async(std::launch::async, [&] {
            Utils::Threading::ScopedRLock reader(lock);
            return true;
        });
        EXPECT_TRUE(second.get());
        writer = std::async(std::launch::async, [&] {
            Utils::Threading::ScopedWLock exclusive(lock);
            written = true;
        });
        // The writer must still be waiting after 50 ms, as the read lock is held until the end of
        // the block.
        EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        EXPECT_FALSE(written);
    }
    // The block's end released the read lock, so the writer can finish; the flag is read only
    // after that.
    writer.get();
    EXPECT_TRUE(written);
}

TEST(CacheFields, OneFieldAtATime)
{
    // A file that does not exist yet gives null, not an error.
    EXPECT_TRUE(Utils::getCacheField(L"device.json", "electronicReceiptsCount").isNull());
    Utils::setCacheField(L"device.json", "electronicReceiptsCount", Json::Value(3));
    Utils::setCacheField(L"device.json", "additionalHeader", Json::Value("строка 1\nстрока 2"));
    // Rewrites one field; the header written between the two must survive it.
    Utils::setCacheField(L"device.json", "electronicReceiptsCount", Json::Value(4));
    EXPECT_EQ(Utils::getCacheField(L"device.json", "electronicReceiptsCount").asInt(), 4);
    EXPECT_EQ(Utils::getCacheField(L"device.json", "additionalHeader").asString(), "строка 1\nстрока 2");
    EXPECT_TRUE(Utils::getCacheField(L"device.json", "absent").isNull());
    const std::string file = Utils::OSUtils::cacheFile(L"device.json").str();
    std::ifstream input(file);
    std::string first;
    std::getline(input, first);
    // The file is indented text: the brace stands alone on the first line and fields start with a
    // tab.
    EXPECT_EQ(first, "{");
    std::string second;
    std::getline(input, second);
    EXPECT_EQ(second[0], '\t');
    // The temporary stream closes at the end of this statement, so the next call finds the broken
    // text on disk. A file that does not parse is started over: the new field is there, the
    // earlier ones are gone.
    std::ofstream(file, std::ios::trunc) << "not json";
    Utils::setCacheField(L"device.json", "receiptSizeIsUsed", Json::Value(true));
    EXPECT_TRUE(Utils::getCacheField(L"device.json", "receiptSizeIsUsed").asBool());
    EXPECT_TRUE(Utils::getCacheField(L"device.json", "electronicReceiptsCount").isNull());
}

// A disk that fills up while a field is written: the file keeps the fields cached before (the
// receipt's extra header among them), not a file cut short that the next write starts over.
TEST(CacheFields, AWriteOnAFullDiskKeepsTheFieldsCachedBefore)
{
    Utils::setCacheField(L"full.json", "additionalHeader", Json::Value("строка 1"));
    Utils::setCacheField(L"full.json", "electronicReceiptsCount", Json::Value(3));
    const std::string file = Utils::OSUtils::cacheFile(L"full.json").str();
    {
        const FullDisk full(16);
        // Without the limit in force the write below would succeed and the test would show
        // nothing.
        ASSERT_TRUE(full.isSet());
        Utils::setCacheField(L"full.json", "electronicReceiptsCount", Json::Value(4));
    }
    // The new contents go to a file beside the old one, ending in .new; a failed write must not
    // leave it behind.
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
    EXPECT_EQ(Utils::getCacheField(L"full.json", "electronicReceiptsCount").asInt(), 3);
    // The limit ended with its scope, so this write succeeds and must still find the header from
    // before.
    Utils::setCacheField(L"full.json", "electronicReceiptsCount", Json::Value(5));
    EXPECT_EQ(Utils::getCacheField(L"full.json", "additionalHeader").asString(), "строка 1");
    EXPECT_EQ(Utils::getCacheField(L"full.json", "electronicReceiptsCount").asInt(), 5);
}

// A field that cannot be written says why in the log: a file that cannot be made is told apart
// from one the disk had no room for (whose text is the system's); after three failed attempts the
// write is given up, and the fields cached before stay.
TEST(CacheFields, AFailedWriteTellsWhyItFailed)
{
    const std::string logPath = Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log");
    // Returns what was logged after the given byte offset. The file is read in binary so that
    // offsets agree with file_size(), and an offset at the end gives an empty string.
    const auto logSince = [&](std::size_t from) {
        std::ifstream in(logPath, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return from < text.size() ? text.substr(from) : std::string();
    };
    const auto count = [](const std::string &text, const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // Makes the cache file with the value 3, which the failed write below must keep.
    Utils::setCacheField(L"failing.json", "electronicReceiptsCount", Json::Value(3));
    const std::string file = Utils::OSUtils::cacheFile(L"failing.json").str();

    // The new file cannot be made: a folder stands where it would go.
    std::filesystem::create_directory(file + ".new");
    std::size_t from = std::filesystem::file_size(logPath);
    Utils::setCacheField(L"failing.json", "electronicReceiptsCount", Json::Value(4));
    // The folder has to go, or the symbolic link further down could not be made under the same
    // name.
    std::filesystem::remove(file + ".new");
    std::string log = logSince(from);
    // Each of the three attempts logs its failed opening once, then the giving up is logged once;
    // no write began, so there is no writing error.
    EXPECT_EQ(count(log, "Ошибка создания/открытия файла кеша (std::ofstream) ..."), 3u) << log;
    EXPECT_EQ(count(log, "Ошибка при записи кеша"), 0u) << log;
    EXPECT_EQ(count(log, "Не удалось призвести запись в файл кеша ..."), 1u) << log;

    EXPECT_EQ(Utils::getCacheField(L"failing.json", "electronicReceiptsCount").asInt(), 3);

    // Made, but the disk has no room for it (the new file is the full device once; the failed
    // attempt takes it away, and the next attempt writes a file of its own).
    std::filesystem::create_symlink("/dev/full", file + ".new");
    // Measured again, so the messages of the first failure are not counted a second time.
    from = std::filesystem::file_size(logPath);
    Utils::setCacheField(L"failing.json", "electronicReceiptsCount", Json::Value(5));
    log = logSince(from);
    // /dev/full opens normally and fails on writing with the system's "no space" error. The first
    // attempt logs it and removes the link, the second writes an ordinary file: one error, one
    // success, value 5.
    EXPECT_EQ(count(log, "Ошибка при записи кеша: No space left on device"), 1u) << log;
    EXPECT_EQ(count(log, "Ошибка создания/открытия файла кеша"), 0u) << log;
    EXPECT_EQ(count(log, "Файл кеша успешно записан ..."), 1u) << log;
    EXPECT_EQ(Utils::getCacheField(L"failing.json", "electronicReceiptsCount").asInt(), 5);
}

namespace {

// Loads the system's zlib and keeps its version function. The pointer may be called only while the
// library is loaded, so the test calls it before unload().
class ZlibLibrary : public Utils::DynamicLibrary {
public:
    using Version = const char *(*)();
    void loadMethods() override { version = loadMethod<Version>("zlibVersion"); }
    std::vector<std::wstring> libraryNames() const override { return {L"libz.so.1"}; }
    Version version = nullptr;
};

// Inherits the library name, so the file itself is found and the failure comes from binding the
// function.
class MissingFunctionLibrary : public ZlibLibrary {
public:
    void loadMethods() override { loadMethod<Version>("no_such_function"); }
    bool silent() const override { return true; }
};

}

TEST(DynamicLibraries, LoadBindAndFail)
{
    ZlibLibrary zlib;
    // The folder does not exist, so the library must come from the system's own search.
    zlib.load(L"/nonexistent");
    EXPECT_TRUE(zlib.isLoaded());
    EXPECT_EQ(zlib.activeLibraryName(), L"libz.so.1");
    EXPECT_NE(zlib.version(), nullptr);
    zlib.unload();
    EXPECT_FALSE(zlib.isLoaded());
    MissingFunctionLibrary missing;
    try {
        missing.load(L"");
        FAIL();
    } catch (const Utils::NotLoadedException &e) {
        EXPECT_EQ(e.code(), 14);
    }
    // Opening had succeeded, so this checks that the failed binding closed the library again.
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_THROW(Utils::GUILibrary::instance()->load(L"/nonexistent"), Utils::NotLoadedException);
}

// The Qt loaders name one file each and bind nothing: where the library is on the system it
// loads under that name, elsewhere the load fails as any loader's does (code 14). Debian 12 has
// no Qt 4; Qt 5 only where a package brought it.
TEST(DynamicLibraries, TheQtLoadersMakeTheirLibraryResidentOrFailCleanly)
{
    struct Case {
        // Not owned: each points to the shared instance of its loader.
        Utils::DynamicLibrary *loader;
        const wchar_t *name;
    };
    const Case cases[] = {
        {Utils::Qt4CoreLibrary::instance(), L"libQtCore.so.4"},
        {Utils::Qt4NetworkLibrary::instance(), L"libQtNetwork.so.4"},
        {Utils::Qt4GuiLibrary::instance(), L"libQtGui.so.4"},
        {Utils::Qt5CoreLibrary::instance(), L"libQt5Core.so.5"},
        {Utils::Qt5NetworkLibrary::instance(), L"libQt5Network.so.5"},
        {Utils::Qt5GuiLibrary::instance(), L"libQt5Gui.so.5"},
        {Utils::Qt5WidgetsLibrary::instance(), L"libQt5Widgets.so.5"},
    };
    for (const Case &c : cases) {
        const std::string name = Utils::Encodings::to_char(c.name, Utils::Encodings::UTF8);
        EXPECT_EQ(c.loader->libraryNames(), std::vector<std::wstring>{c.name}) << name;
        // Both outcomes pass, but each must be complete: loaded under the expected name, or
        // refused with code 14 and left unloaded.
        try {
            c.loader->load(L"");
            EXPECT_TRUE(c.loader->isLoaded()) << name;
            EXPECT_EQ(c.loader->activeLibraryName(), c.name);
            // The instances are shared by the whole program, so each is left unloaded for whoever
            // uses it next.
            c.loader->unload();
        } catch (const Utils::NotLoadedException &e) {
            EXPECT_EQ(e.code(), 14) << name;
            EXPECT_FALSE(c.loader->isLoaded()) << name;
        }
    }
}
