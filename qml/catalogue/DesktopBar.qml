// The top bar of wider windows: the logo, the search box and the button of the user menu
// with the student's name.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Rectangle {
    id: bar
    objectName: "desktopBar"
    required property CourseListState listState
    signal searchEdited(string text)
    signal menuTapped()

    readonly property real logoSpace: width >= 800 ? 220 : 180

    height: 106
    color: Style.barBackground
    Rectangle { anchors.top: parent.bottom; width: parent.width; height: 4; gradient: Gradient { GradientStop { position: 0; color: Style.barShadow } GradientStop { position: 1; color: "transparent" } } }
    // Fits the space before the search box, so a wide logo never runs under it.
    Image {
        x: 16; y: 15; height: 76
        width: bar.logoSpace - 24
        horizontalAlignment: Image.AlignLeft
        fillMode: Image.PreserveAspectFit
        source: "qrc:/assets/Frame 74.png"
        Accessible.ignored: true
    }
    Row {
        x: 0; y: 45
        width: parent.width - 16
        spacing: 0
        Item { objectName: "barSpace"; width: bar.logoSpace; height: 36 }
        SearchBox {
            width: parent.width - x - (profile.visible ? profile.width + 16 : 0)
            query: bar.listState.searchQuery
            onQueryEdited: text => bar.searchEdited(text)
        }
        Item { width: profile.visible ? 16 : 0; height: 1 }
        ActionButton {
            id: profile
            objectName: "profileButton"
            visible: bar.listState.hasUserData
            height: 36
            width: Math.min(260, implicitWidth)
            Accessible.name: "เมนูผู้ใช้ " + bar.listState.userFullName
            onClicked: bar.menuTapped()
            background: FocusFrame {
                radius: 18
                color: Style.surface
                framed: profile.activeFocus
                frameColor: Style.accent
                restingBorderColor: Style.divider
                restingBorderWidth: 1
            }
            contentItem: Row {
                spacing: 6
                leftPadding: 6
                PlainLabel {
                    text: bar.listState.userFullName
                    font.bold: true
                    font.pixelSize: 14
                    color: Style.strongText
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, 200)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon { name: "chevronDown"; size: 16; color: Style.secondaryText; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
