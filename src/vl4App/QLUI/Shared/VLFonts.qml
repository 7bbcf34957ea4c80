import QtQuick

// The program's own font: publishes its family name in `onest` once it is
// loaded (empty until then). The program registers the font at start (before
// any QML), every weight from its own file, and loading the same file a second
// time would register it again and lay out every text anew; so the Regular
// file is loaded here only when the family is not known yet.
Item {
    id: root

    // The family name of qrc:/fonts/Onest/Onest.ttf.
    readonly property string _family: "Onest"
    readonly property bool _registered: Qt.fontFamilies().indexOf(_family) >= 0

    readonly property string onest: _registered ? _family
                                                : _loader.status === FontLoader.Ready ? _loader.font.family : ""

    FontLoader {
        id: _loader
        source: root._registered ? "" : "qrc:/fonts/Onest/Onest.ttf"
    }
}
