import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The kitchen terminal's window: one page stack whose depth has a fixed
// meaning (1 sign-in, 2 loading, 3 PIN lock, 4 the current work page, 5 and
// more the recipe or settings page), the header over the work screens, the
// hot keys, the tool-tip layer, the virtual keyboard and the support dialog.
// Every page is created once and kept for the whole run.
ApplicationWindow {
    id: window

    property bool isToolTipsOpened: false
    // Remote support: a session runs (started from the support panel) and
    // what it last reported.
    property bool remoteSupportActive: false
    property string remoteSupportText: ""

    readonly property var currentPage: stack.currentItem

    // Only what the sign-in page needs is made before the first frame; the
    // other pages, the header and the dialogs follow right after it (or at
    // once when something asks for them earlier), and live for the whole run.
    property bool isDeferredReady: false

    // The sign-in page is drawn whole (its background picture is decoded off
    // the GUI thread and may come a frame after the page); the program's
    // first-frame report waits for it.
    readonly property bool isSignInPageWhole: authPage.isWhole

    function makeDeferred() {
        isDeferredReady = true
    }

    readonly property var _deferred: _deferredLoader.item
    readonly property var loadingPage: _deferred ? _deferred.loadingPage : null
    readonly property var blockPage: _deferred ? _deferred.blockPage : null
    readonly property var departamentPage: _deferred ? _deferred.departamentPage : null
    readonly property var ordersPage: _deferred ? _deferred.ordersPage : null
    readonly property var receiptItemsPage: _deferred ? _deferred.receiptItemsPage : null
    readonly property var recipePage: _deferred ? _deferred.recipePage : null
    readonly property var settingsPage: _deferred ? _deferred.settingsPage : null
    readonly property var supportDialog: _deferred ? _deferred.supportDialog : null
    readonly property var secretMenu: _deferred ? _deferred.secretMenu : null
    // The service menu offers the data removal until the first domain
    // sign-in of the run.
    property bool isRemoveDbOffered: true
    readonly property var keyboardDialog: _deferred ? _deferred.keyboardDialog : null
    readonly property var headerWidget: _deferred ? _deferred.headerWidget : null
    // The hot-key plates over the header's controls.
    readonly property var toolTips: _deferred ? _deferred.toolTips : null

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
        makeDeferred()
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

    // The window takes the screen: its free area, or the whole screen with
    // --use-fullscreen, also on a bare X server without a window manager
    // (a kiosk), where only a frameless window placed over the screen
    // covers it. The pages lay themselves out for the width they get.
    readonly property bool _covering: appCore.qmlEnv.isFullscreen
    x: _covering ? Screen.virtualX : Screen.virtualX + Math.max(0, (Screen.desktopAvailableWidth - width) / 2)
    y: _covering ? Screen.virtualY : Screen.virtualY + Math.max(0, (Screen.desktopAvailableHeight - height) / 2)
    width: _covering ? Screen.width : (Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 1280)
    height: _covering ? Screen.height : (Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 776)
    flags: _covering ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    visible: true
    title: qsTr("VELMORA KITCHEN V4")
    visibility: _covering ? Window.FullScreen : Window.AutomaticVisibility

    // The bundled interface font for every control, once it is loaded.
    font.family: _fonts.onest !== "" ? _fonts.onest : Qt.application.font.family

    background: Rectangle {
        color: Theme.colorBackgroundMain
    }

    VLFonts {
        id: _fonts
    }

    // Whether the frame being drawn shows the sign-in page whole, taken before
    // each synchronisation; the rest is made after such a frame, so that
    // making it never holds back the sign-in page's picture.
    property bool _isFrameWhole: false

    onAfterAnimating: {
        if (!isDeferredReady)
            _isFrameWhole = isSignInPageWhole
    }

    onFrameSwapped: {
        if (!isDeferredReady && _isFrameWhole)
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
            window.makeDeferred()
            toolTips.showToolTips()
            window.callPage("showToolTips")
            window.isToolTipsOpened = true
        }
        onBackSpaceReleased: {
            window.makeDeferred()
            toolTips.hideToolTips()
            window.callPage("hideToolTips")
            window.isToolTipsOpened = false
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

    Connections {
        target: appCore.remoteControlService ? appCore.remoteControlService : null
        ignoreUnknownSignals: true

        function onChangeStatus(status, data) {
            switch (status) {
            case "start":
                window.remoteSupportActive = true
                window.remoteSupportText = qsTr("Подключение к серверу поддержки…")
                break
            case "wait_connect_receiver":
                window.remoteSupportText = qsTr("Код сеанса: %1").arg(data)
                break
            case "video_receiver_connected":
            case "event_receiver_connected":
                window.remoteSupportText = qsTr("Оператор поддержки подключён")
                break
            case "error_start":
                window.remoteSupportActive = false
                window.remoteSupportText = String(data)
                break
            case "stop":
                window.remoteSupportActive = false
                window.remoteSupportText = ""
                break
            }
        }
    }

    // The header, the hot-key plates, the pages beyond the sign-in page and
    // the dialogs. The document is loaded by its address, so it is read only
    // when it is made.
    Loader {
        id: _deferredLoader
        // Over the pages, as the header.
        z: 50
        active: window.isDeferredReady
        source: "QLUI/Pages/DeferredScreens.qml"
    }
}
