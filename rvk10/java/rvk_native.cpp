// The native side of the Java class suite10.rvk.RvkNative over the C interface.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fiscal_printer/handle_accessors.h"
#include "java_support.h"
#include "librvk10.h"
#include "utils/encodings.h"

using namespace Rvk10::Utils;
using namespace Rvk10::Utils::Java;

namespace {

// What a zero handle gives where a number is expected: the code of the unknown error.
constexpr int zeroHandleResult = 15;

void *handleOf(jlong handle)
{
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(handle));
}

jlong javaHandle(void *handle)
{
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(handle));
}

jboolean javaBool(bool value)
{
    return value ? JNI_TRUE : JNI_FALSE;
}

std::vector<unsigned char> bytesOf(JNIEnv *env, jbyteArray array)
{
    // Copied into room made first: a failed allocation leaves no array elements taken.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(env->GetArrayLength(array)));
    if (!bytes.empty())
        env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte *>(bytes.data()));
    env->DeleteLocalRef(array);
    return bytes;
}

// A call of the C interface on a handle with one text: its result, or the zero handle's.
int textCall(JNIEnv *env, jlong handle, jstring text, const char *argument, int (*call)(void *, const wchar_t *))
{
    return guarded(env, 0, [&] {
        if (!handle)
            return zeroHandleResult;
        return call(handleOf(handle), argumentText(text, argument).c_str());
    });
}

struct DateFields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

DateFields fieldsOf(jobject date)
{
    DateFields fields;
    fromDate(date, &fields.year, &fields.month, &fields.day, &fields.hour, &fields.minute, &fields.second);
    return fields;
}

void throwForCreate(JNIEnv *env, int result)
{
    if (result == -2)
        throwIllegalArgumentException(env, "Invalid [id] format");
    else
        throwException(env, "Can`t create driver handle");
}

}

extern "C" {

// Every native method runs its body through guarded(): a C++ exception becomes a pending
// Java exception and the method returns the neutral value given.

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *)
{
    setJavaVM(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_initLibrary(JNIEnv *env, jclass, jobject context)
{
    guarded(env, [&] { librvk_init_library(context); });
}

JNIEXPORT jlong JNICALL Java_suite10_rvk_RvkNative_create(JNIEnv *env, jclass)
{
    return guarded(env, jlong(0), [&] {
        void *handle = nullptr;
        const int result = librvk_create(&handle);
        if (result != 0) {
            throwForCreate(env, result);
            return jlong(0);
        }
        return javaHandle(handle);
    });
}

JNIEXPORT jlong JNICALL Java_suite10_rvk_RvkNative_createWithID(JNIEnv *env, jclass, jstring id)
{
    return guarded(env, jlong(0), [&] {
        void *handle = nullptr;
        const int result = librvk_create_with_id(&handle, argumentText(id, "id").c_str());
        if (result != 0) {
            throwForCreate(env, result);
            return jlong(0);
        }
        return javaHandle(handle);
    });
}

JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_destroy(JNIEnv *env, jclass, jlong handle)
{
    guarded(env, [&] {
        if (!handle)
            return;
        void *copy = handleOf(handle);
        librvk_destroy(&copy);
    });
}

JNIEXPORT jint JNICALL Java_suite10_rvk_RvkNative_showProperties(JNIEnv *env, jclass, jlong handle, jint flags, jlong parent)
{
    return guarded(env, jint(0), [&] { return jint(librvk_show_properties(handleOf(handle), flags, handleOf(parent))); });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_version(JNIEnv *env, jclass)
{
    return guarded(env, jstring(nullptr),
                   [&] { return ws2js(Encodings::to_wchar(librvk_get_version_string(), Encodings::UTF8)); });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_wrapperVersion(JNIEnv *env, jclass)
{
    return guarded(env, jstring(nullptr), [&] { return ws2js(Encodings::to_wchar("10.10.8.0", Encodings::UTF8)); });
}

JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_logWrite(JNIEnv *env, jclass, jlong handle, jstring tag, jint level, jstring message)
{
    guarded(env, [&] {
        librvk_log_write_ex(handleOf(handle), argumentText(tag, "tag").c_str(), level,
                            argumentText(message, "message").c_str());
    });
}

JNIEXPORT jint JNICALL Java_suite10_rvk_RvkNative_changeLabel(JNIEnv *env, jclass, jlong handle, jstring label)
{
    return textCall(env, handle, label, "label", librvk_change_label);
}

JNIEXPORT jboolean JNICALL Java_suite10_rvk_RvkNative_isOpened(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jboolean(JNI_FALSE),
                   [&] { return handle ? javaBool(librvk_is_opened(handleOf(handle)) != 0) : jboolean(JNI_FALSE); });
}

JNIEXPORT jint JNICALL Java_suite10_rvk_RvkNative_setSettings(JNIEnv *env, jclass, jlong handle, jstring settings)
{
    return textCall(env, handle, settings, "settings", librvk_set_settings);
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_getSettings(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jstring(nullptr), [&] { return handle ? ws2js(getSettings(handleOf(handle))) : nullptr; });
}

JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_setSingleSetting(JNIEnv *env, jclass, jlong handle, jstring name, jstring value)
{
    guarded(env, [&] {
        if (!handle || !name || !value)
            return;
        librvk_set_single_setting(handleOf(handle), argumentText(name, "name").c_str(),
                                  argumentText(value, "value").c_str());
    });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_getSingleSetting(JNIEnv *env, jclass, jlong handle, jstring name)
{
    return guarded(env, jstring(nullptr),
                   [&] { return handle ? ws2js(getSingleSetting(handleOf(handle), argumentText(name, "name"))) : nullptr; });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_validateMergePositionsSupport(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jstring(nullptr),
                   [&] { return handle ? ws2js(validateMergePositionsSupport(handleOf(handle))) : nullptr; });
}

JNIEXPORT jint JNICALL Java_suite10_rvk_RvkNative_errorCode(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jint(0), [&] { return jint(handle ? getErrorCode(handleOf(handle)) : zeroHandleResult); });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_errorDescription(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jstring(nullptr), [&] { return handle ? ws2js(getErrorDescription(handleOf(handle))) : nullptr; });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_errorRecommendation(JNIEnv *env, jclass, jlong handle)
{
    return guarded(env, jstring(nullptr),
                   [&] { return handle ? ws2js(getErrorRecommendation(handleOf(handle))) : nullptr; });
}

JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_resetError(JNIEnv *env, jclass, jlong handle)
{
    guarded(env, [&] {
        if (handle)
            librvk_reset_error(handleOf(handle));
    });
}

// One family of setters: the Java methods set<Family>Int, IntI, Bool, Double, String,
// ByteArray and DateTime over the C entries librvk_set_<prefix>...
#define RVK10_JAVA_SETTERS(Family, prefix)                                                                             \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##Int(JNIEnv *env, jclass, jlong handle, jint id,     \
                                                                       jlong value)                                    \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (handle)                                                                                                \
                librvk_set_##prefix##int(handleOf(handle), id, static_cast<unsigned int>(value & 0xFFFFFFFF));         \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##IntI(JNIEnv *env, jclass, jlong handle, jint id,    \
                                                                        jint value)                                    \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (handle)                                                                                                \
                librvk_set_##prefix##int(handleOf(handle), id, static_cast<unsigned int>(value));                      \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##Bool(JNIEnv *env, jclass, jlong handle, jint id,    \
                                                                        jboolean value)                                \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (handle)                                                                                                \
                librvk_set_##prefix##bool(handleOf(handle), id, value == JNI_TRUE ? 1 : 0);                            \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##Double(JNIEnv *env, jclass, jlong handle, jint id,  \
                                                                          jdouble value)                               \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (handle)                                                                                                \
                librvk_set_##prefix##double(handleOf(handle), id, value);                                              \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##String(JNIEnv *env, jclass, jlong handle, jint id,  \
                                                                          jstring value)                               \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (handle && value)                                                                                       \
                librvk_set_##prefix##str(handleOf(handle), id, argumentText(value, "value").c_str());                  \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##ByteArray(JNIEnv *env, jclass, jlong handle,        \
                                                                             jint id, jbyteArray value)                \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (!handle || !value)                                                                                     \
                return;                                                                                                \
            const std::vector<unsigned char> bytes = bytesOf(env, value);                                              \
            librvk_set_##prefix##bytearray(handleOf(handle), id, bytes.empty() ? nullptr : bytes.data(),               \
                                           static_cast<int>(bytes.size()));                                            \
        });                                                                                                            \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_suite10_rvk_RvkNative_set##Family##DateTime(JNIEnv *env, jclass, jlong handle, jint id, \
                                                                            jobject value)                             \
    {                                                                                                                  \
        guarded(env, [&] {                                                                                             \
            if (!handle || !value)                                                                                     \
                return;                                                                                                \
            const DateFields f = fieldsOf(value);                                                                      \
            librvk_set_##prefix##datetime(handleOf(handle), id, f.year, f.month, f.day, f.hour, f.minute, f.second);   \
        });                                                                                                            \
    }

RVK10_JAVA_SETTERS(Param, param_)
RVK10_JAVA_SETTERS(UserParam, user_param_)
RVK10_JAVA_SETTERS(NonPrintableParam, non_printable_param_)

JNIEXPORT jlong JNICALL Java_suite10_rvk_RvkNative_getParamInt(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jlong(0),
                   [&] { return handle ? static_cast<jlong>(getInt(handleOf(handle), id)) : jlong(zeroHandleResult); });
}

JNIEXPORT jboolean JNICALL Java_suite10_rvk_RvkNative_getParamBool(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jboolean(JNI_FALSE),
                   [&] { return handle ? javaBool(getBool(handleOf(handle), id)) : jboolean(JNI_FALSE); });
}

JNIEXPORT jdouble JNICALL Java_suite10_rvk_RvkNative_getParamDouble(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jdouble(0),
                   [&] { return handle ? getDouble(handleOf(handle), id) : static_cast<jdouble>(zeroHandleResult); });
}

JNIEXPORT jstring JNICALL Java_suite10_rvk_RvkNative_getParamString(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jstring(nullptr), [&] { return handle ? ws2js(getString(handleOf(handle), id)) : nullptr; });
}

JNIEXPORT jbyteArray JNICALL Java_suite10_rvk_RvkNative_getParamByteArray(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jbyteArray(nullptr), [&]() -> jbyteArray {
        if (!handle)
            return nullptr;
        const std::vector<unsigned char> bytes = getByteArray(handleOf(handle), id);
        jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
        if (array && !bytes.empty())
            env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                    reinterpret_cast<const jbyte *>(bytes.data()));
        return array;
    });
}

JNIEXPORT jobject JNICALL Java_suite10_rvk_RvkNative_getParamDateTime(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jobject(nullptr), [&]() -> jobject {
        if (!handle)
            return nullptr;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        librvk_get_param_datetime(handleOf(handle), id, &year, &month, &day, &hour, &minute, &second);
        return toDate(year, month, day, hour, minute, second);
    });
}

JNIEXPORT jboolean JNICALL Java_suite10_rvk_RvkNative_isParamAvailable(JNIEnv *env, jclass, jlong handle, jint id)
{
    return guarded(env, jboolean(JNI_FALSE),
                   [&] { return handle ? javaBool(isParamAvailable(handleOf(handle), id)) : jboolean(JNI_FALSE); });
}

// The entries that take only the handle: a zero handle gives 0 without a call.
#define RVK10_COMMAND(entry, method, kind, wrapper)                                                                    \
    JNIEXPORT jint JNICALL Java_suite10_rvk_RvkNative_##wrapper(JNIEnv *env, jclass, jlong handle)                     \
    {                                                                                                                  \
        return guarded(env, jint(0), [&] { return jint(handle ? entry(handleOf(handle)) : 0); });                      \
    }
#include "rvk10_commands.h"
#undef RVK10_COMMAND

}
