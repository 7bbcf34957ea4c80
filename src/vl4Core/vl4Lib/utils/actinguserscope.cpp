/*
 * Swaps the calling thread's acting user id and restores the previous one, so scopes nest.
 */
#include "utils/actinguserscope.h"

namespace {

thread_local int actingUserId = 0;

} // namespace

ActingUserScope::ActingUserScope(int userId) : m_previous(actingUserId)
{
    actingUserId = userId;
}

ActingUserScope::~ActingUserScope()
{
    actingUserId = m_previous;
}

int ActingUserScope::current()
{
    return actingUserId;
}
