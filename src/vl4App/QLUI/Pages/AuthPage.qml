import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Sign-in page: connects the terminal to the venue's cloud account by its
// domain through the "auth_domain" flow; a domain stored by an earlier
// sign-in signs in by itself when the page is created.
IPage {
    id: root

    // The support number shown before the venue's own configuration is known.
    readonly property string supportPhone: "8 800 000-00-00"
    readonly property alias domainWidget: _domainWidget
    // The language panel; made the first time it is opened (null before).
    readonly property var languageWidget: _languageLoader.item
    readonly property alias slidingView: _slidingView
    // Everything of the page is drawn, its background picture included.
    readonly property bool isWhole: _background.isWhole

    signal signed()
    signal secretMenuCalled()

    function validate() {
        if (_domainWidget.domain.trim() === "") {
            _domainWidget.domainInput.isError = true
            return false
        }
        return true
    }

    function domainAuth(domain) {
        _domainWidget.isLoading = true
        _domainWidget.statusText = ""
        appCore.dispatch("auth_domain", { "domain": String(domain).trim() }, function (answer) {
            _domainWidget.isLoading = false
            if (answer) {
                // The registration request is news, not a failure (the flow
                // tells it in the interface language). A failure most often
                // comes from a mistyped domain: the line says so.
                const isError = String(answer) !== qsTranslate("QObject", "Запрос на регистрацию отправлен")
                _domainWidget.statusIsError = isError
                _domainWidget.statusText = isError
                        ? qsTr("%1\nПроверьте, что домен «%2» введён верно.").arg(String(answer))
                                                                           .arg(root.shortDomain(String(domain).trim()))
                        : String(answer)
                return
            }
            _helpPopup.close()
            root.signed()
        })
    }

    // A domain as the status line names it: a long one by its start and its
    // end, so that the line's advice stays on screen.
    function shortDomain(domain) {
        return domain.length <= 48 ? domain : domain.slice(0, 32) + "…" + domain.slice(-12)
    }

    function _signIn() {
        if (root.validate())
            root.domainAuth(_domainWidget.domain)
    }

    function _currentLangAction() {
        const lang = appCore.settingspage ? appCore.settingspage.currentLang : undefined
        return lang && lang.action !== undefined ? String(lang.action) : ""
    }

    isScrollPageVisible: false
    visibleRemoveButton: false
    keyEnterPressed: function () { root._signIn() }

    StackView.onActivated: _helpPopup.open()

    Component.onCompleted: {
        if (_domainWidget.domain.trim() !== "")
            root.domainAuth(_domainWidget.domain)
    }

    background: AuthBackground {
        id: _background
    }

    Image {
        objectName: "venueLogo"
        x: DpiSettings.scaling(40)
        y: DpiSettings.scaling(40)
        height: DpiSettings.scaling(88)
        fillMode: Image.PreserveAspectFit
        source: appCore.authPage ? appCore.authPage.logo : ""
    }

    ImageButton {
        objectName: "helpButton"
        followsTheme: false
        x: DpiSettings.scaling(40)
        y: _bottomColumn.y - height - DpiSettings.scaling(24)
        size: "xs"
        type: "clear"
        source: "qrc:/icons/question_white.svg"
        onClicked: _helpPopup.open()
    }

    HelpPopup {
        id: _helpPopup
        x: DpiSettings.scaling(40)
        y: _bottomColumn.y - height - DpiSettings.scaling(58)
    }

    Column {
        id: _bottomColumn
        x: DpiSettings.scaling(40)
        y: root.height - height - DpiSettings.scaling(40)
        spacing: DpiSettings.scaling(20)

        Image {
            width: DpiSettings.scaling(220)
            height: DpiSettings.scaling(28)
            fillMode: Image.PreserveAspectFit
            source: "qrc:/icons/logo/vl-logo-kitchen.svg"

            VLClickCounter {
                objectName: "logoClickCounter"
                onTriggered: root.secretMenuCalled()
            }
        }

        Label {
            objectName: "versionLabel"
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.Normal
            color: Theme.isDark ? Theme.colorTextCaption : Theme.colorTextButton
            text: qsTr("Версия приложения %1").arg(appCore.authPage ? appCore.authPage.shortVersionString : "")
            textFormat: Text.PlainText
        }
    }

    Column {
        id: _panelColumn
        width: DpiSettings.scaling(428)
        height: Math.min(root.height - DpiSettings.scaling(16), DpiSettings.scaling(760))
        x: root.width - width - DpiSettings.scaling(8)
        y: (root.height - height) / 2

        SwipeView {
            id: _slidingView
            objectName: "slidingView"
            width: parent.width
            height: parent.height - DpiSettings.scaling(104)
            clip: true
            interactive: false
            currentIndex: 0

            LoginDomainWidget {
                id: _domainWidget
                objectName: "loginDomainWidget"
                domain: appCore.qmlEnv ? appCore.qmlEnv.domain : ""
                language: {
                    const lang = appCore.settingspage ? appCore.settingspage.currentLang : undefined
                    return lang && lang.name !== undefined ? String(lang.name) : ""
                }

                onSignInClicked: root._signIn()
                onSelectLanguageClicked: {
                    _languageLoader.active = true
                    _languageLoader.item.action = root._currentLangAction()
                    _slidingView.currentIndex = 1
                }
            }

            // Hidden until the language row is tapped, so it is made then.
            Loader {
                id: _languageLoader
                active: false
                sourceComponent: Component {
                    LanguageSelectWidget {
                        objectName: "languageSelectWidget"
                        model: appCore.settingspage ? appCore.settingspage.langModel : []
                        action: root._currentLangAction()

                        onBackClicked: _slidingView.currentIndex = 0
                        onLanguageSelected: (language) => {
                            appCore.settingspage.setLang(language)
                            _slidingView.currentIndex = 0
                        }
                    }
                }
            }
        }

        SupportPhoneView {
            objectName: "authSupportPhone"
            width: parent.width
            height: DpiSettings.scaling(104)
            phone: root.supportPhone
            isLogoutVisible: true
            onExitClicked: Qt.quit()
        }
    }
}
