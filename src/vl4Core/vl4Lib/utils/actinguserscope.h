#pragma once

// The user a flow acts for on the calling thread while its body runs, when
// that is not the terminal's signed-in user (a flow run for another device
// acts for the user that device signed in). Code that stamps rows with the
// current user (created_by, the outbox's updated_by) asks current() first.
//
// Thread-local: the scope covers only the thread that made it.
class ActingUserScope
{
public:
    // `userId` 0 means none: the signed-in user acts.
    explicit ActingUserScope(int userId);
    ~ActingUserScope();

    ActingUserScope(const ActingUserScope&) = delete;
    ActingUserScope& operator=(const ActingUserScope&) = delete;

    // The acting user's id on this thread, or 0.
    static int current();

private:
    int m_previous;
};
