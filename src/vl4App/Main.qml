import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import vl4App

// The kitchen terminal's window: one page stack whose depth has a fixed
// meaning (1 sign-in, 2 loading, 3 PIN lock, 4 the current work page, 5 and
// more the recipe or settings page), the header over the work screens, the
// hot keys, the tool-tip layer, the virtual keyboard and the support dialog.
// Every page is created once and kept for the whole run.
ApplicationWindow {
    id: window

    property bool isToolTipsOpened: false

    readonly property var currentPage: stack.currentItem

    // Only what the sign-in page needs is made before the first frame; the
    // other pages, the header and the dialogs follow right after it (or at
    // once when something asks for them earlier), and live for the whole run.
    property bool isDeferredReady: false

    function makeDeferred() {
        isDeferredReady = true
    }

    readonly property var loadingPage: _loadingPageLoader.item
    readonly property var blockPage: _blockPageLoader.item
    readonly property var departamentPage: _departamentPageLoader.item
    readonly property var ordersPage: _ordersPageLoader.item
    readonly property var receiptItemsPage: _receiptItemsPageLoader.item
    readonly property var recipePage: _recipePageLoader.item
    readonly property var settingsPage: _settingsPageLoader.item
    readonly property var supportDialog: _supportDialogLoader.item
    readonly property var secretMenu: _secretMenuLoader.item
    // The service menu offers the data removal until the first domain
    // sign-in of the run.
    property bool isRemoveDbOffered: true
    readonly property var keyboardDialog: _keyboardDialogLoader.item
    readonly property var headerWidget: _headerLoader.item

    // A member of the page on top, or `fallback` when it has none.
    function pageValue(name, fallback) {
        const page = stack.currentItem
        if (!page || page[name] === undefined || page[name] === null)
            return fallback
        return page[name]
    }

    // Calls a hook of the page on top when the page provides it.
    function callPage(name, argument) {
        const page = stack.currentItem
        if (page && typeof page[name] === "function") {
            if (argument === undefined)
                page[name]()
            else
                page[name](argument)
        }
    }

    function isInStack(page) {
        return stack.find(function (item) { return item === page }) !== null
    }

    // Back to the lock page; nothing happens before the PIN page was reached.
    function popToBlockPage() {
        if (stack.currentItem !== blockPage && isInStack(blockPage))
            stack.pop(blockPage)
    }

    function popToAuthPage() {
        if (stack.currentItem !== authPage)
            stack.pop(authPage)
    }

    function replaceWorkPage(page) {
        if (stack.depth < 4 || stack.currentItem === page)
            return
        stack.replace(stack.currentItem, page)
    }

    function openSupport() {
        makeDeferred()
        supportDialog.open()
        hotKeys.forceActiveFocus()
    }

    function openSecretMenu() {
        makeDeferred()
        secretMenu.open()
    }

    function lockTerminal() {
        toolTips.hideToolTips()
        if (stack.currentItem) {
            stack.currentItem.selectedIndex = -1
            stack.currentItem.selectedItem = null
        }
        headerWidget.resetToolBar()
        popToBlockPage()
    }

    function openRecipe(receiptItemData) {
        if (!receiptItemData)
            return
        appCore.recipepage.recipeWithRecipeChangeModel.updateByReceiptItemUuid(receiptItemData.uuid)
        recipePage.receiptItemComment = receiptItemData.comment
        recipePage.recipeChangeModel = receiptItemData.recipeChangeModel
        recipePage.receiptItemName = receiptItemData.name
        if (typeof receiptItemData.image === "string" && receiptItemData.image !== "")
            recipePage.receiptItemImage = receiptItemData.image
        else if (typeof receiptItemData.icon === "string" && receiptItemData.icon !== "")
            recipePage.receiptItemImage = receiptItemData.icon
        stack.push(recipePage)
    }

    function jumpToReceiptItem(itemUuid) {
        const index = appCore.receiptitemspage.receiptItemsViewModel.indexByUuid(itemUuid)
        if (index === -1)
            return
        headerWidget.moveVLToolBar()
        receiptItemsPage.moveToSelectedIndex(index)
    }

    // The work pages are at depth 4 and above; the general-shift dialog
    // belongs to them only.
    readonly property bool isOnWorkPages: stack.depth >= 4

    function showShiftClosedDialog() {
        Utils.showGeneralShiftClosedDialog(window.contentItem)
        if (headerWidget)
            headerWidget.isNeedBloor = true
    }

    function hideShiftClosedDialog() {
        Utils.hideGeneralShiftClosedDialog()
        if (headerWidget)
            headerWidget.isNeedBloor = false
    }

    // After the removal the terminal is as new: the sign-in page, nothing
    // over it, the shift dialog armed only by the next shift change.
    function removeDatabase() {
        appCore.dispatch("remove_db", {}, function () {
            appCore.departamentpage.disabled()
            appCore.orderspage.disabled()
            appCore.receiptitemspage.disabled()
            supportDialog.close()
            window.hideShiftClosedDialog()
            Utils.isCanOpenShiftDialog = false
            window.popToAuthPage()
            hotKeys.forceActiveFocus()
        })
    }

    onIsOnWorkPagesChanged: {
        if (!isOnWorkPages)
            hideShiftClosedDialog()
    }

    width: 1280
    height: 776
    visible: true
    title: qsTr("VELMORA KITCHEN V4")
    visibility: appCore.qmlEnv.isFullscreen ? Window.FullScreen : Window.AutomaticVisibility

    // The bundled interface font for every control, once it is loaded.
    font.family: _fonts.onest !== "" ? _fonts.onest : Qt.application.font.family

    background: Rectangle {
        color: Theme.colorBackgroundMain
    }

    VLFonts {
        id: _fonts
    }

    onFrameSwapped: {
        if (!isDeferredReady)
            Qt.callLater(window.makeDeferred)
    }

    Component.onCompleted: {
        Theme.theme = Qt.binding(function () { return appCore.settingspage.currentTheme })
        hotKeys.forceActiveFocus()
        appCore.setWindowSize(window.width, window.height, DpiSettings.dpi, Screen.primaryOrientation)
    }

    // A field the user types into: single-line and multi-line text inputs.
    function isTextInput(item) {
        return !!item && item.cursorPosition !== undefined && typeof item.selectAll === "function"
    }

    // The hot keys work whenever no text is being edited. Buttons, lists and
    // popups that take the keyboard focus when tapped hand it straight back,
    // so a tap never leaves the keypad dead.
    onActiveFocusItemChanged: {
        const item = window.activeFocusItem
        if (!item || item === hotKeys)
            return
        if (!window.isTextInput(item)) {
            hotKeys.forceActiveFocus()
            return
        }
        if (!appCore.qmlEnv.useVirtualKeyboard)
            return
        makeDeferred()
        if (item === keyboardDialog.keyboardArea)
            return
        keyboardDialog.textInput = item
        keyboardDialog.open()
    }

    Connections {
        target: appCore

        function onError(title, message) {
            Utils.showErrorDialog(stack, title, message === undefined || message === null ? "" : message)
        }
    }

    Connections {
        target: appCore.qmlEnv

        function onIsGeneralShiftOpenedChanged() {
            if (!appCore.qmlEnv.isGeneralShiftOpened && Utils.isCanOpenShiftDialog) {
                if (window.isOnWorkPages)
                    window.showShiftClosedDialog()
            } else {
                Utils.closeGeneralShiftClosedDialog()
                if (window.headerWidget)
                    window.headerWidget.isNeedBloor = false
            }
        }
    }

    ToolTips {
        id: toolTips
        objectName: "toolTips"
        anchors.fill: parent
        z: 60
        isHeaderPopupOpened: window.headerWidget ? window.headerWidget.isPopupOpened : false
        isShowToolBarToolTip: window.pageValue("isScrollPageVisible", false)
    }

    HotKeys {
        id: hotKeys
        objectName: "hotKeys"

        onNumpadNumberKeyPressed: (number) => window.callPage("numpadKeyPressed", number)
        onKeyPlusPressed: window.callPage("keyPlusPressed")
        onKeyMinusPressed: window.callPage("keyMinusPressed")
        onKeySlashPressed: {
            window.makeDeferred()
            if (!headerWidget.isPopupOpened && headerWidget.isScrollPageVisible)
                headerWidget.moveVLToolBar()
            else if (headerWidget.isPopupOpened)
                headerWidget.nextPopupType()
        }
        onKeyEnterPressed: {
            window.makeDeferred()
            if (headerWidget.isPopupOpened)
                headerWidget.keyEnterPressed()
            else
                window.callPage("keyEnterPressed")
        }
        onKeyCommaPressed: window.callPage("keyCommaPressed")
        onKeyZeroPressed: {
            window.makeDeferred()
            // Every page leaves the hint mode: the one on top now and the
            // one shown after the pop (on the sign-in, loading and PIN pages
            // nothing is popped).
            window.callPage("hideToolTips")
            window.popToBlockPage()
            window.callPage("hideToolTips")
            window.isToolTipsOpened = false
            toolTips.hideToolTips()
            // The tool-bar plate too, whichever page opened it.
            toolTips.hideToolBarToolTip()
            hotKeys.backSpaceCount = 0
            headerWidget.resetToolBar()
            window.callPage("keyZeroPressed")
        }
        onKeyAsteriskPressed: {
            window.makeDeferred()
            if (headerWidget.isPopupOpened)
                headerWidget.closePopup()
            else
                headerWidget.openPopup()
        }
        onBackSpaceToClosePressed: {
            window.makeDeferred()
            if (supportDialog.opened) {
                supportDialog.close()
                return
            }
            if (headerWidget.isPopupOpened) {
                headerWidget.closePopup()
                return
            }
            window.callPage("backSpaceToClosePressed")
        }
        onBackSpacePressed: {
            toolTips.showToolTips()
            window.callPage("showToolTips")
            window.isToolTipsOpened = true
        }
        onBackSpaceReleased: {
            toolTips.hideToolTips()
            window.callPage("hideToolTips")
            window.isToolTipsOpened = false
        }
    }

    Loader {
        id: _headerLoader
        // Over the pages, as the header itself.
        z: 50
        active: window.isDeferredReady
        sourceComponent: Component {
            HeaderWidget {
                id: header
                objectName: "header"
                z: 50
                x: DpiSettings.scaling(8)
                y: DpiSettings.scaling(8)
                width: window.width - DpiSettings.scaling(16)
                visible: stack.depth > 3

                title: window.pageValue("headerTitle", "")
                modelPopup: window.pageValue("modelPopup", [])
                isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened
                firstname: appCore.qmlEnv.userFirstname
                lastname: appCore.qmlEnv.userLastname
                post: appCore.qmlEnv.userRoleName
                httpIsConnected: appCore.qmlEnv.isOnline
                localSyncIsEnabled: !!appCore.localSyncDBService && appCore.localSyncDBService.enable === true
                typeLocalSync: appCore.localSyncDBService && typeof appCore.localSyncDBService.type === "string"
                               ? appCore.localSyncDBService.type : ""
                localSyncIsConnected: !!appCore.localSyncDBService && appCore.localSyncDBService.isConnect === true
                localDeviceModel: appCore.localSyncDBService && appCore.localSyncDBService.deviceModel
                                  ? appCore.localSyncDBService.deviceModel : null
                popupConnect.lastUpdate: appCore.qmlEnv.lastUpdate
                popupConnect.allOperationCount: appCore.authPage.countUnsyncEntity
                departamentsCount: appCore.departamentpage.allDepartamentsCount
                receiptItemsCount: appCore.receiptitemspage.allReceiptItemsCount
                ordersCount: appCore.orderspage.allOrdersValue
                isScrollPageVisible: window.pageValue("isScrollPageVisible", false)
                currentPage: window.pageValue("currentPage", 0)
                allPages: window.pageValue("allPages", 0)
                isCanScrollPrev: window.pageValue("isCanScrollPrev", false)
                isCanScrollNext: window.pageValue("isCanScrollNext", false)

                onKitchenClicked: {
                    stack.pop()
                    if (window.isToolTipsOpened) {
                        toolTips.showToolBarToolTip()
                        toolTips.showNextToolTip()
                        toolTips.showPrevToolTip()
                    }
                }
                onBackClicked: {
                    stack.pop()
                    if (window.isToolTipsOpened) {
                        toolTips.showToolBarToolTip()
                        toolTips.showNextToolTip()
                        toolTips.showPrevToolTip()
                    }
                }
                onBlockClicked: window.lockTerminal()
                onIsPopupOpenedChanged: {
                    if (!headerWidget.isPopupOpened)
                        toolTips.hideHeaderWidgetPopupToolTip()
                }
                onPopupOpen: {
                    if (window.isToolTipsOpened)
                        toolTips.showHeaderWidgetPopupToolTip()
                }
                onNextClicked: window.callPage("next")
                onPrevClicked: window.callPage("prev")
                onToolBarClicked: (itemType) => {
                    if (itemType === "departments")
                        window.replaceWorkPage(departamentPage)
                    else if (itemType === "orders")
                        window.replaceWorkPage(ordersPage)
                    else if (itemType === "receipt_items")
                        window.replaceWorkPage(receiptItemsPage)
                }
                onSettingsClicked: {
                    toolTips.hideToolBarToolTip()
                    toolTips.hideNextToolTip()
                    toolTips.hidePrevButnToolTip()
                    stack.push(settingsPage)
                }
                onSupportClicked: window.openSupport()
                onSecretMenuCalled: window.openSecretMenu()
            }
        }
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: authPage

        onCurrentItemChanged: hotKeys.forceActiveFocus()
    }

    AuthPage {
        id: authPage
        objectName: "authPage"
        visible: false

        onSecretMenuCalled: window.openSecretMenu()
        onSigned: {
            window.isRemoveDbOffered = false
            window.makeDeferred()
            if (stack.currentItem === authPage)
                stack.push(loadingPage)
        }
    }

    Loader {
        id: _loadingPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            LoadingPage {
                objectName: "loadingPage"
                visible: false

                onDbSynced: {
                    hotKeys.forceActiveFocus()
                    if (stack.currentItem === loadingPage)
                        stack.push(blockPage)
                }
                onSupportClicked: window.openSupport()
            }
        }
    }

    Loader {
        id: _blockPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            BlockPage {
                objectName: "blockPage"
                visible: false

                onUserSigned: {
                    if (stack.currentItem !== blockPage)
                        return
                    stack.push(departamentPage)
                    if (!appCore.qmlEnv.isGeneralShiftOpened)
                        window.showShiftClosedDialog()
                }
                onSupportClicked: window.openSupport()
            }
        }
    }

    Loader {
        id: _departamentPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            DepartamentPage {
                objectName: "departamentPage"
                visible: false
                isAppToolTipsOpened: window.isToolTipsOpened
                isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened
            }
        }
    }

    Loader {
        id: _ordersPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            OrdersPage {
                objectName: "ordersPage"
                visible: false
                isAppToolTipsOpened: window.isToolTipsOpened
                isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened

                onChangeToReceiptItemsPage: (itemUuid) => window.jumpToReceiptItem(itemUuid)
            }
        }
    }

    Loader {
        id: _receiptItemsPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            ReceiptItemsPage {
                objectName: "receiptItemsPage"
                visible: false
                isAppToolTipsOpened: window.isToolTipsOpened
                isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened

                onRecipeClicked: (receiptItemData) => window.openRecipe(receiptItemData)
            }
        }
    }

    Loader {
        id: _recipePageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            RecipePage {
                objectName: "recipePage"
                visible: false

                onBackClicked: {
                    stack.pop()
                    if (window.isToolTipsOpened)
                        toolTips.showToolTips()
                }
            }
        }
    }

    Loader {
        id: _settingsPageLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            SettingsPage {
                objectName: "settingsPage"
                visible: false

                onBackClicked: {
                    stack.pop()
                    if (window.isToolTipsOpened)
                        toolTips.showToolTips()
                }
            }
        }
    }

    Loader {
        id: _supportDialogLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            SupportDialog {
                id: supportDialog
                objectName: "supportDialog"
                backgroundItem: window.contentItem
                pointName: appCore.authPage.pointName
                terminalName: appCore.authPage.terminalName
                domain: appCore.authPage.domain
                partner: appCore.authPage.partner
                email: appCore.authPage.email
                networkInfo: appCore.authPage.networkInfo
                supportPhone: appCore.authPage.supportPhone
                versioName: appCore.authPage.longVersionString
                visibleRemoveButton: window.pageValue("visibleRemoveButton", false)
                visibleExitButton: true

                onOpenRemoveDialogClicked: supportDialog.openAnswerDialog()
                onAllStopAndRemove: window.removeDatabase()
            }
        }
    }

    Loader {
        id: _secretMenuLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            SecretMenuDialog {
                id: secretMenu
                objectName: "secretMenu"
                backgroundItem: window.contentItem
                visibleRemoveDB: window.isRemoveDbOffered
                useHttps: appCore.authPage.useHttps
                ignoreSslErros: appCore.authPage.ignoreSslErrors
                lvlPushLog: appCore.authPage.lvlPushLog
                codeChecker: function (code) { return appCore.authPage.checkServiceCode(code) }

                onSaveClicked: function (values) {
                    appCore.dispatch("secret_menu", values, function (err, description) {
                        secretMenu.close()
                        if (err)
                            Utils.showErrorDialog(stack, String(err),
                                                  description === undefined || description === null
                                                  ? "" : String(description))
                        hotKeys.forceActiveFocus()
                    })
                }
                onRemoveDbClicked: {
                    appCore.dispatch("remove_db", {}, function () {
                        secretMenu.close()
                        window.popToAuthPage()
                        hotKeys.forceActiveFocus()
                    })
                }
            }
        }
    }

    Loader {
        id: _keyboardDialogLoader
        active: window.isDeferredReady
        sourceComponent: Component {
            VLKeyboardDialog {
                id: keyboardDialog
                objectName: "keyboardDialog"
                backgroundItem: window.contentItem
            }
        }
    }
}
