// IRvk: the C interface of the rvk10 driver library for Objective-C. One object owns one
// driver handle from its initialiser to dealloc.
#import <Foundation/Foundation.h>

@interface IRvk : NSObject {
    void *handle;
}

- (id)init;
- (id)initWithID:(NSString *)identifier;
- (void)dealloc;
- (NSString *)version;
- (NSString *)wrapperVersion;
- (int)logWrite:(NSString *)tag level:(int)level message:(NSString *)message;
- (int)changeLabel:(NSString *)label;
- (BOOL)isOpened;
- (int)errorCode;
- (NSString *)errorDescription;
- (NSString *)errorRecommendation;
- (void)resetError;
- (int)setSettings:(NSString *)settings;
- (NSString *)getSettings;
- (void)setSingleSetting:(NSString *)name value:(NSString *)value;
- (NSString *)getSingleSetting:(NSString *)name;

- (void)setParam:(int)paramId intParam:(unsigned int)value;
- (void)setUserParam:(int)paramId intParam:(unsigned int)value;
- (void)setNonPrintableParam:(int)paramId intParam:(unsigned int)value;
- (void)setParam:(int)paramId boolParam:(BOOL)value;
- (void)setUserParam:(int)paramId boolParam:(BOOL)value;
- (void)setNonPrintableParam:(int)paramId boolParam:(BOOL)value;
- (void)setParam:(int)paramId doubleParam:(double)value;
- (void)setUserParam:(int)paramId doubleParam:(double)value;
- (void)setNonPrintableParam:(int)paramId doubleParam:(double)value;
- (void)setParam:(int)paramId NSStringParam:(NSString *)value;
- (void)setUserParam:(int)paramId NSStringParam:(NSString *)value;
- (void)setNonPrintableParam:(int)paramId NSStringParam:(NSString *)value;
- (void)setParam:(int)paramId NSDataParam:(NSData *)value;
- (void)setUserParam:(int)paramId NSDataParam:(NSData *)value;
- (void)setNonPrintableParam:(int)paramId NSDataParam:(NSData *)value;
- (void)setParam:(int)paramId NSDateParam:(NSDate *)value;
- (void)setUserParam:(int)paramId NSDateParam:(NSDate *)value;
- (void)setNonPrintableParam:(int)paramId NSDateParam:(NSDate *)value;
- (unsigned int)getParamInt:(int)paramId;
- (BOOL)getParamBool:(int)paramId;
- (double)getParamDouble:(int)paramId;
- (NSString *)getParamString:(int)paramId;
- (NSData *)getParamByteArray:(int)paramId;
- (NSDate *)getParamDateTime:(int)paramId;
- (BOOL)isParamAvailable:(int)paramId;

// The entries that take only the handle, each returning the C result.
#define RVK10_COMMAND(entry, method, kind, wrapper) -(int)wrapper;
#include "rvk10_commands.h"
#undef RVK10_COMMAND

@end
