// The login screen: two sliding pictures, and a card with the reason of the last forced logout,
// the fields, the login button with its progress, the error box and the links. The logic object
// holds every value shown.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo

FocusScope {
    id: screen
    required property LoginController controller
    // This screen's own pictures, and the course list's logo and background.
    readonly property var picturesToPrecache: [
        { source: "qrc:/assets/logo varnelo online-01 (1).png", fillMode: Image.PreserveAspectFit },
        { source: "qrc:/assets/Group 3999.png", fillMode: Image.PreserveAspectCrop, cover: true },
        { source: "qrc:/assets/Group 3996.png" },
        { source: "qrc:/assets/Group 3998.png" },
        { source: "qrc:/assets/Frame 74.png", fillMode: Image.PreserveAspectFit }]

    Rectangle {
        anchors.fill: parent
        color: Style.background
    }
    Image {
        objectName: "loginBackground"
        anchors.fill: parent
        // Decoded at the window's size, once the screen has one.
        source: width > 0 && height > 0 ? "qrc:/assets/Group 3999.png" : ""
        sourceSize: Style.coverSize(width, height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
    }

    // Slides in from the left into its place 300 left of and 270 above the top-left corner.
    Image {
        id: topLeftPicture
        objectName: "topLeftPicture"
        source: "qrc:/assets/Group 3996.png"
        width: 900
        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
        y: -270
        property real slide: -1.5 * width
        x: -300 + slide
        NumberAnimation on slide {
            from: -1.5 * 900; to: 0; duration: 1200
            easing.type: Easing.Bezier; easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
        }
    }

    // Slides in from the right into its place 500 right of and 350 below the bottom-right corner.
    Image {
        id: bottomRightPicture
        objectName: "bottomRightPicture"
        source: "qrc:/assets/Group 3998.png"
        width: 1200
        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
        y: screen.height + 350 - height
        property real slide: 1.5 * width
        x: screen.width + 500 - width + slide
        NumberAnimation on slide {
            from: 1.5 * 1200; to: 0; duration: 1200
            easing.type: Easing.Bezier; easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
        }
    }

    // On a small window the keyboard's focus scrolls into view.
    RevealingFlickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Rectangle {
            id: card
            objectName: "loginCard"
            width: Math.min(350, scroller.width - 10)
            height: form.implicitHeight + 48
            anchors.horizontalCenter: parent.horizontalCenter
            y: (scroller.contentHeight - height) / 2
            radius: 20
            color: Style.surface
            border.color: Style.softShadow

            // Fades and grows in over 800 ms (ease-out) once the controller says so.
            property real appear: screen.controller.cardShown ? 1 : 0
            opacity: appear
            scale: appear
            Behavior on appear {
                NumberAnimation { duration: 800; easing.type: Easing.Bezier; easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1] }
            }

            ColumnLayout {
                id: form
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 8

                Image {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 160
                    Layout.maximumWidth: 340
                    Layout.alignment: Qt.AlignHCenter
                    source: "qrc:/assets/logo varnelo online-01 (1).png"
                    fillMode: Image.PreserveAspectFit
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "varnelo online"
                }

                // Why the last forced logout happened and when, until the next login attempt:
                // the short notice of the logout itself is gone by the time this screen shows.
                Rectangle {
                    id: logoutNoticeBox
                    objectName: "logoutNoticeBox"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    visible: screen.controller.logoutReason !== ""
                    implicitHeight: noticeRow.implicitHeight + 24
                    radius: 10
                    color: Style.warningBackground
                    border.color: Style.warning
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: logoutReasonText.text + "\n" + logoutTimeText.text

                    RowLayout {
                        id: noticeRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            name: "logout"
                            color: Style.warning
                            size: 22
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            PlainLabel {
                                id: logoutReasonText
                                objectName: "logoutReasonText"
                                Layout.fillWidth: true
                                text: screen.controller.logoutReason
                                color: Style.text
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                                maximumLineCount: 6
                            }
                            PlainLabel {
                                id: logoutTimeText
                                objectName: "logoutTimeText"
                                Layout.fillWidth: true
                                text: screen.controller.logoutTime
                                color: Style.mutedText
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                PlainLabel {
                    Layout.topMargin: 8
                    text: "ชื่อผู้ใช้งาน"
                    font.pixelSize: 15
                    font.bold: true
                    color: Style.text
                }
                TextField {
                    id: usernameField
                    objectName: "usernameField"
                    Layout.fillWidth: true
                    focus: true
                    placeholderText: "กรุณาใส่ชื่อผู้ใช้งาน"
                    text: screen.controller.username
                    onTextEdited: screen.controller.username = text
                    font.pixelSize: 15
                    leftPadding: 12
                    background: FieldBackground { field: usernameField }
                    Accessible.name: "ชื่อผู้ใช้งาน"
                    // Enter in a field does not log in: only the button does.
                }

                PlainLabel {
                    Layout.topMargin: 8
                    text: "รหัสผ่าน"
                    font.pixelSize: 15
                    font.bold: true
                    color: Style.text
                }
                TextField {
                    id: passwordField
                    // The name marks the field for its accessible interface (PasswordAccessibility),
                    // which exposes dots, not the password, while it is masked.
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    placeholderText: "กรุณาใส่รหัสผ่าน"
                    text: screen.controller.password
                    onTextEdited: screen.controller.password = text
                    echoMode: !screen.controller.obscurePassword ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "•"
                    font.pixelSize: 15
                    leftPadding: 12
                    rightPadding: eyeButton.width + 8
                    background: FieldBackground { field: passwordField }
                    Accessible.name: "รหัสผ่าน"

                    ActionButton {
                        id: eyeButton
                        objectName: "eyeButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        readonly property bool masked: screen.controller.obscurePassword
                        contentItem: Item {
                            Icon {
                                anchors.centerIn: parent
                                name: eyeButton.masked ? "eyeOff" : "eye"
                                color: Style.mutedText
                                size: 22
                            }
                        }
                        background: FocusFrame {
                            radius: 18
                            color: eyeButton.down ? Style.shadePressed : (eyeButton.hovered ? Style.shadeHovered : "transparent")
                            framed: eyeButton.visualFocus
                            frameWidth: 1
                            frameColor: Style.brand
                        }
                        onClicked: screen.controller.toggleObscurePassword()
                        Accessible.name: masked ? "แสดงรหัสผ่าน" : "ซ่อนรหัสผ่าน"
                    }
                }

                ActionButton {
                    id: loginButton
                    objectName: "loginButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    Layout.preferredHeight: 60
                    readonly property bool loading: screen.controller.isLoading
                    enabled: !loading
                    text: "เข้าสู่ระบบ"
                    focusPolicy: Qt.StrongFocus
                    background: FocusFrame {
                        radius: 12
                        color: loginButton.loading ? Qt.lighter(Style.brand, 1.25)
                                                   : (loginButton.down ? Style.brandDark : Style.brand)
                        framed: loginButton.visualFocus
                        frameWidth: 3
                        frameColor: Style.brandFocus
                    }
                    contentItem: Item {
                        implicitHeight: 28
                        PlainLabel {
                            anchors.centerIn: parent
                            visible: !loginButton.loading
                            text: loginButton.text
                            color: Style.onColor
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 16
                            visible: loginButton.loading
                            spacing: 6
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 10
                                Spinner {
                                    objectName: "loginSpinner"
                                    size: 18
                                    color: Style.onColor
                                    running: loginButton.loading
                                }
                                PlainLabel {
                                    objectName: "loadingText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: screen.controller.loadingText
                                    color: Style.onColor
                                    font.pixelSize: 14
                                }
                            }
                            Rectangle {
                                objectName: "loadingBar"
                                width: parent.width
                                height: 4
                                radius: 2
                                color: Style.trackOnColor
                                Rectangle {
                                    width: parent.width * screen.controller.loadingProgress
                                    height: parent.height
                                    radius: 2
                                    color: Style.onColor
                                    Behavior on width { NumberAnimation { duration: 250 } }
                                }
                            }
                        }
                    }
                    onClicked: screen.controller.login()
                    Accessible.name: loading ? screen.controller.loadingText : text
                }

                Rectangle {
                    id: errorBox
                    objectName: "errorBox"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: screen.controller.errorMessage !== ""
                    implicitHeight: errorRow.implicitHeight + 24
                    radius: 10
                    color: Style.alertBackground
                    border.color: Style.alert
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: errorText.text + (hint.visible ? "\n" + hint.text : "")

                    RowLayout {
                        id: errorRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        Icon {
                            objectName: "errorIcon"
                            Layout.alignment: Qt.AlignTop
                            name: screen.controller.errorIsAboutInternet ? "wifiOff" : "error"
                            color: Style.alert
                            size: 22
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            PlainLabel {
                                id: errorText
                                objectName: "errorText"
                                Layout.fillWidth: true
                                text: screen.controller.errorMessage
                                color: Style.alertDark
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                                maximumLineCount: 6
                            }
                            PlainLabel {
                                id: hint
                                objectName: "networkHint"
                                Layout.fillWidth: true
                                visible: screen.controller.errorIsAboutInternet
                                text: screen.controller.networkHint
                                color: Style.alertHint
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                LinkButton {
                    objectName: "forgotPasswordLink"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    text: "ลืมรหัสผ่าน?"
                    onClicked: screen.controller.forgotPassword()
                }

                Row {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 2
                    LinkButton {
                        objectName: "termsLink"
                        text: "Terms & Conditions"
                        pixelSize: 13
                        color: Style.mutedText
                        onClicked: screen.controller.openTerms()
                    }
                    PlainLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: " | "
                        color: Style.mutedText
                        font.pixelSize: 13
                        Accessible.ignored: true
                    }
                    LinkButton {
                        objectName: "privacyLink"
                        text: "Privacy Policy"
                        pixelSize: 13
                        color: Style.mutedText
                        onClicked: screen.controller.openPrivacy()
                    }
                }
            }
        }
    }
}
