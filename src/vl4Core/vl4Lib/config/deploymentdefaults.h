#pragma once

#include <QString>

// Values that a deployment sets for its own installation and that the
// configuration sections fall back to when the stored section lacks them.
// Each value is looked up, in this order:
//   1. the environment variable named below, when it is set (even to "");
//   2. the key named below in the application's settings (QSettings);
//   3. the documented built-in default.
// Values are read once and kept; invalidate() makes the next call read again.
//
// | value                | environment variable       | settings key                     | built-in default        |
// |----------------------|----------------------------|----------------------------------|-------------------------|
// | support phone        | VL_SUPPORT_PHONE           | deployment/support_phone         | "+7 800 000-00-00"      |
// | remote-support host  | VL_REMOTE_SUPPORT_HOST     | deployment/remote_support_host   | "http://127.0.0.1:3000" |
// | remote-support token | VL_REMOTE_SUPPORT_TOKEN    | deployment/remote_support_token  | empty (none built in)   |
// | MQTT broker host     | VL_MQTT_HOST               | deployment/mqtt_host             | "127.0.0.1"             |
// | MQTT broker password | VL_MQTT_PASSWORD           | deployment/mqtt_password         | "Pwlqzex7"              |
// | local sync network   | VL_LOCAL_SYNC_NETWORK      | deployment/local_sync_network    | "lan"                   |
//
// The token and the password are secrets: never log them.
class DeploymentDefaults
{
public:
    static QString supportPhone();
    static QString remoteSupportHost();
    static QString remoteSupportToken();
    static QString mqttHost();
    static QString mqttPassword();
    // Where the terminals find each other: "lan" (the terminal's own network
    // interfaces) or "loopback" (this machine only: for test and
    // demonstration runs, which must not reach any other device).
    static QString localSyncNetwork();

    // Forgets the values read so far (after a deployment setting changed).
    static void invalidate();
};
