#pragma once

class AppEnv;
class LogicService;
class User;

// Brings the environment's shifts in line with a user who has just signed in:
// an empty general shift is filled with the newest general shift of the store
// (open or closed; a held one is never replaced), and the personal shift
// becomes the user's newest personal shift under that general shift, or an
// empty shift. Reads through the calling thread's connection when called off
// the GUI thread (the flows call it from their pool threads); a failing read
// throws its DBException, leaving what was stored before.
class SignInShifts
{
public:
    static void restore(AppEnv* env, LogicService* logic, const User& user);
};
