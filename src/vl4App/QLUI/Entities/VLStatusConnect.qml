import QtQuick
import vl4App

// Header button whose icon tells whether the cloud is reachable and, when
// terminal-to-terminal sync is configured, whether that link is up.
ImageButton {
    id: root

    required property bool httpConnected
    required property bool localSyncIsEnabled
    required property bool localSyncIsConnected

    size: "xl"
    source: {
        const cloud = root.httpConnected ? "connect-cloud" : "disconnect-cloud"
        if (!root.localSyncIsEnabled)
            return "qrc:/icons/connect/" + cloud + ".svg"
        const local = root.localSyncIsConnected ? "connect-mqtt" : "disconnect-mqtt"
        return "qrc:/icons/connect/" + cloud + "-" + local + ".svg"
    }
}
