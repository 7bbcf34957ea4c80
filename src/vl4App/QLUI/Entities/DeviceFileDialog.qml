import QtQuick
import Qt.labs.platform as Platform

// The native open-file dialog of the device settings form.
Platform.FileDialog {
    id: root

    signal picked(url file)
    signal done()

    fileMode: Platform.FileDialog.OpenFile
    onAccepted: {
        root.picked(root.file)
        root.done()
    }
    onRejected: root.done()
}
