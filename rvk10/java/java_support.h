#pragma once

#include <jni.h>
#include <stdexcept>
#include <string>

namespace Rvk10::Utils::Java {

// The Java VM the library was loaded into.
void setJavaVM(JavaVM *vm);
JavaVM *javaVM();
// The calling thread's environment, attaching the thread as a daemon when needed.
JNIEnv *jniEnv();

// Texts between Java (UTF-16) and the C interface (UTF-32): characters outside the Basic
// Multilingual Plane travel as surrogate pairs on the Java side; an unpaired surrogate or a
// value that is no character becomes U+FFFD.
jstring ws2js(const std::wstring &text);
std::wstring js2ws(jstring text, bool deleteLocalRef);

// A bad argument of a native method: its guard throws it into Java as a
// java.lang.IllegalArgumentException with the text given.
class IllegalArgument : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A Java text for a text argument of the C interface (js2ws, the local reference kept). The
// C interface takes texts that end at their first NUL: a text that holds U+0000 would run
// there as its shorter beginning, so it is refused instead with an IllegalArgument that
// names the argument ("Invalid [settings]: ...").
std::wstring argumentText(jstring text, const char *argument);

// Dates as the six local-time fields of the Java VM's default time zone.
jobject toDate(int year, int month, int day, int hour, int minute, int second);
jobject toDate(long seconds);
void fromDate(jobject date, int *year, int *month, int *day, int *hour, int *minute, int *second);

// The text of the pending Java exception, taken and cleared; empty when none is pending.
std::wstring getException();
std::wstring nativeLibraryPath();

// Called in a catch block of a native method: the C++ exception caught becomes a pending
// java.lang.RuntimeException with its text, an IllegalArgument a pending
// java.lang.IllegalArgumentException (a Java exception already pending is left as it is),
// since a C++ exception that crosses into the Java VM ends the process.
void throwCaughtException(JNIEnv *env) noexcept;

// Runs the body of a native method: its result, or `neutral` with a pending Java exception
// when a C++ exception leaves the body.
template <typename Result, typename Body>
Result guarded(JNIEnv *env, Result neutral, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        throwCaughtException(env);
        return neutral;
    }
}

template <typename Body>
void guarded(JNIEnv *env, Body &&body) noexcept
{
    try {
        body();
    } catch (...) {
        throwCaughtException(env);
    }
}

}

void throwIllegalArgumentException(JNIEnv *env, const char *message);
void throwException(JNIEnv *env, const char *message);
