#pragma once

#include <QtGlobal>

// The order of the loads of one thing (a list, a record) that run on threads
// of their own and may end in another order than they were asked for: a
// load is taken only when no load asked for after it was taken first, so
// that what was loaded never goes back to older rows. Whatever a dropped
// load would have brought, the later load taken before it read after it was
// asked for. Not locked: its owner calls it on one thread or under its lock.
class LoadOrder
{
public:
    // The number of a load asked for now.
    quint64 ask() { return ++m_asked; }
    // Whether the ended load `load` is to be taken; taking it drops every
    // load asked for before it that has not ended yet.
    bool take(quint64 load)
    {
        if (load <= m_taken)
            return false;
        m_taken = load;
        return true;
    }
    // Drops every load not taken yet (for a change its owner made itself,
    // which a load that read before it would undo); true where there was one
    // (it still ran, or its read failed): the owner then asks for a new load.
    bool dropUntaken()
    {
        const bool untaken = m_asked > m_taken;
        take(ask());
        return untaken;
    }

private:
    quint64 m_asked = 0;
    quint64 m_taken = 0;
};
