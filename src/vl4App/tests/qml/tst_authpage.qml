import QtQuick
import QtTest
import vl4App

// The domain sign-in page and the loading page against a stand-in of the
// application core.
TestCase {
    id: testCase
    name: "AuthPage"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    property QtObject appCore: QtObject {
        id: fakeCore

        property var calls: []
        property var pending: []
        property QtObject qmlEnv: QtObject {
            property string domain: ""
            property bool isOnline: true
        }
        property QtObject authPage: QtObject {
            property string logo: ""
            property string shortVersionString: "2.0.0"
            property string loadingStatus: ""
        }
        property QtObject settingspage: QtObject {
            property var langModel: [{ "name": "Русский", "action": "ru_RU" }, { "name": "English", "action": "en_US" }]
            property var currentLang: langModel[0]
            property var setLangCalls: []

            function setLang(lang) {
                setLangCalls.push(lang)
                currentLang = langModel.filter(entry => entry.action === lang)[0]
            }
        }
        property QtObject syncDBService: QtObject {
            signal syncFinished()
        }

        function dispatch(name, args, callback) {
            calls.push({ "name": name, "args": args })
            pending.push(callback)
        }

        function answer() {
            const callback = pending.shift()
            callback.apply(null, arguments)
        }
    }

    Component {
        id: authComponent
        AuthPage {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: loadingComponent
        LoadingPage {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function reset(domain) {
        fakeCore.calls = []
        fakeCore.pending = []
        fakeCore.qmlEnv.domain = domain === undefined ? "" : domain
        fakeCore.qmlEnv.isOnline = true
        fakeCore.settingspage.setLangCalls = []
        fakeCore.settingspage.currentLang = fakeCore.settingspage.langModel[0]
    }

    function makeAuth(domain) {
        reset(domain)
        return createTemporaryObject(authComponent, testCase)
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { "target": target, "signalName": signalName })
    }

    function test_emptyDomainSendsNothing_data() {
        return [
            { tag: "empty", text: "" },
            { tag: "blanks", text: "   " }
        ]
    }

    function test_emptyDomainSendsNothing(data) {
        const page = makeAuth()
        page.domainWidget.domain = data.text
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
        compare(page.domainWidget.domainInput.isError, true)
        // Typing leaves the error state.
        page.domainWidget.domain = "venue"
        compare(page.domainWidget.domainInput.isError, false)
    }

    function test_signInTrimsAndSucceeds() {
        const page = makeAuth()
        const signedSpy = spyOn(page, "signed")
        page.domainWidget.domain = "  venue  "
        mouseClick(findChild(page, "signInButton"))
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].name, "auth_domain")
        compare(JSON.stringify(fakeCore.calls[0].args), JSON.stringify({ "domain": "venue" }))
        compare(page.domainWidget.isLoading, true)
        compare(findChild(page, "domainInput").enabled, false)
        compare(findChild(page, "signInButton").enabled, false)
        fakeCore.answer(false)
        compare(page.domainWidget.isLoading, false)
        compare(signedSpy.count, 1)
    }

    // A very long domain (300 characters, no space to break at) and the
    // server's text naming it: the status lines wrap inside the panel, end
    // above the language row, and the advice to check the domain is read.
    function test_longDomainStaysOnThePanel() {
        const page = makeAuth()
        const domain = "d".repeat(296) + ".com"
        page.domainWidget.domain = domain
        page.keyEnterPressed()
        fakeCore.answer("Не удалось подключиться к домену " + domain + ": сервер не найден")
        const panel = page.domainWidget
        const status = findChild(panel, "statusText")
        const language = findChild(panel, "languageRow")
        waitForRendering(panel)
        verify(status.visible)
        const at = status.mapToItem(panel, 0, 0)
        verify(at.x >= 0 && at.x + status.width <= panel.width + 0.5, "the lines start and end on the panel")
        verify(status.contentWidth <= status.width + 0.5,
               "the text is %1 wide in a line of %2".arg(status.contentWidth).arg(status.width))
        verify(at.y + status.height <= language.y + 0.5,
               "the lines end at %1, the language row starts at %2".arg(at.y + status.height).arg(language.y))
        verify(status.text.indexOf("Проверьте, что домен «" + domain.slice(0, 32) + "…" + domain.slice(-12) + "»") >= 0,
               "the advice names the domain by its start and its end")
        if (typeof screenshotDir !== "undefined" && screenshotDir !== "")
            grabImage(testCase).save(screenshotDir + "/signin-long-domain-dark.png")
    }

    function test_failureShowsText_data() {
        return [
            { tag: "server unreachable", answer: ["Не удалось подключиться к серверу.", "Работа в режиме онлайн невозможна."],
              status: "Не удалось подключиться к серверу.\nПроверьте, что домен «venue» введён верно." },
            { tag: "unknown domain", answer: ["Unknown domain venue"],
              status: "Unknown domain venue\nПроверьте, что домен «venue» введён верно." },
            { tag: "registration sent", answer: ["Запрос на регистрацию отправлен"], status: "Запрос на регистрацию отправлен" },
            { tag: "markup stays text", answer: ["<b>bad</b>"], status: "<b>bad</b>\nПроверьте, что домен «venue» введён верно." }
        ]
    }

    function test_failureShowsText(data) {
        const page = makeAuth()
        const signedSpy = spyOn(page, "signed")
        page.domainWidget.domain = "venue"
        page.keyEnterPressed()
        fakeCore.answer.apply(null, data.answer)
        compare(signedSpy.count, 0)
        compare(page.domainWidget.statusText, data.status)
        const label = findChild(page, "statusText")
        compare(label.text, data.status)
        compare(label.textFormat, Text.PlainText)
        compare(findChild(page, "statusLines").visible, true)
        compare(page.domainWidget.isLoading, false)
        // The next attempt starts with an empty status line.
        page.keyEnterPressed()
        compare(page.domainWidget.statusText, "")
        compare(findChild(page, "statusLines").visible, false)
    }

    // In English the registration request's news is news too, not a failure.
    function test_registrationSentInEnglish() {
        verify(testLanguage.setEnglish(true))
        const page = makeAuth()
        page.domainWidget.domain = "venue"
        page.keyEnterPressed()
        fakeCore.answer("The registration request has been sent")
        const shown = page.domainWidget.statusText
        const isError = page.domainWidget.statusIsError
        testLanguage.setEnglish(false)
        compare(shown, "The registration request has been sent")
        compare(isError, false)
    }

    function test_storedDomainSignsInAtCreation() {
        const page = makeAuth("stored-venue")
        compare(page.domainWidget.domain, "stored-venue")
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].args.domain, "stored-venue")
    }

    function test_clearIcon() {
        const page = makeAuth()
        const input = page.domainWidget.domainInput
        compare(input.afterIcon, "")
        page.domainWidget.domain = " "
        compare(input.afterIcon, "")
        page.domainWidget.domain = "venue"
        compare(input.afterIcon, "qrc:/icons/exit-white.svg")
        input.afterIconClicked()
        compare(page.domainWidget.domain, "")
    }

    function test_language() {
        const page = makeAuth()
        compare(findChild(page, "languageText").text, "Русский")
        mouseClick(findChild(page, "languageRow"))
        compare(page.slidingView.currentIndex, 1)
        // Marking a row and going back applies nothing.
        page.languageWidget.action = "en_US"
        page.languageWidget.backClicked()
        compare(page.slidingView.currentIndex, 0)
        compare(fakeCore.settingspage.setLangCalls.length, 0)
        compare(findChild(page, "languageText").text, "Русский")
        // Reopening marks the current language again; saving applies the mark.
        page.domainWidget.selectLanguageClicked()
        compare(page.languageWidget.action, "ru_RU")
        page.languageWidget.action = "en_US"
        findChild(page, "languageSaveButton").clicked()
        compare(JSON.stringify(fakeCore.settingspage.setLangCalls), JSON.stringify(["en_US"]))
        compare(page.slidingView.currentIndex, 0)
        compare(findChild(page, "languageText").text, "English")
    }

    function test_loadingOfflineReportsAtOnce() {
        reset()
        fakeCore.qmlEnv.isOnline = false
        const page = createTemporaryObject(loadingComponent, testCase, { "visible": true })
        const spy = spyOn(page, "dbSynced")
        page.activate()
        compare(spy.count, 1)
    }

    function test_loadingWaitsForSyncWhileShown() {
        reset()
        const page = createTemporaryObject(loadingComponent, testCase, { "visible": true })
        const spy = spyOn(page, "dbSynced")
        page.activate()
        compare(spy.count, 0)
        fakeCore.syncDBService.syncFinished()
        compare(spy.count, 1)
        fakeCore.syncDBService.syncFinished()
        compare(spy.count, 2)
        page.visible = false
        fakeCore.syncDBService.syncFinished()
        compare(spy.count, 2)
    }

    function test_loadingStatusLine() {
        reset()
        const page = createTemporaryObject(loadingComponent, testCase, { "visible": true })
        const label = findChild(page, "loadingStatus")
        compare(label.text, "Пожалуйста ожидайте...")
        fakeCore.authPage.loadingStatus = "Обновление меню"
        compare(label.text, "Пожалуйста ожидайте...Обновление меню")
        fakeCore.authPage.loadingStatus = ""
    }
}
