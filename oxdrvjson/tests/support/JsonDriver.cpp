/*
 * Passes a task through the driver's request and response pair and checks the answer's size and
 * terminator on the way.
 */
#include "support/JsonDriver.h"

#include "json/kkt_driver.h"
#include "support/Counterparts.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <stdexcept>

namespace oxtest {

std::string runTask(const std::string& task)
{
    const int size = kkt_driver::request(task.c_str());
    if (size < 1)
        throw std::runtime_error("request returned " + std::to_string(size));
    // The size includes the terminating zero. Filling with a non-zero byte makes the check of the
    // last byte meaningful: a zero there must have been written by response.
    std::string buffer(static_cast<std::size_t>(size), '\x7f');
    if (kkt_driver::response(buffer.data()) != 1)
        throw std::runtime_error("response gave no answer");
    if (buffer.back() != '\0')
        throw std::runtime_error("the answer is not terminated");
    buffer.pop_back();
    return buffer;
}

boost::json::value runTaskValue(const std::string& task)
{
    return boost::json::parse(runTask(task));
}

std::string configureDriver(const Emulator& emulator, const std::string& framing, const std::string& query)
{
    boost::json::object task{{"type", "configure"}, {"uri", emulator.uri(framing, query)}};
    return runTask(boost::json::serialize(task));
}

} // namespace oxtest
