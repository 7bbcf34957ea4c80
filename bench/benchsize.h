#pragma once

// How big a benchmark's work is (rows pulled, items reloaded, tasks, receipts,
// rounds), read from the environment so that one program measures how its
// cost grows:
//
//   VL_BENCH_SIZE_<NAME>=<n>  that benchmark's size itself (the name in upper
//                             case, dashes as underscores:
//                             VL_BENCH_SIZE_SYNC_PULL_APPLY=1000000);
//   VL_BENCH_SCALE=<f>        every benchmark at f times its default size
//                             (tools/run-benchmarks.sh runs some at 0.1, 1
//                             and 10).
//
// Without either the default is used and the BENCH line carries the plain
// name; a run asked for a size names it: "BENCH sync-pull-apply@10000: ...",
// so that lines at different sizes are told apart.
//
// Plain C++ (the driver benchmarks have no Qt).

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace detail {

inline std::string sizeVariable(const char* name)
{
    std::string variable = "VL_BENCH_SIZE_";
    for (const char* c = name; *c; ++c)
        variable += std::isalnum(static_cast<unsigned char>(*c)) ? char(std::toupper(static_cast<unsigned char>(*c))) : '_';
    return variable;
}

// A positive number from the environment, or 0 where the variable is unset;
// a value that is no positive number stops the program with a clear word
// rather than measuring some other size.
inline double positiveFromEnv(const std::string& variable)
{
    const char* text = std::getenv(variable.c_str());
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value > 0) || !std::isfinite(value)) {
        std::fprintf(stderr, "bench: %s=\"%s\" is not a positive number\n", variable.c_str(), text);
        std::exit(2);
    }
    return value;
}

} // namespace detail

// True where this run was asked for a size (either variable set).
inline bool sizeAsked(const char* name)
{
    return detail::positiveFromEnv(detail::sizeVariable(name)) > 0 || detail::positiveFromEnv("VL_BENCH_SCALE") > 0;
}

// The size benchmark `name` runs at: its own variable, else the default
// scaled, else the default; at least 1.
inline int benchSize(const char* name, int defaultSize)
{
    const double own = detail::positiveFromEnv(detail::sizeVariable(name));
    if (own > 0)
        return own < 1 ? 1 : int(std::lround(own));
    const double scale = detail::positiveFromEnv("VL_BENCH_SCALE");
    if (scale > 0) {
        const long scaled = std::lround(defaultSize * scale);
        return scaled < 1 ? 1 : int(scaled);
    }
    return defaultSize;
}

// The name for the BENCH line: "<name>@<size>" where the run was asked for a
// size, else the name alone.
inline std::string benchLabel(const char* name, int size)
{
    return sizeAsked(name) ? std::string(name) + "@" + std::to_string(size) : std::string(name);
}

} // namespace bench
