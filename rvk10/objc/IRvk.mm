#import "IRvk.h"

#include <string>
#include <vector>

#include "fiscal_printer/handle_accessors.h"
#include "librvk10.h"
#include "utils/encodings.h"

using Rvk10::Utils::Encodings::to_char;
using Rvk10::Utils::Encodings::to_wchar;
using Rvk10::Utils::Encodings::UTF8;

namespace {

// The C interface takes texts that end at their first NUL: a text argument that holds U+0000
// would run there as its shorter beginning, so it is refused with an NSInvalidArgumentException
// that names the argument ("Invalid [settings]: the text holds a NUL character"). Each method
// checks its texts before it converts any of them.
void refuseNul(NSString *text, const char *argument)
{
    static NSCharacterSet *const nul = [[NSCharacterSet characterSetWithRange:NSMakeRange(0, 1)] retain];
    if (text && [text rangeOfCharacterFromSet:nul].location != NSNotFound)
        [NSException raise:NSInvalidArgumentException format:@"Invalid [%s]: the text holds a NUL character", argument];
}

// NSString to the wide text of the C interface (a nil string is the empty text).
std::wstring wideText(NSString *text)
{
    const char *utf8 = text ? [text UTF8String] : "";
    return to_wchar(utf8 ? utf8 : "", UTF8);
}

NSString *objcText(const std::wstring &text)
{
    return [NSString stringWithUTF8String:to_char(text, UTF8).c_str()];
}

// A date in the user's current calendar as the six fields of the C interface.
void dateFields(NSDate *date, int fields[6])
{
    NSDateComponents *parts = [[NSCalendar currentCalendar] components:252 fromDate:date];
    fields[0] = static_cast<int>([parts year]);
    fields[1] = static_cast<int>([parts month]);
    fields[2] = static_cast<int>([parts day]);
    fields[3] = static_cast<int>([parts hour]);
    fields[4] = static_cast<int>([parts minute]);
    fields[5] = static_cast<int>([parts second]);
}

}

#define RVK10_SETTER_FAMILY(selectorPrefix, cPrefix)                                                                   \
    -(void)selectorPrefix:(int)paramId intParam:(unsigned int)value                                                    \
    {                                                                                                                  \
        librvk_set_##cPrefix##int(handle, paramId, value);                                                             \
    }                                                                                                                  \
    -(void)selectorPrefix:(int)paramId boolParam:(BOOL)value                                                           \
    {                                                                                                                  \
        librvk_set_##cPrefix##bool(handle, paramId, value ? 1 : 0);                                                    \
    }                                                                                                                  \
    -(void)selectorPrefix:(int)paramId doubleParam:(double)value                                                       \
    {                                                                                                                  \
        librvk_set_##cPrefix##double(handle, paramId, value);                                                          \
    }                                                                                                                  \
    -(void)selectorPrefix:(int)paramId NSStringParam:(NSString *)value                                                 \
    {                                                                                                                  \
        if (value == nil || [value length] == 0)                                                                       \
            return;                                                                                                    \
        refuseNul(value, "value");                                                                                     \
        librvk_set_##cPrefix##str(handle, paramId, wideText(value).c_str());                                           \
    }                                                                                                                  \
    -(void)selectorPrefix:(int)paramId NSDataParam:(NSData *)value                                                     \
    {                                                                                                                  \
        if (value == nil || [value length] == 0)                                                                       \
            return;                                                                                                    \
        librvk_set_##cPrefix##bytearray(handle, paramId, static_cast<const unsigned char *>([value bytes]),            \
                                        static_cast<int>([value length]));                                             \
    }                                                                                                                  \
    -(void)selectorPrefix:(int)paramId NSDateParam:(NSDate *)value                                                     \
    {                                                                                                                  \
        if (value == nil)                                                                                              \
            return;                                                                                                    \
        int fields[6];                                                                                                 \
        dateFields(value, fields);                                                                                     \
        librvk_set_##cPrefix##datetime(handle, paramId, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]); \
    }

@implementation IRvk

- (id)init
{
    if (librvk_create(&handle) != 0)
        [[NSException exceptionWithName:NSInternalInconsistencyException reason:@"Can`t create driver handle" userInfo:nil] raise];
    return self;
}

- (id)initWithID:(NSString *)identifier
{
    refuseNul(identifier, "id");
    const int result = librvk_create_with_id(&handle, wideText(identifier).c_str());
    if (result == -2)
        [[NSException exceptionWithName:NSInvalidArgumentException reason:@"Invalid [id] format" userInfo:nil] raise];
    if (result != 0)
        [[NSException exceptionWithName:NSInternalInconsistencyException reason:@"Can`t create driver handle" userInfo:nil] raise];
    return self;
}

- (void)dealloc
{
    librvk_destroy(&handle);
    [super dealloc];
}

- (NSString *)version
{
    return [NSString stringWithUTF8String:librvk_get_version_string()];
}

- (NSString *)wrapperVersion
{
    return @"10.10.8.0";
}

- (int)logWrite:(NSString *)tag level:(int)level message:(NSString *)message
{
    refuseNul(tag, "tag");
    refuseNul(message, "message");
    return librvk_log_write_ex(handle, wideText(tag).c_str(), level, wideText(message).c_str());
}

- (int)changeLabel:(NSString *)label
{
    refuseNul(label, "label");
    return librvk_change_label(handle, wideText(label).c_str());
}

- (BOOL)isOpened
{
    return librvk_is_opened(handle) != 0;
}

- (int)errorCode
{
    return librvk_error_code(handle);
}

- (NSString *)errorDescription
{
    return objcText(Rvk10::Utils::getErrorDescription(handle));
}

- (NSString *)errorRecommendation
{
    return objcText(Rvk10::Utils::getErrorRecommendation(handle));
}

- (void)resetError
{
    librvk_reset_error(handle);
}

- (int)setSettings:(NSString *)settings
{
    refuseNul(settings, "settings");
    return librvk_set_settings(handle, wideText(settings).c_str());
}

- (NSString *)getSettings
{
    return objcText(Rvk10::Utils::getSettings(handle));
}

- (void)setSingleSetting:(NSString *)name value:(NSString *)value
{
    refuseNul(name, "name");
    refuseNul(value, "value");
    librvk_set_single_setting(handle, wideText(name).c_str(), wideText(value).c_str());
}

- (NSString *)getSingleSetting:(NSString *)name
{
    refuseNul(name, "name");
    return objcText(Rvk10::Utils::getSingleSetting(handle, wideText(name)));
}

RVK10_SETTER_FAMILY(setParam, param_)
RVK10_SETTER_FAMILY(setUserParam, user_param_)
RVK10_SETTER_FAMILY(setNonPrintableParam, non_printable_param_)

- (unsigned int)getParamInt:(int)paramId
{
    return librvk_get_param_int(handle, paramId);
}

- (BOOL)getParamBool:(int)paramId
{
    return librvk_get_param_bool(handle, paramId) != 0;
}

- (double)getParamDouble:(int)paramId
{
    return librvk_get_param_double(handle, paramId);
}

- (NSString *)getParamString:(int)paramId
{
    return objcText(Rvk10::Utils::getString(handle, paramId));
}

- (NSData *)getParamByteArray:(int)paramId
{
    const std::vector<unsigned char> bytes = Rvk10::Utils::getByteArray(handle, paramId);
    return [NSData dataWithBytes:bytes.data() length:bytes.size()];
}

- (NSDate *)getParamDateTime:(int)paramId
{
    int fields[6] = {0, 0, 0, 0, 0, 0};
    librvk_get_param_datetime(handle, paramId, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
    NSDateComponents *parts = [[[NSDateComponents alloc] init] autorelease];
    [parts setYear:fields[0]];
    [parts setMonth:fields[1]];
    [parts setDay:fields[2]];
    [parts setHour:fields[3]];
    [parts setMinute:fields[4]];
    [parts setSecond:fields[5]];
    return [[NSCalendar currentCalendar] dateFromComponents:parts];
}

- (BOOL)isParamAvailable:(int)paramId
{
    return librvk_is_param_available(handle, paramId) != 0;
}

#define RVK10_COMMAND(entry, method, kind, wrapper)                                                                    \
    -(int)wrapper                                                                                                      \
    {                                                                                                                  \
        return entry(handle);                                                                                          \
    }
#include "rvk10_commands.h"
#undef RVK10_COMMAND

@end
