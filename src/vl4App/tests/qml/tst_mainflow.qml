import QtQuick
import QtQuick.Controls.Basic
import QtTest
import vl4App

// The main window's screen flow and hot-key routing, against a stand-in of
// the application core whose flows answer when the test says so. The page
// objects have no rows, so the work pages stay empty.
TestCase {
    id: testCase
    name: "MainFlow"
    when: windowShown
    visible: true

    property QtObject appCore: QtObject {
        id: fakeCore

        property var calls: []
        property var pending: []
        property var windowSize: null

        signal error(string title, string message)

        property QtObject qmlEnv: QtObject {
            property string domain: ""
            property bool isOnline: false
            property bool isGeneralShiftOpened: true
            property real lastUpdate: 0
            property string userFirstname: "Анна"
            property string userLastname: "Петрова"
            property string userRoleName: "Повар"
            property bool isFullscreen: false
            property bool useVirtualKeyboard: false
        }
        property QtObject authPage: QtObject {
            property string logo: ""
            property string shortVersionString: "2.0.0"
            property string longVersionString: "2.0.0-174-stable"
            property string loadingStatus: ""
            property int countUnsyncEntity: 12
            property string pointName: "Точка"
            property string terminalName: "Кухня"
            property string domain: "venue"
            property string partner: ""
            property string email: ""
            property string supportPhone: ""
            property var networkInfo: []
        }
        property QtObject settingspage: QtObject {
            property string currentTheme: "dark"
            property var langModel: [{ "name": "Русский", "action": "ru_RU" }]
            property var currentLang: langModel[0]
            function setLang(lang) {}
        }
        property QtObject syncDBService: QtObject {
            signal syncFinished()
        }
        property QtObject localSyncDBService: QtObject {}
        property QtObject departamentpage: QtObject {
            property int allDepartamentsCount: 3
            property var departmentsViewModel: null
            property int disabledCalls: 0
            function enabled() {}
            function disabled() { ++disabledCalls }
        }
        property QtObject orderspage: QtObject {
            property int allOrdersValue: 4
            property var ordersViewModel: null
            property bool isEnabledPackaged: false
            property bool isEnabledGiven: false
            property int disabledCalls: 0
            function enabled() {}
            function disabled() { ++disabledCalls }
        }
        property QtObject receiptitemspage: QtObject {
            property int allReceiptItemsCount: 5
            property int disabledCalls: 0
            function enabled() {}
            function disabled() { ++disabledCalls }
            property ListModel receiptItemsViewModel: ListModel {
                function indexByUuid(uuid) { return uuid === "known" ? 0 : -1 }
            }
        }
        property QtObject recipepage: QtObject {
            property ListModel recipeWithRecipeChangeModel: ListModel {
                property string loadedUuid: ""
                function updateByReceiptItemUuid(uuid) { loadedUuid = uuid }
            }
        }

        function setWindowSize(width, height, dpi, orientation) {
            windowSize = [width, height]
        }

        function dispatch(name, args, callback) {
            calls.push({ "name": name, "args": args })
            pending.push(callback)
        }

        function answer(value) {
            pending.shift()(value)
        }

        function lastCall() {
            return calls.length > 0 ? calls[calls.length - 1].name : ""
        }
    }

    Component {
        id: mainComponent
        Main {}
    }

    property var win: null

    function init() {
        fakeCore.calls = []
        fakeCore.pending = []
        fakeCore.qmlEnv.isOnline = false
        fakeCore.qmlEnv.isGeneralShiftOpened = true
        Utils.closeGeneralShiftClosedDialog()
        Utils.isCanOpenShiftDialog = false
        win = mainComponent.createObject(null)
        verify(win !== null)
        // The pages beyond the sign-in page, the header and the dialogs are
        // made right after the first frame.
        tryCompare(win, "isDeferredReady", true, 5000)
    }

    function cleanup() {
        Utils.closeGeneralShiftClosedDialog()
        win.destroy()
        win = null
    }

    function stack() { return findChild(win.contentItem, "pageStack") }
    function header() { return findChild(win.contentItem, "header") }
    function keys() { return findChild(win.contentItem, "hotKeys") }
    function page(name) { return findChild(win.contentItem, name) }

    // An object the window holds outside its content item (dialogs).
    function windowObject(name) {
        const objects = win.contentData
        for (let i = 0; i < objects.length; ++i) {
            if (objects[i] && objects[i].objectName === name)
                return objects[i]
            // Made after the first frame, in the document that a loader makes.
            const made = objects[i] ? objects[i].item : null
            if (made && made.data) {
                for (let j = 0; j < made.data.length; ++j) {
                    if (made.data[j] && made.data[j].objectName === name)
                        return made.data[j]
                }
            }
        }
        return null
    }

    function settle() {
        tryCompare(stack(), "busy", false)
    }

    // Sign-in to the domain (offline, so the loading page passes at once) and
    // the PIN; ends on the departments page.
    function signIn() {
        const auth = stack().currentItem
        auth.domainWidget.domain = "venue"
        auth.keyEnterPressed()
        compare(fakeCore.lastCall(), "auth_domain")
        fakeCore.answer(false)
        tryCompare(stack(), "depth", 3)
        settle()
        enterPin([1, 1, 1, 1])
        fakeCore.answer(false)
        settle()
        compare(stack().depth, 4)
    }

    function enterPin(digits) {
        for (const digit of digits)
            keys().numpadNumberKeyPressed(digit)
        compare(fakeCore.lastCall(), "auth_pin_code")
    }

    function test_signInRoad() {
        // The window takes the screen's free area.
        compare(JSON.stringify(fakeCore.windowSize),
                JSON.stringify([Screen.desktopAvailableWidth, Screen.desktopAvailableHeight]))
        compare(stack().depth, 1)
        compare(header().visible, false)
        // "0" before the PIN page changes no page and clears the hint mode.
        keys().backSpacePressed()
        compare(win.isToolTipsOpened, true)
        keys().keyZeroPressed()
        compare(stack().depth, 1)
        compare(win.isToolTipsOpened, false)

        signIn()
        compare(stack().currentItem, page("departamentPage"))
        compare(header().visible, true)
        compare(JSON.stringify(header().toolBarModel.map(entry => entry.number)), JSON.stringify([3, 4, 5]))
        compare(header().firstname, "Анна")
        compare(header().popupConnect.allOperationCount, 12)
        compare(header().localSyncIsEnabled, false)
    }

    // The hot-key plates are made after the first frame; a long press of
    // Backspace that comes before shows them all the same.
    function test_hintsHeldBeforeTheFirstFrameShowAtOnce() {
        const early = mainComponent.createObject(null)
        try {
            compare(early.isDeferredReady, false, "the rest is made only after the first frame")
            findChild(early.contentItem, "hotKeys").backSpacePressed()
            compare(early.isToolTipsOpened, true)
            verify(early.toolTips.openCount() > 0, "the hint mode shows its plates")
            findChild(early.contentItem, "hotKeys").backSpaceReleased()
            compare(early.toolTips.openCount(), 0)
        } finally {
            early.destroy()
        }
    }

    function test_loadingWaitsForSyncWhenOnline() {
        fakeCore.qmlEnv.isOnline = true
        const auth = stack().currentItem
        auth.domainWidget.domain = "venue"
        auth.keyEnterPressed()
        fakeCore.answer(false)
        settle()
        compare(stack().depth, 2)
        fakeCore.syncDBService.syncFinished()
        settle()
        compare(stack().depth, 3)
        compare(stack().currentItem, page("blockPage"))
        // A later pass with the loading page hidden pushes nothing more.
        fakeCore.syncDBService.syncFinished()
        settle()
        compare(stack().depth, 3)
    }

    function test_workPagesAndRecipe() {
        signIn()
        header().toolBarClicked("orders")
        settle()
        compare(stack().depth, 4)
        compare(stack().currentItem, page("ordersPage"))
        // An item the receipt items list does not hold changes nothing.
        page("ordersPage").changeToReceiptItemsPage("unknown")
        settle()
        compare(stack().currentItem, page("ordersPage"))
        header().toolBar.currentIndex = 1
        header().toolBar.lastSavedIndex = 1
        page("ordersPage").changeToReceiptItemsPage("known")
        settle()
        compare(stack().currentItem, page("receiptItemsPage"))
        compare(header().toolBar.currentIndex, 2)

        const recipe = page("recipePage")
        page("receiptItemsPage").recipeClicked({ "uuid": "u1", "comment": "без лука", "name": "Суп",
                                                 "image": "", "icon": "qrc:/icons/lock-blue.svg",
                                                 "recipeChangeModel": [] })
        settle()
        compare(stack().depth, 5)
        compare(fakeCore.recipepage.recipeWithRecipeChangeModel.loadedUuid, "u1")
        compare(recipe.receiptItemImage, "qrc:/icons/lock-blue.svg")
        compare(recipe.receiptItemName, "Суп")
        compare(recipe.receiptItemComment, "без лука")
        compare(header().isScrollPageVisible, false)
        // "/" without the tool bar does nothing.
        keys().keySlashPressed()
        settle()
        compare(stack().currentItem, recipe)
        recipe.backClicked()
        settle()
        compare(stack().depth, 4)
        // An item with neither image nor icon keeps the previous picture.
        page("receiptItemsPage").recipeClicked({ "uuid": "u2", "comment": "", "name": "Чай",
                                                 "image": "", "icon": "", "recipeChangeModel": [] })
        compare(recipe.receiptItemImage, "qrc:/icons/lock-blue.svg")
        settle()
        header().backClicked()
        settle()
        compare(stack().depth, 4)
    }

    function test_hotKeysAndUserMenu() {
        signIn()
        keys().keyAsteriskPressed()
        compare(header().isPopupOpened, true)
        keys().keySlashPressed()
        keys().keySlashPressed()
        compare(header().userMenu.selected, 1)
        // Backspace closes the menu and does not reach the page.
        keys().backSpaceToClosePressed()
        compare(header().isPopupOpened, false)
        compare(stack().depth, 4)
        // With the menu closed "/" moves the tool bar and switches the page.
        keys().keySlashPressed()
        settle()
        compare(stack().currentItem, page("ordersPage"))
        // Enter with the menu open goes to the menu: "support" opens the dialog.
        keys().keyAsteriskPressed()
        keys().keySlashPressed()
        keys().keyEnterPressed()
        compare(header().isPopupOpened, false)
        const support = windowObject("supportDialog")
        tryCompare(support, "opened", true)
        compare(support.visibleRemoveButton, true)
        keys().backSpaceToClosePressed()
        tryCompare(support, "visible", false)
        compare(stack().currentItem, page("ordersPage"))
    }

    function test_lockAndZero() {
        signIn()
        header().toolBarClicked("orders")
        settle()
        const orders = page("ordersPage")
        header().toolBar.currentIndex = 1
        orders.selectedIndex = 2
        header().blockClicked()
        compare(orders.selectedIndex, -1)
        compare(orders.selectedItem, null)
        compare(header().toolBar.currentIndex, 0)
        settle()
        compare(stack().depth, 3)
        compare(header().visible, false)

        // "0" on the PIN page stays there and enters the digit.
        const cells = findChild(page("blockPage"), "codeInput")
        keys().keyZeroPressed()
        compare(stack().depth, 3)
        compare(cells.password, "0")

        // "0" from a work page returns to an emptied PIN page.
        keys().numpadNumberKeyPressed(1)
        keys().numpadNumberKeyPressed(1)
        keys().numpadNumberKeyPressed(1)
        fakeCore.answer(false)
        settle()
        compare(stack().currentItem, page("departamentPage"))
        keys().backSpacePressed()
        compare(win.isToolTipsOpened, true)
        settle()
        verify(page("toolTips").openCount() > 0, "the hint mode shows its plates")
        keys().keyZeroPressed()
        compare(win.isToolTipsOpened, false)
        compare(keys().backSpaceCount, 0)
        settle()
        compare(stack().currentItem, page("blockPage"))
        compare(cells.password, "")
        // No hint plate stays on screen.
        compare(page("toolTips").openCount(), 0, "a hint plate stays after \"0\"")
    }

    function test_generalShiftDialog() {
        // The first change after start only arms the dialog.
        fakeCore.qmlEnv.isGeneralShiftOpened = false
        verify(!Utils.generalShiftDialogPtr)
        fakeCore.qmlEnv.isGeneralShiftOpened = true
        signIn()
        compare(header().isNeedBloor, false)
        fakeCore.qmlEnv.isGeneralShiftOpened = false
        verify(Utils.generalShiftDialogPtr)
        compare(header().isNeedBloor, true)
        compare(JSON.stringify(header().toolBarModel.map(entry => entry.number)), JSON.stringify([0, 0, 0]))
        fakeCore.qmlEnv.isGeneralShiftOpened = true
        verify(!Utils.generalShiftDialogPtr)
        compare(header().isNeedBloor, false)
    }

    function test_pinWithClosedShiftOpensDialog() {
        const auth = stack().currentItem
        auth.domainWidget.domain = "venue"
        auth.keyEnterPressed()
        fakeCore.answer(false)
        tryCompare(stack(), "depth", 3)
        settle()
        // Not armed yet: the PIN sign-in opens the dialog all the same.
        fakeCore.qmlEnv.isGeneralShiftOpened = false
        enterPin([2, 2, 2, 2])
        fakeCore.answer(false)
        verify(Utils.generalShiftDialogPtr)
        compare(header().isNeedBloor, true)
    }

    function test_removeDatabase() {
        signIn()
        header().supportClicked()
        const support = windowObject("supportDialog")
        tryCompare(support, "opened", true)
        support.allStopAndRemove()
        compare(fakeCore.lastCall(), "remove_db")
        compare(JSON.stringify(fakeCore.calls[fakeCore.calls.length - 1].args), "{}")
        // Orders and receipt items were never shown here, so their page
        // objects are stopped only by the window.
        const ordersBefore = fakeCore.orderspage.disabledCalls
        const itemsBefore = fakeCore.receiptitemspage.disabledCalls
        const departmentsBefore = fakeCore.departamentpage.disabledCalls
        fakeCore.answer(null)
        compare(fakeCore.orderspage.disabledCalls, ordersBefore + 1)
        compare(fakeCore.receiptitemspage.disabledCalls, itemsBefore + 1)
        verify(fakeCore.departamentpage.disabledCalls > departmentsBefore)
        tryCompare(support, "visible", false)
        settle()
        compare(stack().depth, 1)
        compare(stack().currentItem, page("authPage"))
        compare(header().visible, false)
    }

    function test_serviceErrorsStack() {
        // The bodies of the status dialogs shown in the window's overlay.
        const shownBodies = () => {
            const bodies = []
            const found = []
            const layers = win.contentItem.parent.children
            for (let i = 0; i < layers.length; ++i) {
                for (let j = 0; j < layers[i].children.length; ++j) {
                    const popupItem = layers[i].children[j]
                    const body = popupItem.visible ? findChild(popupItem, "statusBody") : null
                    if (body && body.visible && found.indexOf(body) < 0) {
                        found.push(body)
                        bodies.push(body.text)
                    }
                }
            }
            return bodies
        }
        compare(shownBodies().length, 0)
        fakeCore.error("Ошибка", "Первая")
        fakeCore.error("Ошибка", undefined)
        compare(JSON.stringify(shownBodies()), JSON.stringify(["Первая", ""]))
        compare(stack().depth, 1)
    }

    // The titles of the status dialogs shown in the window's overlay.
    function shownTitles() {
        const titles = []
        const layers = win.contentItem.parent.children
        for (let i = 0; i < layers.length; ++i) {
            for (let j = 0; j < layers[i].children.length; ++j) {
                const popupItem = layers[i].children[j]
                const title = popupItem.visible ? findChild(popupItem, "statusTitle") : null
                if (title && title.visible && titles.indexOf(title.text) < 0)
                    titles.push(title.text)
            }
        }
        return titles
    }

    // "Применить" of the service menu confirms what it did, or says why not.
    function test_serviceMenuApplyAnswers_data() {
        return [
            { tag: "applied", answer: [], titles: ["Настройки применены"] },
            { tag: "refused", answer: ["Не удалось применить настройки", "Нет прав"], titles: ["Не удалось применить настройки"] }
        ]
    }

    function test_serviceMenuApplyAnswers(data) {
        win.openSecretMenu()
        const menu = windowObject("secretMenu")
        verify(menu !== null)
        menu.saveClicked({ "useHttps": true })
        compare(fakeCore.lastCall(), "secret_menu")
        fakeCore.pending.shift().apply(null, data.answer)
        tryVerify(function () { return shownTitles().length > 0 }, 5000)
        compare(JSON.stringify(shownTitles()), JSON.stringify(data.titles))
        tryCompare(menu, "opened", false, 5000)
    }

    // What a tap can give the keyboard focus to: the kit's text button (it
    // takes the focus on every click) and a plain control button.
    Component {
        id: tapTargetsComponent
        Item {
            property alias kitButton: _kitButton
            property alias controlButton: _controlButton
            z: 1000
            width: DpiSettings.scaling(96)
            height: DpiSettings.scaling(32)

            TextButton {
                id: _kitButton
                width: DpiSettings.scaling(44)
                size: "xs"
                text: "A"
            }
            Button {
                id: _controlButton
                x: DpiSettings.scaling(52)
                width: DpiSettings.scaling(44)
                height: DpiSettings.scaling(32)
                text: "B"
            }
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    // A key pressed on the terminal's keyboard: the window hands it to the
    // item that holds the focus.
    function pressKey(key) {
        testKeys.clickInWindow(win, key, 0)
    }

    // Backspace held on the terminal's keyboard: one plain press, presses
    // that repeat (with repeat releases between them on some platforms),
    // one plain release.
    function holdBackspace(withRepeatReleases) {
        testKeys.pressInWindow(win, Qt.Key_Backspace, false)
        for (let i = 0; i < 3; ++i) {
            if (withRepeatReleases)
                testKeys.releaseInWindow(win, Qt.Key_Backspace, true)
            testKeys.pressInWindow(win, Qt.Key_Backspace, true)
        }
        testKeys.releaseInWindow(win, Qt.Key_Backspace, false)
        settle()
    }

    function test_holdingBackspaceTogglesTheHints_data() {
        const rows = []
        for (const where of ["departments", "orders", "receipt_items"]) {
            rows.push({ tag: where, where: where, withRepeatReleases: false })
            rows.push({ tag: where + ", repeat releases", where: where, withRepeatReleases: true })
        }
        return rows
    }

    // A long press shows the hints, the next long press hides them again,
    // and the one after shows them once more; short presses between them
    // (closing a menu, going back) change nothing of that.
    function test_holdingBackspaceTogglesTheHints(data) {
        signIn()
        if (data.where !== "departments")
            openScreen(data.where)
        for (const shown of [true, false, true, false]) {
            pressKey(Qt.Key_Backspace)
            holdBackspace(data.withRepeatReleases)
            compare(win.isToolTipsOpened, shown, "after a long press the hints should be " + (shown ? "shown" : "hidden"))
            verify(keys().activeFocus, "the hot keys lost the focus to " + win.activeFocusItem)
            if (shown)
                verify(page("toolTips").openCount() > 0, "the hint mode shows its plates")
            else
                compare(page("toolTips").openCount(), 0, "a hint plate stays after the hints were hidden")
        }
    }

    function openScreen(where) {
        if (where === "orders" || where === "receipt_items")
            header().toolBarClicked(where)
        else if (where === "recipe")
            page("receiptItemsPage").recipeClicked({ "uuid": "u1", "comment": "", "name": "Суп", "image": "",
                                                     "icon": "", "recipeChangeModel": [] })
        else if (where === "settings")
            header().settingsClicked()
        else if (where === "userMenu")
            header().openPopup()
        else if (where === "statusPopup")
            header().popupConnect.open()
        settle()
    }

    function test_hotKeysSurviveTaps_data() {
        return [
            { tag: "departments", where: "departments", page: "departamentPage" },
            { tag: "orders", where: "orders", page: "ordersPage" },
            { tag: "receipt items", where: "receipt_items", page: "receiptItemsPage" },
            { tag: "recipe", where: "recipe", page: "recipePage" },
            { tag: "settings", where: "settings", page: "settingsPage" },
            { tag: "user menu", where: "userMenu", page: "departamentPage" },
            { tag: "status popup", where: "statusPopup", page: "departamentPage" }
        ]
    }

    // Whatever the user taps, the keypad keeps working: the focus goes back to
    // the hot keys unless a text field takes it.
    function test_hotKeysSurviveTaps(data) {
        signIn()
        openScreen(data.where)
        compare(stack().currentItem, page(data.page))
        let holder = stack().currentItem
        if (data.where === "userMenu")
            holder = header().userMenu.contentItem
        else if (data.where === "statusPopup")
            holder = header().popupConnect.contentItem
        const targets = createTemporaryObject(tapTargetsComponent, holder)
        verify(targets !== null)
        const digits = createTemporaryObject(signalSpyComponent, testCase,
                                             { target: keys(), signalName: "numpadNumberKeyPressed" })
        waitForRendering(targets)

        for (const button of [targets.kitButton, targets.controlButton]) {
            mouseClick(button)
            verify(keys().activeFocus, "the hot keys lost the focus to " + win.activeFocusItem)
            const before = digits.count
            pressKey(Qt.Key_5)
            compare(digits.count, before + 1)
            compare(digits.signalArguments[digits.count - 1][0], 5)
        }

        if (data.where === "userMenu") {
            // The menu is still driven from the keyboard: "/" moves its
            // selection, Backspace closes it.
            verify(header().isPopupOpened)
            pressKey(Qt.Key_Slash)
            compare(header().userMenu.selected, 0)
            pressKey(Qt.Key_Backspace)
            compare(header().isPopupOpened, false)
        } else if (data.where === "recipe" || data.where === "settings") {
            // Backspace leaves a page pushed over the work page.
            pressKey(Qt.Key_Backspace)
            settle()
            compare(stack().depth, 4)
        } else {
            // "*" opens the user menu over a work page.
            pressKey(Qt.Key_Asterisk)
            verify(header().isPopupOpened)
            header().closePopup()
        }
    }

    Component {
        id: comboComponent
        VLComboBox {
            z: 1000
            model: ["Первый", "Второй", "Третий"]
        }
    }

    // A combo box that gives the focus back still opens its list and takes
    // a choice by touch; the keys work all along.
    function test_comboBoxWorksWithoutTheFocus() {
        signIn()
        header().settingsClicked()
        settle()
        const combo = createTemporaryObject(comboComponent, stack().currentItem, { x: 300, y: 300 })
        waitForRendering(combo)
        mouseClick(combo)
        tryCompare(combo.popup, "opened", true)
        const list = findChild(combo.popup.contentItem, "comboList")
        waitForRendering(list)
        const entry = list.itemAtIndex(1)
        verify(entry !== null)
        mouseClick(entry)
        compare(combo.currentIndex, 1)
        tryCompare(combo.popup, "visible", false)
        verify(keys().activeFocus)
        pressKey(Qt.Key_Backspace)
        settle()
        compare(stack().depth, 4)
        verify(keys().activeFocus)
    }

    // A text field keeps the focus: typed digits go into it, not to the page.
    function test_textFieldKeepsTheKeys() {
        const field = findChild(stack().currentItem, "domainInput").textField
        const digits = createTemporaryObject(signalSpyComponent, testCase,
                                             { target: keys(), signalName: "numpadNumberKeyPressed" })
        field.forceActiveFocus()
        verify(field.activeFocus)
        testKeys.clickInWindow(win, Qt.Key_5, 0)
        verify(field.activeFocus)
        compare(win.activeFocusItem, field)
        compare(digits.count, 0)
        field.focus = false
        verify(keys().activeFocus)
    }

    function test_virtualKeyboard_data() {
        return [
            { tag: "off", use: false, opens: false },
            { tag: "on", use: true, opens: true }
        ]
    }

    function test_virtualKeyboard(data) {
        fakeCore.qmlEnv.useVirtualKeyboard = data.use
        const field = findChild(stack().currentItem, "domainInput").textField
        field.forceActiveFocus()
        const keyboard = windowObject("keyboardDialog")
        verify(keyboard !== null)
        compare(keyboard.visible, data.opens)
        if (data.opens) {
            compare(keyboard.textInput, field)
            // Its own text area never opens it again for itself.
            keyboard.keyboardArea.forceActiveFocus()
            compare(keyboard.textInput, field)
        }
        fakeCore.qmlEnv.useVirtualKeyboard = false
    }
}
