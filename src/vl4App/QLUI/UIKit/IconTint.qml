import QtQuick

// A picture filled with one colour: the source's shape in `color` (the icon
// tints of the light theme, of a pressed button and of a button's text). The
// effect that draws it is made only while the tint is shown, from a document
// of its own, so that a screen without tints (the sign-in page in the dark
// theme) loads no graphical effects at all.
Item {
    id: root

    // The item whose picture is tinted.
    property Item source: null
    property color color: "transparent"

    Loader {
        id: _effect
        anchors.fill: parent
        active: root.visible
        // The software renderer draws no shader effects: a tinted picture
        // there, and in an item whose window (and renderer) is not known yet.
        source: root.GraphicsInfo.api === GraphicsInfo.Software || root.GraphicsInfo.api === GraphicsInfo.Unknown
                ? "IconTintImage.qml" : "IconTintEffect.qml"

        onLoaded: {
            item.source = Qt.binding(() => root.source)
            item.color = Qt.binding(() => root.color)
        }
    }
}
