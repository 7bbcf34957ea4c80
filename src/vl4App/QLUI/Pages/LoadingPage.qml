import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Shown while the local store is filled from the cloud after the domain
// sign-in; reports `dbSynced` when a sync pass ends while it is shown, or at
// once when the terminal is offline.
IPage {
    id: root

    signal dbSynced()
    signal supportClicked()

    function activate() {
        _helpPopup.open()
        if (appCore.qmlEnv && !appCore.qmlEnv.isOnline)
            root.dbSynced()
    }

    isScrollPageVisible: false
    visibleRemoveButton: false

    StackView.onActivated: root.activate()
    StackView.onDeactivating: _helpPopup.close()

    Connections {
        target: appCore.syncDBService ? appCore.syncDBService : null
        ignoreUnknownSignals: true
        function onSyncFinished() {
            if (root.visible)
                root.dbSynced()
        }
    }

    TextButton {
        objectName: "supportButton"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        type: "clear"
        size: "m"
        beforeIcon: "qrc:/icons/support-blue.svg"
        text: qsTr("Техническая поддержка")
        onClicked: root.supportClicked()
    }

    Column {
        anchors.centerIn: parent
        spacing: DpiSettings.scaling(32)

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: DpiSettings.scaling(350)
            height: DpiSettings.scaling(70)
            fillMode: Image.PreserveAspectFit
            source: Theme.isDark ? "qrc:/icons/logo/vl-logo-text-dark.svg" : "qrc:/icons/logo/vl-logo-text-light.svg"
        }

        Item {
            width: DpiSettings.scaling(350)
            height: DpiSettings.scaling(18)
        }

        VLWaiter {
            objectName: "loadingWaiter"
            anchors.horizontalCenter: parent.horizontalCenter
            width: DpiSettings.scaling(120)
            height: DpiSettings.scaling(120)
            visible: root.visible
        }

        Label {
            objectName: "loadingStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.Normal
            color: Theme.colorStrokeLight
            text: qsTr("Пожалуйста ожидайте...%1").arg(appCore.authPage ? appCore.authPage.loadingStatus : "")
            textFormat: Text.PlainText
        }
    }

    ImageButton {
        objectName: "helpButton"
        followsTheme: false
        x: DpiSettings.scaling(24)
        y: root.height - height - DpiSettings.scaling(24)
        size: "xs"
        type: "clear"
        source: "qrc:/icons/question_white.svg"
        onClicked: _helpPopup.open()
    }

    HelpPopup {
        id: _helpPopup
        x: DpiSettings.scaling(40)
        y: root.height - height - DpiSettings.scaling(58)
    }
}
