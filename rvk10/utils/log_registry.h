#pragma once

#include <cstddef>
#include <string>

namespace Rvk10::Utils::Log {

// Links threads to handle identifiers, so that a thread that works for a handle logs into
// that handle's own categories.
void registerCurrentThread(const std::wstring &id);
void unregisterCurrentThread(const std::wstring &id);
// The first identifier, in identifier order, that the calling thread is linked to; empty
// when none.
std::wstring getCurrentThreadRegisteredId();
// Whether that is the calling thread's identifier (as getCurrentThreadRegisteredId gives it).
bool isCurrentThreadRegisteredId(const std::wstring &id);
// The identifiers in the registry: those some thread is linked to now, and
// at most those that lost their last thread since a new identifier came.
std::size_t linkedIdentifierCount();

// Links the calling thread to an identifier for the length of a scope.
class ScoppedThreadLinker {
public:
    explicit ScoppedThreadLinker(const std::wstring &id);
    ~ScoppedThreadLinker();
    ScoppedThreadLinker(const ScoppedThreadLinker &) = delete;
    ScoppedThreadLinker &operator=(const ScoppedThreadLinker &) = delete;

private:
    std::wstring m_id;
};

}
