import QtQuick
import QtTest
import vl4App

// The header: tab counts and the tool bar, the user menu, the connection
// button and its status popup, the user profile.
TestCase {
    id: testCase
    name: "Header"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    ListModel {
        id: devices
        ListElement { name: "Кухня 1" }
        ListElement { name: "Бар" }
    }

    Component {
        id: headerComponent
        HeaderWidget {
            width: testCase.width - 16
            firstname: "Анна"
            lastname: "Петрова"
            post: "Повар"
            localSyncIsEnabled: false
            typeLocalSync: "mqtt"
            localSyncIsConnected: false
            localDeviceModel: devices
            currentPage: 1
            allPages: 3
            isScrollPageVisible: true
            isCanScrollNext: true
            isCanScrollPrev: false
            departamentsCount: 2
            ordersCount: 5
            receiptItemsCount: 9
        }
    }

    Component {
        id: statusComponent
        VLStatusConnect {
            httpConnected: false
            localSyncIsEnabled: false
            localSyncIsConnected: false
        }
    }

    Component {
        id: profileComponent
        UserProfile {
            firstname: "Анна"
            lastname: ""
            post: "Повар"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function makeHeader(properties) {
        const header = createTemporaryObject(headerComponent, testCase, properties || {})
        verify(header !== null)
        return header
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { "target": target, "signalName": signalName })
    }

    function tabNumbers(header) {
        return header.toolBarModel.map(entry => entry.number)
    }

    function test_unsyncedCount_data() {
        return [
            { tag: "zero", count: 0, text: "0" },
            { tag: "three digits", count: 999, text: "999" },
            { tag: "one thousand", count: 1000, text: "1 000" },
            { tag: "seven digits", count: 1234567, text: "1 234 567" },
            { tag: "six digits", count: 100000, text: "100 000" }
        ]
    }

    function test_unsyncedCount(data) {
        const header = makeHeader()
        header.popupConnect.allOperationCount = data.count
        header.popupConnect.open()
        const row = findChild(header.popupConnect.contentItem, "operationsRow")
        verify(row !== null)
        compare(findChild(row, "value").text, data.text)
        header.popupConnect.close()
    }

    function test_lastUpdate() {
        const header = makeHeader()
        const popup = header.popupConnect
        const now = new Date()
        const earlierToday = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 0, 5, 0)
        compare(popup.formatLastUpdate(earlierToday.getTime() / 1000, now), "00:05")
        const yesterday = new Date(now.getTime() - 24 * 3600 * 1000)
        compare(popup.formatLastUpdate(yesterday.getTime() / 1000, now),
                yesterday.toLocaleDateString(Utils.uiLocale(), "d MMM yyyy"))
        compare(popup.formatLastUpdate(0, now), new Date(0).toLocaleDateString(Utils.uiLocale(), "d MMM yyyy"))
    }

    function test_statusRows() {
        const header = makeHeader({ "httpIsConnected": true })
        const popup = header.popupConnect
        popup.open()
        const cloud = findChild(popup.contentItem, "cloudRow")
        compare(findChild(cloud, "value").text, "Online")
        compare(findChild(cloud, "value").color, Theme.colorGreen)
        const local = findChild(popup.contentItem, "localRow")
        compare(local.visible, false)
        header.localSyncIsEnabled = true
        compare(local.visible, true)
        compare(findChild(local, "value").text, "Offline")
        header.httpIsConnected = false
        compare(findChild(cloud, "value").text, "Offline")
        compare(findChild(cloud, "value").color, Theme.colorRed)
        // The devices are listed whatever the local sync state.
        const flow = findChild(popup.contentItem, "deviceFlow")
        let names = []
        for (let i = 0; i < flow.children.length; ++i) {
            if (flow.children[i].objectName === "deviceEntry")
                names.push(flow.children[i].children[1].text)
        }
        compare(JSON.stringify(names), JSON.stringify(["Кухня 1", "Бар"]))
        popup.close()
    }

    function test_cloudStateInWords() {
        const header = makeHeader({ "httpIsConnected": true })
        const popup = header.popupConnect
        popup.open()
        const line = findChild(popup.contentItem, "cloudStateText")
        verify(line !== null)
        compare(line.visible, false)
        const now = new Date()
        const at = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 0, 7, 0).getTime() / 1000
        header.cloudState = { "errorsInRow": 2, "failingSince": at, "offlineSince": 0, "lastError": "Сервер недоступен" }
        compare(line.visible, true)
        compare(line.text, "Ошибок подряд: 2, с 00:07: Сервер недоступен")
        header.httpIsConnected = false
        header.cloudState = { "errorsInRow": 10, "failingSince": at, "offlineSince": at, "lastError": "Сервер недоступен" }
        compare(line.text, "Нет связи с облаком с 00:07: Сервер недоступен")
        compare(line.color, Theme.colorRed)
        header.httpIsConnected = true
        header.cloudState = { "errorsInRow": 0, "failingSince": 0, "offlineSince": 0, "lastError": "Сервер недоступен" }
        compare(line.visible, false)
        popup.close()
    }

    function test_tabCounts() {
        const header = makeHeader()
        compare(JSON.stringify(header.toolBarModel.map(entry => entry.type)),
                JSON.stringify(["departments", "orders", "receipt_items"]))
        compare(JSON.stringify(tabNumbers(header)), JSON.stringify([2, 5, 9]))
        header.isGeneralShiftOpened = false
        compare(JSON.stringify(tabNumbers(header)), JSON.stringify([0, 0, 0]))
        header.ordersCount = 7
        compare(JSON.stringify(tabNumbers(header)), JSON.stringify([0, 0, 0]))
        header.isGeneralShiftOpened = true
        compare(JSON.stringify(tabNumbers(header)), JSON.stringify([2, 7, 9]))
    }

    function test_highlightKeptOnCountChange() {
        const header = makeHeader()
        const spy = spyOn(header, "toolBarClicked")
        mouseClick(findChild(header, "toolBarTab1"))
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "orders")
        header.ordersCount = 6
        header.receiptItemsCount = 10
        compare(header.toolBar.currentIndex, 1)
        header.resetToolBar()
        header.departamentsCount = 3
        compare(header.toolBar.currentIndex, 0)
    }

    function test_moveToolBarWraps() {
        const header = makeHeader()
        const spy = spyOn(header, "toolBarClicked")
        header.moveVLToolBar()
        header.moveVLToolBar()
        compare(header.toolBar.currentIndex, 2)
        spy.clear()
        header.moveVLToolBar()
        compare(header.toolBar.currentIndex, 0)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "departments")
    }

    function test_userMenu_data() {
        return [
            { tag: "settings page menu, first entry", model: ["kitchen", "support"], steps: 1, expected: "kitchenClicked" },
            { tag: "settings page menu, second entry", model: ["kitchen", "support"], steps: 2, expected: "supportClicked" },
            { tag: "default menu, wraps to first", model: ["support", "settings"], steps: 3, expected: "supportClicked" },
            { tag: "default menu, settings", model: ["support", "settings"], steps: 2, expected: "settingsClicked" },
            { tag: "unknown type does nothing", model: ["other"], steps: 1, expected: "" },
            { tag: "nothing selected does nothing", model: ["support", "settings"], steps: 0, expected: "" }
        ]
    }

    function test_userMenu(data) {
        const header = makeHeader({
            "modelPopup": data.model.map(type => ({ "type": type, "icon": "", "text": type }))
        })
        const spies = {}
        for (const name of ["settingsClicked", "supportClicked", "kitchenClicked"])
            spies[name] = spyOn(header, name)
        const openSpy = spyOn(header, "popupOpen")
        header.openPopup()
        compare(header.isPopupOpened, true)
        compare(openSpy.count, 1)
        for (let i = 0; i < data.steps; ++i)
            header.nextPopupType()
        header.keyEnterPressed()
        for (const name in spies)
            compare(spies[name].count, name === data.expected ? 1 : 0, name)
        // An activated entry closes the menu first; with none, it stays open.
        compare(header.isPopupOpened, data.expected === "" && data.model.indexOf("other") < 0)
        header.closePopup()
        compare(header.isPopupOpened, false)
        compare(header.userMenu.selected, -1)
    }

    function test_pagingRow() {
        const header = makeHeader()
        compare(findChild(header, "pageLabel").text, "стр 1/3")
        compare(findChild(header, "prevButton").enabled, false)
        compare(findChild(header, "nextButton").enabled, true)
        compare(findChild(header, "prevButton").source, "qrc:/icons/arrow-back-disabled.svg")
        const nextSpy = spyOn(header, "nextClicked")
        const prevSpy = spyOn(header, "prevClicked")
        mouseClick(findChild(header, "nextButton"))
        mouseClick(findChild(header, "prevButton"))
        compare(nextSpy.count, 1)
        compare(prevSpy.count, 0)
        header.isScrollPageVisible = false
        compare(findChild(header, "pagingRow").visible, false)
        compare(findChild(header, "backTitleRow").visible, true)
    }

    function test_pageTitle_data() {
        return [
            { tag: "short", title: "Настройки", whole: true },
            { tag: "recipe", title: "Технологическая карта", whole: true },
            { tag: "longer than the block", title: "Технологическая карта ".repeat(12), whole: false }
        ]
    }

    // The title row is scaled 252 wide; a longer title widens it up to the
    // left block's right margin and is cut only there.
    function test_pageTitle(data) {
        const header = makeHeader()
        header.isScrollPageVisible = false
        header.title = data.title
        waitForRendering(header)
        const block = findChild(header, "headerLeftBlock")
        const row = findChild(header, "backTitleRow")
        const label = findChild(header, "headerTitle")
        compare(label.text, data.title)
        compare(label.truncated, !data.whole)
        verify(row.width >= DpiSettings.scaling(252))
        const rowRight = row.mapToItem(block, row.width, 0).x
        verify(rowRight <= block.width - DpiSettings.scaling(12) + 0.01, "the title runs past the block: " + rowRight)
        verify(label.mapToItem(block, label.width, 0).x <= rowRight + 0.01)
    }

    function test_statusIcon_data() {
        return [
            { tag: "cloud up, no local sync", http: true, enabled: false, local: true, icon: "connect/connect-cloud" },
            { tag: "cloud down, no local sync", http: false, enabled: false, local: true, icon: "connect/disconnect-cloud" },
            { tag: "both up", http: true, enabled: true, local: true, icon: "connect/connect-cloud-connect-mqtt" },
            { tag: "local down", http: true, enabled: true, local: false, icon: "connect/connect-cloud-disconnect-mqtt" },
            { tag: "cloud down", http: false, enabled: true, local: true, icon: "connect/disconnect-cloud-connect-mqtt" },
            { tag: "both down", http: false, enabled: true, local: false, icon: "connect/disconnect-cloud-disconnect-mqtt" }
        ]
    }

    function test_statusIcon(data) {
        const button = createTemporaryObject(statusComponent, testCase)
        button.httpConnected = data.http
        button.localSyncIsEnabled = data.enabled
        button.localSyncIsConnected = data.local
        compare(button.source, "qrc:/icons/" + data.icon + ".svg")
        compare(button.width, DpiSettings.scaling(64))
    }

    function test_profileText() {
        const profile = createTemporaryObject(profileComponent, testCase)
        compare(findChild(profile, "userName").text, "Анна ")
        compare(findChild(profile, "userTextColumn").visible, true)
        // A full name wider than the narrowed profile hides both labels.
        profile.lastname = "Константинова"
        compare(findChild(profile, "userTextColumn").visible, true)
        profile.width = DpiSettings.scaling(100)
        compare(findChild(profile, "userTextColumn").visible, false)
        compare(findChild(profile, "userPost").visible, false)
        const clickSpy = spyOn(profile, "clicked")
        mouseClick(profile)
        compare(clickSpy.count, 1)
    }
}
