// The life of a driver handle through the Objective-C class IRvk, against the stub device.
#import <Foundation/Foundation.h>
#include <stdio.h>
#include <stdlib.h>

#import "IRvk.h"
#include "librvk10_constants.h"

static int failures = 0;

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

static void lifeCycle(void)
{
    IRvk *driver = [[IRvk alloc] init];
    CHECK([[driver version] isEqualToString:@"10.10.8.0"]);
    CHECK([[driver wrapperVersion] isEqualToString:@"10.10.8.0"]);
    CHECK([driver isOpened] == NO);
    CHECK([driver setSettings:@"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555}"] == 0);
    CHECK([[driver getSettings] rangeOfString:@"\"IPAddress\" : \"127.0.0.1\""].location != NSNotFound);
    CHECK([[driver getSingleSetting:@"IPPort"] isEqualToString:@"5555"]);
    [driver setSingleSetting:@"IPPort" value:@"6000"];
    CHECK([driver applySingleSettings] == 0);
    CHECK([[driver getSingleSetting:@"IPPort"] isEqualToString:@"6000"]);
    NSString *journal = @"журнал 😀";
    [driver setSingleSetting:@"DocumentsJournalPath" value:journal];
    CHECK([driver applySingleSettings] == 0);
    CHECK([[driver getSingleSetting:@"DocumentsJournalPath"] isEqualToString:journal]);

    CHECK([driver beep] == -1);
    CHECK([driver errorCode] == LIBRVK_ERROR_CONNECTION_DISABLED);
    CHECK([[driver errorDescription] isEqualToString:@"Соединение не установлено"]);
    /* The register: the emulator beside the test (with_emulator.py). */
    const char *port = getenv("RVK10_EMULATOR_PORT");
    CHECK(port != NULL);
    [driver setSingleSetting:@"IPPort" value:[NSString stringWithUTF8String:port ? port : "0"]];
    CHECK([driver applySingleSettings] == 0);
    CHECK([driver open] == 0);
    CHECK([driver isOpened] == YES);
    CHECK([driver pingMarkingServer] == 0);
    CHECK([driver errorCode] == 0);
    CHECK([[driver errorRecommendation] length] == 0);

    /* Parameters of every type in; their TLV forms and the typed reads out. */
    const unsigned char raw[] = {0xDE, 0xAD};
    [driver setParam:1038 intParam:5];
    [driver setParam:1023 doubleParam:1.5];
    [driver setNonPrintableParam:1038 boolParam:YES];
    [driver setParam:1021 NSStringParam:@"Кассир"];
    [driver setParam:1162 NSDataParam:[NSData dataWithBytes:raw length:2]];
    [driver setParam:1203 NSStringParam:@""];
    [driver setUserParam:1021 NSStringParam:@"user"];
    CHECK([driver utilFormTlv] == 0);
    NSData *tlv = [driver getParamByteArray:LIBRVK_PARAM_TAG_VALUE];
    CHECK([tlv length] == 5 + 6 + 5 + 10 + 6);

    [driver setParam:LIBRVK_PARAM_TAG_NUMBER intParam:1059];
    CHECK([driver utilTagInfo] == 0);
    CHECK([[driver getParamString:LIBRVK_PARAM_TAG_NAME] isEqualToString:@"Предмет расчета"]);
    CHECK([driver getParamInt:LIBRVK_PARAM_TAG_TYPE] == 0);
    CHECK([driver getParamBool:LIBRVK_PARAM_TAG_IS_REPEATABLE] == YES);
    CHECK([driver isParamAvailable:LIBRVK_PARAM_TAG_NAME] == YES);
    CHECK([driver isParamAvailable:LIBRVK_PARAM_TEXT] == NO);

    [driver setParam:LIBRVK_PARAM_TAX_TYPE intParam:LIBRVK_TAX_VAT20];
    [driver setParam:LIBRVK_PARAM_SUM doubleParam:100.0];
    CHECK([driver utilCalcTax] == 0);
    CHECK([driver getParamDouble:LIBRVK_PARAM_SUM] == 16.67);

    /* A date set in the current calendar comes back the same to the second. */
    NSDate *moment = [NSDate dateWithTimeIntervalSince1970:1709294400];
    [driver setParam:1012 NSDateParam:moment];
    CHECK([driver utilFormTlv] == 0);
    NSData *dated = [driver getParamByteArray:LIBRVK_PARAM_TAG_VALUE];
    CHECK([dated length] == 8);
    [driver setParam:LIBRVK_PARAM_TAG_VALUE NSDataParam:[dated subdataWithRange:NSMakeRange(4, 4)]];
    [driver setParam:LIBRVK_PARAM_TAG_TYPE intParam:LIBRVK_TAG_TYPE_UNIX_TIME];
    CHECK([driver utilConvertTagValue] == 0);
    NSDate *back = [driver getParamDateTime:LIBRVK_PARAM_TAG_VALUE];
    CHECK(fabs([back timeIntervalSinceDate:moment]) < 1.0);

    CHECK([driver logWrite:@"Kitchen" level:2 message:@"from Objective-C"] == 0);
    CHECK([driver changeLabel:@"objc"] == 0);
    CHECK([driver close] == 0);
    CHECK([driver isOpened] == NO);
    [driver release];

    IRvk *named = [[IRvk alloc] initWithID:@"kitchen-objc"];
    CHECK([named errorCode] == 0);
    [named release];

    BOOL refused = NO;
    IRvk *bad = [IRvk alloc];
    @try {
        [bad initWithID:@"bad id"];
    } @catch (NSException *e) {
        refused = [[e name] isEqualToString:NSInvalidArgumentException] && [[e reason] isEqualToString:@"Invalid [id] format"];
    }
    CHECK(refused);
}

/* What the call of case `which` with the text raised: its reason when it is the refusal of
   a bad argument, nil when it raised nothing. */
static NSString *refusalOf(int which, IRvk *driver, NSString *text)
{
    @try {
        switch (which) {
        case 0: [driver setSettings:text]; break;
        case 1: [driver setSingleSetting:text value:@"6000"]; break;
        case 2: [driver setSingleSetting:@"IPPort" value:text]; break;
        case 3: [driver getSingleSetting:text]; break;
        case 4: [driver logWrite:text level:2 message:@"message"]; break;
        case 5: [driver logWrite:@"Kitchen" level:2 message:text]; break;
        case 6: [driver changeLabel:text]; break;
        case 7: [driver setParam:1021 NSStringParam:text]; break;
        case 8: [driver setUserParam:1021 NSStringParam:text]; break;
        case 9: [driver setNonPrintableParam:1021 NSStringParam:text]; break;
        case 10: [[IRvk alloc] initWithID:text]; break;
        }
    } @catch (NSException *e) {
        return [[e name] isEqualToString:NSInvalidArgumentException] ? [e reason] : @"another exception";
    }
    return nil;
}

/* The C interface reads a text up to its first NUL: a text argument that holds U+0000 is
   refused, naming the argument, and nothing of it reaches the handle. */
static void textsWithANulAreRefused(void)
{
    static const char *const arguments[] = {"settings", "name", "value", "name",  "tag", "message",
                                            "label",    "value", "value", "value", "id"};
    const unichar raw[] = {'{', '"', 'I', 'P', 'P', 'o', 'r', 't', '"', ':', '6', '0', '0', '0', '}', 0, 'x'};
    NSString *cut = [NSString stringWithCharacters:raw length:sizeof raw / sizeof raw[0]];
    IRvk *driver = [[IRvk alloc] init];
    CHECK([driver setSettings:@"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555}"] == 0);
    [driver setParam:1038 intParam:5];
    int which;
    for (which = 0; which < (int)(sizeof arguments / sizeof arguments[0]); ++which) {
        NSString *expected = [NSString stringWithFormat:@"Invalid [%s]: the text holds a NUL character", arguments[which]];
        NSString *reason = refusalOf(which, driver, cut);
        if (!reason || ![reason isEqualToString:expected]) {
            fprintf(stderr, "case %d (%s): %s\n", which, arguments[which], reason ? [reason UTF8String] : "taken");
            ++failures;
        }
    }
    CHECK([driver applySingleSettings] == 0);
    CHECK([[driver getSingleSetting:@"IPPort"] isEqualToString:@"5555"]);
    CHECK([driver utilFormTlv] == 0);
    CHECK([[driver getParamByteArray:LIBRVK_PARAM_TAG_VALUE] length] == 5);
    [driver release];
}

int main(void)
{
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    char home[] = "/tmp/rvk10-objc-XXXXXX";
    if (mkdtemp(home))
        setenv("RVK10_HOME", home, 1);
    lifeCycle();
    textsWithANulAreRefused();
    [[NSFileManager defaultManager] removeItemAtPath:[NSString stringWithUTF8String:home] error:NULL];
    [pool drain];
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
