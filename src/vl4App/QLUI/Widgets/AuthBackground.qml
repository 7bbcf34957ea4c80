import QtQuick
import vl4App

// Background of the sign-in and lock pages: the kitchen picture cropped to
// fill, darkened, and lightened a little in the light theme.
Item {
    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        // Decoded off the GUI thread: the page is up before the picture.
        asynchronous: true
        source: "qrc:/icons/background.png"
    }

    Rectangle {
        anchors.fill: parent
        color: "#AA000000"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.isDark ? "transparent" : "#19FFFFFF"
    }
}
