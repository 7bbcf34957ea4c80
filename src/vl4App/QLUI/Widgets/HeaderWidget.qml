import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import vl4App

// The bar over every work screen: logo, the tool bar of the three work pages
// (or a back button with the page title), the paging row, the user profile
// with its menu, the lock button and the connection status with its popup.
// It only reports what the user does; the main window decides what happens.
Item {
    id: root

    required property string firstname
    required property string lastname
    required property string post
    property bool httpIsConnected: false
    // The cloud state in words (QmlAppEnv's cloudState).
    property var cloudState: ({})
    required property bool localSyncIsEnabled
    required property string typeLocalSync
    required property bool localSyncIsConnected
    required property var localDeviceModel
    property string title: ""
    readonly property alias popupConnect: _statusPopup
    property var modelPopup: []
    required property int currentPage
    required property int allPages
    required property bool isScrollPageVisible
    required property bool isCanScrollNext
    required property bool isCanScrollPrev
    property bool isGeneralShiftOpened: true
    readonly property bool isPopupOpened: _userMenu.opened
    property int departamentsCount: 0
    property int ordersCount: 0
    property int receiptItemsCount: 0
    property bool isNeedBloor: false
    property var toolBarModel: []

    readonly property alias toolBar: _toolBar
    readonly property alias userMenu: _userMenu

    signal blockClicked()
    signal secretMenuCalled()
    signal prevClicked()
    signal nextClicked()
    signal settingsClicked()
    signal supportClicked()
    signal kitchenClicked()
    signal backClicked()
    signal toolBarClicked(string itemType)
    signal popupOpen()

    function openPopup() {
        _userMenu.open()
    }

    function closePopup() {
        _userMenu.close()
    }

    function moveVLToolBar() {
        _toolBar.moveCurrentIndex()
    }

    function nextPopupType() {
        _userMenu.next()
    }

    function keyEnterPressed() {
        _userMenu.keyEnterPressed()
    }

    function resetToolBar() {
        _toolBar.currentIndex = 0
        _toolBar.lastSavedIndex = 0
    }

    // The tabs with their counts; every count reads 0 while no general shift
    // is open. The highlight stays on the tab last chosen.
    function _rebuildToolBar() {
        const open = root.isGeneralShiftOpened
        root.toolBarModel = [
            { "name": qsTr("Цеха"), "number": open ? root.departamentsCount : 0, "type": "departments" },
            { "name": qsTr("Заказы"), "number": open ? root.ordersCount : 0, "type": "orders" },
            { "name": qsTr("Блюда"), "number": open ? root.receiptItemsCount : 0, "type": "receipt_items" }
        ]
        _toolBar.isModelChanged = true
        _toolBar.currentIndex = _toolBar.lastSavedIndex
        _toolBar.isModelChanged = false
    }

    function _activateMenuEntry(type) {
        _userMenu.close()
        if (type === "settings")
            root.settingsClicked()
        else if (type === "support")
            root.supportClicked()
        else if (type === "kitchen")
            root.kitchenClicked()
    }

    // A hidden header (the terminal locked) leaves no popup of its own open.
    onVisibleChanged: {
        if (!visible) {
            _userMenu.close()
            _statusPopup.close()
        }
    }

    onDepartamentsCountChanged: _rebuildToolBar()
    onOrdersCountChanged: _rebuildToolBar()
    onReceiptItemsCountChanged: _rebuildToolBar()
    onIsGeneralShiftOpenedChanged: _rebuildToolBar()
    // The tabs' names are made here, not bound: a language chosen anew
    // names them again.
    readonly property string uiLanguage: Qt.uiLanguage
    onUiLanguageChanged: _rebuildToolBar()
    Component.onCompleted: _rebuildToolBar()

    height: DpiSettings.scaling(64)

    RowLayout {
        id: _layout
        anchors.fill: parent
        spacing: DpiSettings.scaling(2)

        Rectangle {
            id: _leftBlock
            objectName: "headerLeftBlock"
            Layout.minimumWidth: DpiSettings.scaling(460)
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.colorBackgroundBasic
            radius: DpiSettings.scaling(12)

            Row {
                x: DpiSettings.scaling(12)
                height: parent.height
                spacing: DpiSettings.scaling(12)

                Item {
                    width: DpiSettings.scaling(40)
                    height: _leftBlock.height

                    Image {
                        y: DpiSettings.scaling(12)
                        width: DpiSettings.scaling(40)
                        height: DpiSettings.scaling(40)
                        source: "qrc:/icons/logo/vl-logo.svg"

                        VLClickCounter {
                            objectName: "logoClickCounter"
                            onTriggered: root.secretMenuCalled()
                        }
                    }
                }

                // A title longer than the row widens it up to the block's right
                // margin (the paging row is hidden here); only then is it cut.
                Row {
                    id: _backTitleRow
                    objectName: "backTitleRow"
                    visible: !root.isScrollPageVisible
                    width: Math.max(DpiSettings.scaling(252),
                                    Math.min(_titleRoom, _backButton.width + spacing + _headerTitle.implicitWidth))
                    height: DpiSettings.scaling(64)
                    spacing: DpiSettings.scaling(12)

                    readonly property real _titleRoom: _leftBlock.width - DpiSettings.scaling(12 + 40 + 12 + 12)

                    ImageButton {
                        id: _backButton
                        objectName: "backButton"
                        anchors.verticalCenter: parent.verticalCenter
                        size: "xs"
                        type: "primary"
                        source: Theme.isDark ? "qrc:/icons/arrow-back-white.svg" : "qrc:/icons/arrow-back-gray.svg"
                        onClicked: root.backClicked()
                    }

                    Label {
                        id: _headerTitle
                        objectName: "headerTitle"
                        height: parent.height
                        width: Math.max(0, _backTitleRow.width - _backButton.width - _backTitleRow.spacing)
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: DpiSettings.scaling(18)
                        font.weight: Font.Bold
                        color: Theme.colorTextPrimary
                        text: root.title
                        textFormat: Text.PlainText
                    }
                }

                Item {
                    visible: root.isScrollPageVisible
                    width: DpiSettings.scaling(386)
                    height: _leftBlock.height

                    VLToolBar {
                        id: _toolBar
                        objectName: "headerToolBar"
                        y: DpiSettings.scaling(12)
                        width: DpiSettings.scaling(386)
                        height: DpiSettings.scaling(40)
                        model: root.toolBarModel

                        onClicked: (index) => {
                            _toolBar.lastSavedIndex = index
                            if (index >= 0 && index < root.toolBarModel.length)
                                root.toolBarClicked(root.toolBarModel[index].type)
                        }
                    }
                }
            }

            Row {
                objectName: "pagingRow"
                visible: root.isScrollPageVisible
                x: _leftBlock.width - width - DpiSettings.scaling(12)
                y: DpiSettings.scaling(16)
                width: DpiSettings.scaling(129)
                height: DpiSettings.scaling(32)
                spacing: DpiSettings.scaling(8)

                ImageButton {
                    objectName: "prevButton"
                    size: "xs"
                    enabled: root.isCanScrollPrev
                    enabledColor: Theme.colorBackgroundMain
                    disabledColor: Theme.colorBackgroundMain
                    pressedColor: Theme.colorBackgroundSecondary
                    source: enabled ? "qrc:/icons/arrow-back-white.svg" : "qrc:/icons/arrow-back-disabled.svg"
                    onClicked: root.prevClicked()
                }

                Label {
                    objectName: "pageLabel"
                    width: DpiSettings.scaling(49)
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: DpiSettings.scaling(12)
                    font.weight: Font.Normal
                    color: Theme.colorTextSecondary
                    text: qsTr("стр %1/%2").arg(root.currentPage).arg(root.allPages)
                    textFormat: Text.PlainText
                }

                ImageButton {
                    objectName: "nextButton"
                    size: "xs"
                    enabled: root.isCanScrollNext
                    enabledColor: Theme.colorBackgroundMain
                    disabledColor: Theme.colorBackgroundMain
                    pressedColor: Theme.colorBackgroundSecondary
                    source: enabled ? "qrc:/icons/arrow-to-white.svg" : "qrc:/icons/arrow-to-disabled.svg"
                    onClicked: root.nextClicked()
                }
            }
        }

        UserProfile {
            id: _userProfile
            objectName: "userProfile"
            Layout.minimumWidth: DpiSettings.scaling(100)
            Layout.preferredWidth: DpiSettings.scaling(274)
            Layout.maximumWidth: DpiSettings.scaling(274)
            Layout.fillWidth: true
            Layout.fillHeight: true
            firstname: root.firstname
            lastname: root.lastname
            post: root.post

            onClicked: root.openPopup()

            VLPopup {
                id: _userMenu
                objectName: "userMenu"
                y: _userProfile.height
                model: root.modelPopup

                onOpened: root.popupOpen()
                onClicked: (type) => root._activateMenuEntry(type)
            }
        }

        ImageButton {
            objectName: "lockButton"
            Layout.minimumWidth: DpiSettings.scaling(64)
            size: "xl"
            source: "qrc:/icons/lock-blue.svg"
            onClicked: root.blockClicked()
        }

        VLStatusConnect {
            id: _statusButton
            objectName: "statusButton"
            Layout.minimumWidth: DpiSettings.scaling(64)
            httpConnected: root.httpIsConnected
            localSyncIsEnabled: root.localSyncIsEnabled
            localSyncIsConnected: root.localSyncIsConnected
            onClicked: _statusPopup.open()

            StatusConnectPopup {
                id: _statusPopup
                objectName: "statusPopup"
                x: _statusButton.width - width
                y: _statusButton.height
                httpConnected: root.httpIsConnected
                cloudState: root.cloudState
                localSyncIsEnabled: root.localSyncIsEnabled
                typeLocalSync: root.typeLocalSync
                localSyncIsConnected: root.localSyncIsConnected
                localDeviceModel: root.localDeviceModel
            }
        }
    }

    BlurredBackdrop {
        objectName: "headerBlur"
        anchors.fill: _layout
        source: _layout
        radius: DpiSettings.scaling(24)
        visible: root.isNeedBloor
    }
}
