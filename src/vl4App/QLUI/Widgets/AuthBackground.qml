import QtQuick
import vl4App

// Background of the sign-in and lock pages: the kitchen picture cropped to
// fill, darkened, and lightened a little in the light theme.
Item {
    // The picture is on the screen (or has failed to load): the background is
    // drawn whole.
    readonly property bool isWhole: _picture.status !== Image.Loading

    AuthBackgroundPicture {
        id: _picture
        anchors.fill: parent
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
