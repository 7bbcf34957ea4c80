import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// Support panel that slides in from the right edge over the dimmed and
// blurred window: the terminal's identity, the support phone, the data
// removal behind a confirmation and the exit.
Dialog {
    id: root

    property var backgroundItem: T.ApplicationWindow.contentItem
    property var networkInfo
    property string pointName: ""
    property string terminalName: ""
    property string domain: ""
    property string partner: ""
    property string email: ""
    property string versioName: ""
    property string supportPhone: ""
    property bool visibleRemoveButton: false
    property bool visibleExitButton: false
    property bool visibleRemoteSupportButton: false
    property bool remoteSupportActive: false
    property string remoteSupportText: ""

    readonly property alias supportWidget: _supportWidget
    readonly property real _shownX: (parent ? parent.width : 0) - width - DpiSettings.scaling(8)

    signal openRemoveDialogClicked()
    signal allStopAndRemove()
    signal remoteSupportClicked()

    function openAnswerDialog() {
        _supportWidget.openAnswerDialog()
    }

    parent: T.Overlay.overlay
    x: _shownX
    y: parent ? (parent.height - height) / 2 : 0
    width: DpiSettings.scaling(428)
    height: DpiSettings.scaling(760)
    padding: 0
    modal: true
    dim: true

    background: Item {}

    T.Overlay.modal: Rectangle {
        color: "#AA000000"

        BlurredBackdrop {
            z: -1
            anchors.fill: parent
            source: root.backgroundItem ? root.backgroundItem : null
            radius: DpiSettings.scaling(48)
            visible: !!root.backgroundItem
        }
    }

    enter: Transition {
        NumberAnimation {
            property: "x"
            from: root.parent ? root.parent.width : 0
            to: root._shownX
            duration: 200
            easing.type: Easing.Linear
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "x"
            from: root._shownX
            to: root.parent ? root.parent.width : 0
            duration: 200
            easing.type: Easing.Linear
        }
    }

    contentItem: SupportWidget {
        id: _supportWidget
        objectName: "supportWidget"
        height: root.height
        pointName: root.pointName
        terminalName: root.terminalName
        domain: root.domain
        partner: root.partner
        email: root.email
        versioName: root.versioName
        supportPhone: root.supportPhone
        networkInfo: root.networkInfo
        visibleRemoveButton: root.visibleRemoveButton
        visibleExitButton: root.visibleExitButton
        visibleRemoteSupportButton: root.visibleRemoteSupportButton
        remoteSupportActive: root.remoteSupportActive
        remoteSupportText: root.remoteSupportText

        onOpenRemoveDialogClicked: root.openRemoveDialogClicked()
        onAllStopAndRemove: root.allStopAndRemove()
        onRemoteSupportClicked: root.remoteSupportClicked()
        onBackClicked: root.reject()
    }
}
