#include "java_support.h"

#include <exception>
#include <vector>

#include "class_loader.h"

namespace Rvk10::Utils::Java {

namespace {

JavaVM *gJavaVM = nullptr;

constexpr wchar_t replacementCharacter = 0xFFFD;

int callIntMethod(JNIEnv *env, jobject object, const char *name)
{
    jclass cls = env->GetObjectClass(object);
    const jmethodID method = env->GetMethodID(cls, name, "()I");
    env->DeleteLocalRef(cls);
    if (!method) {
        env->ExceptionClear();
        return 0;
    }
    const int value = env->CallIntMethod(object, method);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return 0;
    }
    return value;
}

}

void setJavaVM(JavaVM *vm)
{
    gJavaVM = vm;
}

JavaVM *javaVM()
{
    return gJavaVM;
}

JNIEnv *jniEnv()
{
    if (!gJavaVM)
        return nullptr;
    JNIEnv *env = nullptr;
    const jint result = gJavaVM->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_6);
    if (result == JNI_EDETACHED) {
        JavaVMAttachArgs arguments{JNI_VERSION_1_6, nullptr, nullptr};
        if (gJavaVM->AttachCurrentThreadAsDaemon(reinterpret_cast<void **>(&env), &arguments) != JNI_OK)
            return nullptr;
        return env;
    }
    return result == JNI_OK ? env : nullptr;
}

jstring ws2js(const std::wstring &text)
{
    JNIEnv *env = jniEnv();
    std::vector<jchar> units;
    units.reserve(text.size() + 1);
    for (wchar_t wide : text) {
        auto c = static_cast<unsigned long>(static_cast<unsigned int>(wide));
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = replacementCharacter;
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (c >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(c));
        }
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::wstring js2ws(jstring text, bool deleteLocalRef)
{
    std::wstring result;
    if (!text)
        return result;
    JNIEnv *env = jniEnv();
    const jsize length = env->GetStringLength(text);
    // Room first: a failed allocation must not leave the VM's copy of the text taken.
    result.reserve(static_cast<std::size_t>(length));
    const jchar *units = env->GetStringChars(text, nullptr);
    for (jsize i = 0; units && i < length; ++i) {
        const jchar unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            result.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            result.push_back(replacementCharacter);
        } else {
            result.push_back(static_cast<wchar_t>(unit));
        }
    }
    if (units)
        env->ReleaseStringChars(text, units);
    if (deleteLocalRef)
        env->DeleteLocalRef(text);
    return result;
}

std::wstring argumentText(jstring text, const char *argument)
{
    std::wstring result = js2ws(text, false);
    if (result.find(L'\0') != std::wstring::npos)
        throw IllegalArgument(std::string("Invalid [") + argument + "]: the text holds a NUL character");
    return result;
}

jobject toDate(int year, int month, int day, int hour, int minute, int second)
{
    JNIEnv *env = jniEnv();
    jclass cls = ClassLoader::load("java/util/Date", false);
    if (!cls)
        return nullptr;
    const jmethodID constructor = env->GetMethodID(cls, "<init>", "(IIIIII)V");
    if (!constructor) {
        env->DeleteLocalRef(cls);
        return nullptr;
    }
    jobject date = env->NewObject(cls, constructor, year - 1900, month - 1, day, hour, minute, second);
    env->DeleteLocalRef(cls);
    return date;
}

jobject toDate(long seconds)
{
    JNIEnv *env = jniEnv();
    jclass cls = ClassLoader::load("java/util/Date", false);
    if (!cls)
        return nullptr;
    const jmethodID constructor = env->GetMethodID(cls, "<init>", "(J)V");
    jobject date = constructor ? env->NewObject(cls, constructor, static_cast<jlong>(seconds) * 1000) : nullptr;
    env->DeleteLocalRef(cls);
    return date;
}

void fromDate(jobject date, int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    if (!date)
        return;
    JNIEnv *env = jniEnv();
    if (year)
        *year = callIntMethod(env, date, "getYear") + 1900;
    if (month)
        *month = callIntMethod(env, date, "getMonth") + 1;
    if (day)
        *day = callIntMethod(env, date, "getDate");
    if (hour)
        *hour = callIntMethod(env, date, "getHours");
    if (minute)
        *minute = callIntMethod(env, date, "getMinutes");
    if (second)
        *second = callIntMethod(env, date, "getSeconds");
}

std::wstring getException()
{
    JNIEnv *env = jniEnv();
    if (!env || !env->ExceptionCheck())
        return {};
    jthrowable exception = env->ExceptionOccurred();
    env->ExceptionClear();
    jclass throwable = ClassLoader::load("java/lang/Throwable", true);
    std::wstring text;
    if (throwable) {
        const jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
        if (toString)
            text = js2ws(static_cast<jstring>(env->CallObjectMethod(exception, toString)), true);
        env->DeleteLocalRef(throwable);
    }
    env->DeleteLocalRef(exception);
    return text;
}

std::wstring nativeLibraryPath()
{
    return {};
}

void throwCaughtException(JNIEnv *env) noexcept
{
    if (!env || env->ExceptionCheck())
        return;
    const char *className = "java/lang/RuntimeException";
    const char *message = "Unknown native exception";
    try {
        throw;
    } catch (const IllegalArgument &e) {
        className = "java/lang/IllegalArgumentException";
        message = e.what();
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
    }
    if (jclass cls = env->FindClass(className)) {
        env->ThrowNew(cls, message);
        env->DeleteLocalRef(cls);
    }
}

}

namespace {

void throwNamed(JNIEnv *env, const char *className, const char *message)
{
    if (jclass cls = env->FindClass(className)) {
        env->ThrowNew(cls, message);
        env->DeleteLocalRef(cls);
    }
}

}

void throwIllegalArgumentException(JNIEnv *env, const char *message)
{
    throwNamed(env, "java/lang/IllegalArgumentException", message);
}

void throwException(JNIEnv *env, const char *message)
{
    throwNamed(env, "java/lang/Exception", message);
}
