#pragma once

class QCoreApplication;

// Who the program is: organisation, name, version and the build properties
// that the environment reads back ("VERSION_CODE", "SHORT_APP_NAME" ("kt"
// marks the kitchen terminal), "LONG_APP_NAME"; all texts).
namespace AppIdentity {

constexpr const char* OrganizationName = "Velmora";
constexpr const char* ApplicationName = "Velmora Kitchen";
constexpr const char* ApplicationVersion = "2.0.0";
constexpr const char* VersionCode = "174";
constexpr const char* ShortAppName = "kt";
constexpr const char* LongAppName = "kitchen";

// The organisation domain; a build setting (VL_ORGANIZATION_DOMAIN).
const char* organizationDomain();

void apply(QCoreApplication& app);

} // namespace AppIdentity
