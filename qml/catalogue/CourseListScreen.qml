// The course list, the home screen after login: top bar (or sidebar on compact landscape
// windows), filter chips, the recently viewed courses, the active courses by kind and the
// expired ones; the user menu and the logout. The logic object holds every value shown.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

FocusScope {
    id: screen
    required property CourseListScreenController controller
    readonly property CourseListState st: controller.state
    readonly property string mainView: controller.mainView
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
    function openUserMenu() { if (hasUser) userMenu.open() }

    Rectangle { anchors.fill: parent; color: "#F5F6FA" }

    // ---- bars ----
    Loader {
        id: sidebar
        active: screen.sidebarLayout
        visible: active
        width: 220
        height: parent.height
        z: 2
        sourceComponent: Component {
            Sidebar {
                listState: screen.st
                onSearchChanged: text => screen.search(text)
                onMenuTapped: screen.openUserMenu()
            }
        }
    }
    Loader {
        id: topBar
        active: !screen.sidebarLayout
        visible: active
        width: parent.width
        z: 2
        sourceComponent: screen.w >= 600 ? desktopBar : mobileBar
    }

    Component {
        id: desktopBar
        Rectangle {
            objectName: "desktopBar"
            height: 106
            color: "#F2F2F3"
            Rectangle { anchors.top: parent.bottom; width: parent.width; height: 4; gradient: Gradient { GradientStop { position: 0; color: "#22000000" } GradientStop { position: 1; color: "transparent" } } }
            // Fits the space before the search box, so a wide logo never runs under it.
            Image {
                x: 16; y: 15; height: 76
                width: (screen.w >= 800 ? 220 : 180) - 24
                horizontalAlignment: Image.AlignLeft
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/Frame 74.png"
                Accessible.ignored: true
            }
            Row {
                x: 0; y: 45
                width: parent.width - 16
                spacing: 0
                Item { objectName: "barSpace"; width: screen.w >= 800 ? 220 : 180; height: 36 }
                SearchBox {
                    width: parent.width - x - (profile.visible ? profile.width + 16 : 0)
                    query: screen.st.searchQuery
                    onQueryEdited: text => screen.search(text)
                }
                Item { width: profile.visible ? 16 : 0; height: 1 }
                Button {
                    id: profile
                    objectName: "profileButton"
                    visible: screen.hasUser
                    height: 36
                    width: Math.min(260, implicitWidth)
                    Accessible.name: "เมนูผู้ใช้ " + screen.st.userFullName
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    onClicked: screen.openUserMenu()
                    background: Rectangle { radius: 18; color: "white"; border.color: profile.activeFocus ? "#1E88E5" : "#E0E0E0"; border.width: profile.activeFocus ? 2 : 1 }
                    contentItem: Row {
                        spacing: 6
                        leftPadding: 6
                        Label {
                            text: screen.st.userFullName
                            font.bold: true
                            font.pixelSize: 14
                            color: "#212121"
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, 200)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        CatalogueIcon { name: "chevronDown"; size: 16; color: "#616161"; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }

    Component {
        id: mobileBar
        Rectangle {
            objectName: "mobileBar"
            height: 120
            color: "#F2F2F3"
            Rectangle { anchors.top: parent.bottom; width: parent.width; height: 4; gradient: Gradient { GradientStop { position: 0; color: "#22000000" } GradientStop { position: 1; color: "transparent" } } }
            Column {
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width
                    height: 40
                    Image {
                        height: 32
                        anchors.verticalCenter: parent.verticalCenter
                        fillMode: Image.PreserveAspectFit
                        source: "qrc:/assets/Frame 74.png"
                        Accessible.ignored: true
                    }
                    Button {
                        id: mobileProfile
                        objectName: "profileButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 36
                        Accessible.name: "เมนูผู้ใช้"
                        Accessible.onPressAction: clicked()
                        Keys.onReturnPressed: clicked()
                        onClicked: screen.openUserMenu()
                        background: Rectangle { radius: 18; color: "white"; border.color: mobileProfile.activeFocus ? "#1E88E5" : "#E0E0E0"; border.width: mobileProfile.activeFocus ? 2 : 1 }
                        contentItem: Row {
                            spacing: 2
                            CatalogueIcon { name: "person"; size: 20; color: "#424242"; anchors.verticalCenter: parent.verticalCenter }
                            CatalogueIcon { name: "chevronDown"; size: 14; color: "#616161"; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
                SearchBox {
                    width: parent.width
                    query: screen.st.searchQuery
                    onQueryEdited: text => screen.search(text)
                }
            }
        }
    }

    // ---- main area ----
    Item {
        id: main
        anchors.left: sidebar.active ? sidebar.right : parent.left
        anchors.right: parent.right
        anchors.top: topBar.active ? topBar.bottom : parent.top
        anchors.bottom: parent.bottom
        clip: true

        // Loading view.
        Column {
            objectName: "loadingView"
            visible: screen.mainView === "loading"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 24
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 44
                running: parent.visible
                Accessible.role: Accessible.Indicator
                Accessible.name: loadingText.text
            }
            Rectangle {
                width: parent.width
                height: messages.implicitHeight + 32
                radius: 12
                color: "#E3F2FD"
                Column {
                    id: messages
                    anchors.centerIn: parent
                    width: parent.width - 32
                    spacing: 6
                    Label {
                        id: loadingText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.st.loadingMessage
                        color: "#0D47A1"
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "กรุณารอสักครู่..."
                        color: "#1E88E5"
                        font.pixelSize: 13
                    }
                }
            }
        }

        // Error view.
        Column {
            objectName: "errorView"
            visible: screen.mainView === "error"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 16
            CatalogueIcon { name: "error"; size: 64; color: "#EF9A9A"; anchors.horizontalCenter: parent.horizontalCenter }
            Label {
                objectName: "errorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.st.errorMessage
                font.pixelSize: 16
                color: "#212121"
            }
            Button {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "ลองใหม่"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: screen.controller.retry()
            }
        }

        // Empty view.
        Column {
            objectName: "emptyView"
            visible: screen.mainView === "empty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            spacing: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96; height: 96; radius: 20
                color: "#FFF3E0"
                CatalogueIcon { anchors.centerIn: parent; name: "graduation-cap"; size: 64; color: "#FB8C00" }
            }
            Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "🎓 ยังไม่มีคอร์สเรียน"; font.pixelSize: 20; font.bold: true }
            Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: "ขณะนี้บัญชีของคุณยังไม่มีคอร์สที่ลงทะเบียน"; font.pixelSize: 14; color: "#757575" }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Student ID: " + (screen.hasUser ? screen.st.studentId : "ไม่ระบุ")
                font.pixelSize: 12
                font.family: "monospace"
                color: "#757575"
            }
        }

        // Course sections.
        Item {
            objectName: "sectionsView"
            visible: screen.mainView === "sections"
            anchors.fill: parent
            Image {
                anchors.fill: parent
                source: "qrc:/assets/Group 3999.png"
                fillMode: Image.PreserveAspectCrop
                opacity: 0.1
                Accessible.ignored: true
            }
            Rectangle { anchors.fill: parent; color: "white"; opacity: 0.95 }

            Flickable {
                id: scroller
                objectName: "sectionsScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: content.height + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                // Keyboard focus scrolls its item into view.
                function reveal(item) {
                    var top = item.mapToItem(contentItem, 0, 0).y - 16
                    var bottom = top + item.height + 32
                    if (top < contentY)
                        contentY = Math.max(0, top)
                    else if (bottom > contentY + height)
                        contentY = Math.min(Math.max(0, contentHeight - height), bottom - height)
                }
                Connections {
                    target: screen.Window.window
                    function onActiveFocusItemChanged() {
                        var item = screen.Window.window ? screen.Window.window.activeFocusItem : null
                        for (var p = item; p; p = p.parent)
                            if (p === content) {
                                scroller.reveal(item)
                                return
                            }
                    }
                }

                Column {
                    id: content
                    x: 16; y: 16
                    width: scroller.width - 32

                    // Filter chips.
                    ListView {
                        id: chipRow
                        objectName: "chipRow"
                        width: parent.width
                        height: 40
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // A redraw restyles the chips in place, keeping the keyboard focus.
                        model: screen.controller.chips
                        delegate: Button {
                            id: chip
                            required property int index
                            required property string label
                            required property bool selected
                            required property color fillColor
                            required property color borderColor
                            required property color textColor
                            required property bool bold
                            objectName: "chip_" + label
                            height: 36
                            y: 2
                            checkable: false
                            activeFocusOnTab: true
                            text: label
                            Accessible.role: Accessible.CheckBox
                            Accessible.checkable: true
                            Accessible.checked: selected
                            Accessible.name: "ตัวกรอง " + label
                            Accessible.onPressAction: clicked()
                            Keys.onReturnPressed: clicked()
                            onActiveFocusChanged: if (activeFocus) chipRow.positionViewAtIndex(index, ListView.Contain)
                            onClicked: screen.controller.chooseFilter(label)
                            leftPadding: 16
                            rightPadding: 16
                            background: Rectangle {
                                radius: 18
                                color: chip.fillColor
                                border.color: chip.activeFocus ? "#FFB300" : chip.borderColor
                                border.width: chip.activeFocus ? 2 : 1
                            }
                            contentItem: Label {
                                text: chip.label
                                color: chip.textColor
                                font.bold: chip.bold
                                font.pixelSize: 14
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                    Item { width: 1; height: 20 }

                    // Recently viewed.
                    Column {
                        objectName: "recentBox"
                        width: parent.width
                        visible: screen.controller.recentForm !== "courses"
                        spacing: 12
                        bottomPadding: 24
                        SectionHeader { title: screen.controller.recentHeader; icon: "history"; color: "#1E88E5" }
                        Rectangle {
                            width: parent.width
                            height: screen.controller.recentForm === "loading" ? 200 : 120
                            radius: 12
                            color: screen.controller.recentForm === "error" ? "#FFF3E0" : "#F5F5F5"
                            Column {
                                anchors.centerIn: parent
                                spacing: 8
                                Spinner { visible: screen.controller.recentForm === "loading"; running: visible; size: 32; anchors.horizontalCenter: parent.horizontalCenter }
                                CatalogueIcon {
                                    visible: screen.controller.recentForm !== "loading"
                                    name: screen.controller.recentForm === "error" ? "warning" : "historyOff"
                                    color: screen.controller.recentForm === "error" ? "#FB8C00" : "#9E9E9E"
                                    size: 32
                                    anchors.horizontalCenter: parent.horizontalCenter
                                }
                                Label {
                                    objectName: "recentBoxText"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: screen.controller.recentForm === "loading" ? "กำลังโหลดคอร์สที่ดูล่าสุด..."
                                        : screen.controller.recentForm === "error" ? "ไม่สามารถโหลดคอร์สล่าสุดได้"
                                        : "ยังไม่มีคอร์สที่ดูล่าสุด"
                                    color: "#616161"
                                    font.pixelSize: 14
                                }
                                Label {
                                    visible: screen.controller.recentForm === "empty"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: "เริ่มดูคอร์สเพื่อแสดงรายการที่นี่"
                                    color: "#9E9E9E"
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                    Repeater {
                        model: screen.controller.recentSection
                        delegate: CourseRow {
                            objectName: "recentSection"
                            width: content.width
                            windowWidth: screen.w
                            windowHeight: screen.h
                            onCardTapped: (key, fromButton) => screen.controller.tapCard(key, fromButton)
                        }
                    }

                    // Active courses, grouped by kind.
                    Column {
                        objectName: "activeSections"
                        width: parent.width
                        visible: screen.controller.showActive
                        spacing: 12
                        SectionHeader {
                            objectName: "activeHeader"
                            title: screen.controller.activeHeader
                            icon: "graduation-cap"
                            color: screen.controller.activeHeaderColor
                        }
                        Repeater {
                            // A redraw updates the rows in place, keeping their scroll and focus.
                            model: screen.controller.activeSections
                            delegate: CourseRow {
                                x: 16
                                width: content.width - 16
                                windowWidth: screen.w
                                windowHeight: screen.h
                                onCardTapped: (key, fromButton) => screen.controller.tapCard(key, fromButton)
                            }
                        }
                    }

                    // Expired courses.
                    Repeater {
                        model: screen.controller.expiredSection
                        delegate: CourseRow {
                            objectName: "expiredSection"
                            width: content.width
                            windowWidth: screen.w
                            windowHeight: screen.h
                        }
                    }
                }
            }
        }
    }

    // ---- user menu, confirmation, progress ----
    UserMenu {
        id: userMenu
        listState: screen.st
        panelWidth: screen.width * 0.4
        onLogoutChosen: confirm.open()
    }
    LogoutDialog {
        id: confirm
        onConfirmed: screen.controller.logout()
    }
    Popup {
        id: progress
        objectName: "logoutProgress"
        parent: Overlay.overlay
        visible: screen.controller.logoutInProgress
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        padding: 24
        background: Rectangle { radius: 12; color: "white" }
        Overlay.modal: Rectangle { color: "#80000000" }
        contentItem: Column {
            objectName: "logoutProgressContent"
            spacing: 16
            Spinner { size: 40; running: progress.visible; anchors.horizontalCenter: parent.horizontalCenter }
            Label { text: "กำลังออกจากระบบ..."; font.pixelSize: 16; Accessible.role: Accessible.StaticText }
        }
    }
}
