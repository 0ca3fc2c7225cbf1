// The top bar of narrow windows: the logo and the button of the user menu above the search
// box.
import QtQuick
import Varnelo
import Varnelo.Shell

Rectangle {
    id: bar
    objectName: "mobileBar"
    required property CourseListState listState
    signal searchEdited(string text)
    signal menuTapped()

    height: 120
    color: Style.barBackground
    Rectangle { anchors.top: parent.bottom; width: parent.width; height: 4; gradient: Gradient { GradientStop { position: 0; color: Style.barShadow } GradientStop { position: 1; color: "transparent" } } }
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
            ActionButton {
                id: mobileProfile
                objectName: "profileButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 36
                Accessible.name: "เมนูผู้ใช้"
                onClicked: bar.menuTapped()
                background: FocusFrame {
                    radius: 18
                    color: Style.surface
                    framed: mobileProfile.activeFocus
                    frameColor: Style.accent
                    restingBorderColor: Style.divider
                    restingBorderWidth: 1
                }
                contentItem: Row {
                    spacing: 2
                    Icon { name: "person"; size: 20; color: Style.darkIcon; anchors.verticalCenter: parent.verticalCenter }
                    Icon { name: "chevronDown"; size: 14; color: Style.secondaryText; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
        SearchBox {
            width: parent.width
            query: bar.listState.searchQuery
            onQueryEdited: text => bar.searchEdited(text)
        }
    }
}
