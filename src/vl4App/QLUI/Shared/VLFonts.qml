import QtQuick

// Loads the program's own font from the resources and publishes its family
// name in `onest` once it is loaded (empty until then).
Item {
    id: root

    readonly property string onest: _loader.status === FontLoader.Ready ? _loader.font.family : ""

    FontLoader {
        id: _loader
        source: "qrc:/fonts/Inter/Inter.ttf"
    }
}
