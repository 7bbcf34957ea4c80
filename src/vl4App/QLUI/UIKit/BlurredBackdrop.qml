import QtQuick

// A blurred copy of `source` under a dialog's dim layer (or over the header
// while a dialog is open). Drawn only by renderers that draw shader effects:
// the software renderer draws none, and there the dim layer alone covers the
// screen. The effect is made only while it is shown, from a document of its
// own, so that nothing of the graphical effects is loaded otherwise.
Item {
    id: root

    property Item source: null
    property real radius: 0

    Loader {
        objectName: "blurEffect"
        anchors.fill: parent
        // Not before the renderer is known (an item in no window yet).
        active: root.visible && root.source !== null && root.GraphicsInfo.api !== GraphicsInfo.Software
                && root.GraphicsInfo.api !== GraphicsInfo.Unknown
        source: "BlurredBackdropEffect.qml"

        onLoaded: {
            item.source = Qt.binding(() => root.source)
            item.radius = Qt.binding(() => root.radius)
        }
    }
}
