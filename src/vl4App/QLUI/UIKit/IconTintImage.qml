import QtQuick

// The tint drawn as a picture of its own, for the software renderer (which
// draws no shader effects): the source's picture read again at the size it
// was read, in `color` (see TintImageProvider). The source is an Image, or an
// item whose first Image fills it.
Item {
    id: root

    property Item source: null
    property color color: "transparent"

    function _imageOf(item) {
        if (!item)
            return null
        if (item.sourceSize !== undefined && item.source !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root._imageOf(item.children[i])
            if (found)
                return found
        }
        return null
    }

    readonly property Item _image: _imageOf(root.source)
    readonly property string _address: _image ? String(_image.source) : ""

    Image {
        objectName: "tintPicture"
        anchors.fill: parent
        fillMode: root._image ? root._image.fillMode : Image.Stretch
        sourceSize: root._image ? root._image.sourceSize : Qt.size(0, 0)
        source: root._address === "" ? "" : "image://tint/" + String(root.color).substring(1) + "/" + encodeURIComponent(root._address)
    }
}
