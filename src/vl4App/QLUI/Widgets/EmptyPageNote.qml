import QtQuick
import vl4App

// What a work page shows while its list has nothing in it: a busy spinner
// while the first load runs, then one line that says the list is empty
// ("Нет заказов"). Nothing while the list has rows or `active` is false.
Item {
    id: root

    // The page's list model (its `isLoading` tells a load that runs).
    property var model: null
    // Rows the page's view shows.
    property int count: 0
    property bool active: true
    property string text: ""

    // Once a load has ended the page never shows the spinner again: later
    // reloads of an empty list keep the line.
    // The end of a load is read from the model itself, not from `isLoading`,
    // which depends on it.
    property bool _loadedOnce: false
    readonly property bool _modelLoading: !!model && model.isLoading === true
    readonly property bool isLoading: !_loadedOnce && _modelLoading
    readonly property bool isEmpty: active && count === 0 && !isLoading

    on_ModelLoadingChanged: {
        if (!_modelLoading && model)
            _loadedOnce = true
    }

    visible: active && count === 0

    VLWaiter {
        objectName: "emptyPageWaiter"
        anchors.centerIn: parent
        width: DpiSettings.scaling(64)
        height: DpiSettings.scaling(64)
        visible: root.isLoading
    }

    Text {
        objectName: "emptyPageText"
        anchors.centerIn: parent
        width: parent.width - DpiSettings.scaling(32)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: root.isEmpty
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: DpiSettings.scaling(20)
        font.weight: Font.DemiBold
        color: Theme.colorTextSecondary
    }
}
