// The course list, the home screen after login: top bar (or sidebar on compact landscape
// windows), filter chips, the recently viewed courses, the active courses by kind and the
// expired ones; the user menu and the logout. The logic object holds every value shown.
import QtQuick
import Varnelo
import Varnelo.Shell

FocusScope {
    id: screen
    objectName: "courseListScreen"
    required property CourseListScreenController controller
    readonly property CourseListState st: controller.state
    readonly property int mainView: controller.mainView
    readonly property bool hasUser: st.hasUserData

    // Layout classes, from the window's size.
    readonly property real w: width
    readonly property real h: height
    readonly property bool landscape: w > h
    readonly property bool compact: landscape ? (h < 600 || w < 900) : w < 600
    readonly property bool sidebarLayout: compact && landscape
    readonly property string layoutName: sidebarLayout ? "sidebar" : (w >= 600 ? "desktopBar" : "mobileBar")

    function logLayout() {
        DiagnosticLog.line("🔍 Screen: " + Math.round(w) + "x" + Math.round(h) + ", isMobile: " + compact
                           + ", isLandscape: " + landscape)
    }
    onLayoutNameChanged: {
        logLayout()
        controller.environmentChanged()
    }
    Component.onCompleted: logLayout()

    function search(text) { controller.search(text) }
    function openUserMenu() {
        if (!hasUser)
            return
        userMenu.active = true
        const menu = userMenu.item as UserMenu
        menu.open()
    }
    function confirmLogout() {
        confirm.active = true
        const dialog = confirm.item as LogoutDialog
        dialog.open()
    }

    Rectangle { anchors.fill: parent; color: Style.listBackground }

    // ---- bars ----
    Loader {
        id: sidebar
        active: screen.sidebarLayout
        visible: active
        width: 220
        height: parent.height
        z: 2
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        sourceComponent: Component {
            Sidebar {
                listState: screen.st
                onSearchChanged: text => screen.search(text)
                onMenuTapped: screen.openUserMenu()
            }
        }
        // qmllint enable unqualified
    }
    Loader {
        id: topBar
        active: !screen.sidebarLayout
        visible: active
        width: parent.width
        z: 2
        sourceComponent: screen.w >= 600 ? desktopBar : mobileBar
    }
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    Component {
        id: desktopBar
        DesktopBar {
            listState: screen.st
            onSearchEdited: text => screen.search(text)
            onMenuTapped: screen.openUserMenu()
        }
    }
    // qmllint enable unqualified
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    Component {
        id: mobileBar
        MobileBar {
            listState: screen.st
            onSearchEdited: text => screen.search(text)
            onMenuTapped: screen.openUserMenu()
        }
    }
    // qmllint enable unqualified

    // ---- main area ----
    Item {
        id: main
        anchors.left: sidebar.active ? sidebar.right : parent.left
        anchors.right: parent.right
        anchors.top: topBar.active ? topBar.bottom : parent.top
        anchors.bottom: parent.bottom
        clip: true

        // Only the view shown exists.
        Loader {
            active: screen.mainView === CourseListViews.MainView.Loading
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: Component {
                LoadingView { message: screen.st.loadingMessage }
            }
            // qmllint enable unqualified
        }
        Loader {
            active: screen.mainView === CourseListViews.MainView.Error
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: Component {
                ErrorView {
                    message: screen.st.errorMessage
                    onRetry: screen.controller.retry()
                }
            }
            // qmllint enable unqualified
        }
        Loader {
            active: screen.mainView === CourseListViews.MainView.Empty
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: Component {
                EmptyView { studentId: screen.hasUser ? screen.st.studentId : "ไม่ระบุ" }
            }
            // qmllint enable unqualified
        }
        Loader {
            active: screen.mainView === CourseListViews.MainView.Sections
            anchors.fill: parent
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: Component {
                SectionsView {
                    controller: screen.controller
                    windowWidth: screen.w
                    windowHeight: screen.h
                }
            }
            // qmllint enable unqualified
        }
    }

    // ---- user menu, confirmation, progress: made when first opened ----
    Loader {
        id: userMenu
        active: false
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        sourceComponent: Component {
            UserMenu {
                listState: screen.st
                panelWidth: screen.width * 0.4
                onLogoutChosen: screen.confirmLogout()
            }
        }
        // qmllint enable unqualified
    }
    Loader {
        id: confirm
        active: false
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        sourceComponent: Component {
            LogoutDialog { onConfirmed: screen.controller.logout() }
        }
        // qmllint enable unqualified
    }
    Loader {
        active: screen.controller.logoutInProgress
        sourceComponent: Component {
            LogoutProgress { visible: true }
        }
    }
}
