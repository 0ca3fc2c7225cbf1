// The left bar of compact landscape windows: logo, search, the student's name and e-mail,
// and the menu button at the bottom.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Rectangle {
    id: bar
    objectName: "sidebar"
    required property CourseListState listState
    signal searchChanged(string text)
    signal menuTapped()

    width: 220
    gradient: Gradient {
        GradientStop { position: 0; color: Style.surface }
        GradientStop { position: 1; color: Style.sidebarBottom }
    }
    // Shadow on the right side.
    Rectangle {
        anchors.left: parent.right
        width: 6
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Style.raisedShadow }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    component GlassBox: FocusFrame {
        radius: 15
        color: Style.glass
        restingBorderColor: Style.glassBorder
        restingBorderWidth: 1
    }

    Flickable {
        id: scroll
        anchors.top: parent.top
        anchors.bottom: menuBox.top
        anchors.bottomMargin: 12
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16; y: 16
            width: bar.width - 32
            spacing: 20

            GlassBox {
                objectName: "sidebarLogo"
                width: parent.width
                height: 90
                Image {
                    id: logo
                    anchors.centerIn: parent
                    height: 70
                    width: parent.width - 24
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/Frame 74.png"
                    Accessible.ignored: true
                }
                PlainLabel {
                    anchors.centerIn: parent
                    visible: logo.status === Image.Error
                    text: "VARNELO ONLINE"
                    color: Style.ink
                    font.bold: true
                    font.pixelSize: 16
                }
            }
            GlassBox {
                width: parent.width
                height: 44
                color: Style.glassField
                restingBorderColor: Style.glassFieldBorder
                Icon { id: lens; name: "search"; size: 18; color: Style.sidebarIcon; x: 12; anchors.verticalCenter: parent.verticalCenter }
                TextField {
                    objectName: "searchField"
                    anchors.left: lens.right
                    anchors.right: parent.right
                    anchors.leftMargin: 4
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "ค้นหาคอร์ส..."
                    placeholderTextColor: Style.sidebarHint
                    color: Style.sidebarText
                    font.pixelSize: 14
                    background: null
                    activeFocusOnTab: true
                    Accessible.name: "ค้นหาคอร์ส"
                    Component.onCompleted: text = bar.listState.searchQuery
                    onTextChanged: bar.searchChanged(text)
                }
            }
            GlassBox {
                objectName: "sidebarUser"
                visible: bar.listState.hasUserData
                width: parent.width
                height: userColumn.height + 24
                Column {
                    id: userColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 4
                    PlainLabel {
                        width: parent.width
                        text: bar.listState.userFirstName + " " + bar.listState.userLastName
                        color: Style.sidebarText
                        font.bold: true
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        width: parent.width
                        text: bar.listState.userEmail
                        color: Style.sidebarSoftText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    ActionButton {
        id: menuBox
        objectName: "profileButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        x: 16
        width: parent.width - 32
        height: 48
        Accessible.name: "เมนูผู้ใช้"
        onClicked: bar.menuTapped()
        background: GlassBox { framed: menuBox.activeFocus; frameColor: Style.focusRing }
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: "menu"; color: Style.onColor; size: 24; lineWidth: 2.5 }
        }
    }
}
