import QtQuick
import QtQuick.Controls.Basic
import vl4App

// What the main window makes right after its first frame: the header over the
// work screens, the hot-key plates, every page beyond the sign-in page and the
// support and keyboard dialogs. The window loads this document by its address, so that none of
// these screens is read, let alone built, before the sign-in page is on the
// screen. Everything here lives for the whole run; the handlers reach the
// window's page stack, hot keys and hint layer by their ids.
Item {
    id: root

    readonly property alias headerWidget: _header
    readonly property alias toolTips: toolTips
    readonly property alias loadingPage: _loadingPage
    readonly property alias blockPage: _blockPage
    readonly property alias departamentPage: _departamentPage
    readonly property alias ordersPage: _ordersPage
    readonly property alias receiptItemsPage: _receiptItemsPage
    readonly property alias recipePage: _recipePage
    readonly property alias settingsPage: _settingsPage
    readonly property alias supportDialog: _supportDialog
    readonly property alias secretMenu: _secretMenu
    readonly property alias keyboardDialog: _keyboardDialog

    // As large as the window: the plates are placed in window coordinates.
    ToolTips {
        id: toolTips
        objectName: "toolTips"
        width: window.width
        height: window.height
        z: 60
        isHeaderPopupOpened: _header.isPopupOpened
        isShowToolBarToolTip: window.pageValue("isScrollPageVisible", false)
    }

    HeaderWidget {
        id: _header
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
        cloudState: appCore.qmlEnv.cloudState || ({})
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

    LoadingPage {
        id: _loadingPage
        objectName: "loadingPage"
        visible: false

        onDbSynced: {
            hotKeys.forceActiveFocus()
            if (stack.currentItem === loadingPage)
                stack.push(blockPage)
        }
        onSupportClicked: window.openSupport()
    }

    BlockPage {
        id: _blockPage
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

    DepartamentPage {
        id: _departamentPage
        objectName: "departamentPage"
        visible: false
        isAppToolTipsOpened: window.isToolTipsOpened
        isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened
    }

    OrdersPage {
        id: _ordersPage
        objectName: "ordersPage"
        visible: false
        isAppToolTipsOpened: window.isToolTipsOpened
        isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened

        onChangeToReceiptItemsPage: (itemUuid) => window.jumpToReceiptItem(itemUuid)
    }

    ReceiptItemsPage {
        id: _receiptItemsPage
        objectName: "receiptItemsPage"
        visible: false
        isAppToolTipsOpened: window.isToolTipsOpened
        isGeneralShiftOpened: appCore.qmlEnv.isGeneralShiftOpened

        onRecipeClicked: (receiptItemData) => window.openRecipe(receiptItemData)
    }

    RecipePage {
        id: _recipePage
        objectName: "recipePage"
        visible: false

        onBackClicked: {
            stack.pop()
            if (window.isToolTipsOpened)
                toolTips.showToolTips()
        }
    }

    SettingsPage {
        id: _settingsPage
        objectName: "settingsPage"
        visible: false

        onBackClicked: {
            stack.pop()
            if (window.isToolTipsOpened)
                toolTips.showToolTips()
        }
    }

    SupportDialog {
        id: _supportDialog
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
        visibleRemoteSupportButton: !!appCore.remoteControlService
        remoteSupportActive: window.remoteSupportActive
        remoteSupportText: window.remoteSupportText

        onOpenRemoveDialogClicked: supportDialog.openAnswerDialog()
        // Only the user's action here starts (or ends) a session.
        onRemoteSupportClicked: {
            if (window.remoteSupportActive)
                appCore.remoteControlService.stop()
            else
                appCore.remoteControlService.start()
        }
        onAllStopAndRemove: window.removeDatabase()
    }

    SecretMenuDialog {
        id: _secretMenu
        objectName: "secretMenu"
        backgroundItem: window.contentItem
        visibleRemoveDB: window.isRemoveDbOffered
        useHttps: appCore.authPage.useHttps
        ignoreSslErros: appCore.authPage.ignoreSslErrors
        lvlPushLog: appCore.authPage.lvlPushLog
        codeChecker: function (code) { return appCore.authPage.checkServiceCode(code) }

        onSaveClicked: function (values) {
            appCore.dispatch("secret_menu", values, function (err, description) {
                _secretMenu.close()
                if (err)
                    Utils.showErrorDialog(stack, String(err),
                                          description === undefined || description === null
                                          ? "" : String(description))
                else
                    Utils.showSuccessDialog(stack, qsTr("Настройки применены"), "")
                hotKeys.forceActiveFocus()
            })
        }
        onRemoveDbClicked: {
            appCore.dispatch("remove_db", {}, function () {
                _secretMenu.close()
                window.popToAuthPage()
                hotKeys.forceActiveFocus()
            })
        }
    }

    VLKeyboardDialog {
        id: _keyboardDialog
        objectName: "keyboardDialog"
        backgroundItem: window.contentItem
    }
}
