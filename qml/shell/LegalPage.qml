// The common layout of the privacy and terms screens: a title bar with the back button, and a
// scrolling card with the text, the contact box and the button that opens the full text online.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo

FocusScope {
    id: page
    required property LegalPageController controller
    property string title
    property string lastUpdated: "Last Updated: 16 Sep 2025"
    // Blocks in order: { heading }, { paragraph }, { bullets: [...] }, { note }, { contact: true }
    property var blocks: []
    property string openOnlineText

    Rectangle {
        anchors.fill: parent
        color: Style.background
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        color: Style.brand
        z: 1

        ActionButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            focus: true
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            contentItem: Item {
                Icon { anchors.centerIn: parent; name: "back"; color: Style.onColor }
            }
            background: FocusFrame {
                radius: 24
                color: backButton.down ? Style.lightenPressed : (backButton.hovered ? Style.lightenHovered : "transparent")
                framed: backButton.visualFocus
                frameColor: Style.onColor
            }
            onClicked: page.controller.back()
            Accessible.name: "Back"
        }
        PlainLabel {
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: Style.onColor
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
    }

    // The keyboard reads the page from wherever the focus is: arrows, page keys, Home, End.
    Keys.onEscapePressed: page.controller.back()
    Keys.onUpPressed: scroller.scrollBy(-60)
    Keys.onDownPressed: scroller.scrollBy(60)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_PageUp)
            scroller.scrollBy(-scroller.height * 0.9)
        else if (event.key === Qt.Key_PageDown)
            scroller.scrollBy(scroller.height * 0.9)
        else if (event.key === Qt.Key_Home)
            scroller.scrollBy(-scroller.contentHeight)
        else if (event.key === Qt.Key_End)
            scroller.scrollBy(scroller.contentHeight)
        else
            return
        event.accepted = true
    }

    Flickable {
        id: scroller
        objectName: "legalScroller"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: card.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        function scrollBy(dy) {
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy))
        }

        // A soft shadow under the card.
        Rectangle {
            x: card.x
            y: card.y + 3
            width: card.width
            height: card.height
            radius: card.radius
            color: Style.softShadow
        }

        Rectangle {
            id: card
            objectName: "legalCard"
            x: (scroller.width - width) / 2
            y: 16
            width: Math.min(scroller.width - 32, 860)
            height: body.implicitHeight + 48
            radius: 16
            color: Style.surface

            ColumnLayout {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 10

                PlainLabel {
                    Layout.fillWidth: true
                    text: page.title
                    color: Style.brand
                    font.pixelSize: 28
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: page.lastUpdated
                    color: Style.mutedText
                    font.italic: true
                    font.pixelSize: 13
                }

                Repeater {
                    model: page.blocks
                    delegate: Loader {
                        required property var modelData
                        Layout.fillWidth: true
                        sourceComponent: modelData.heading !== undefined ? headingBlock
                                       : modelData.bullets !== undefined ? bulletBlock
                                       : modelData.contact !== undefined ? contactBlock
                                       : modelData.note !== undefined ? noteBlock
                                       : paragraphBlock
                        onLoaded: item.block = modelData
                    }
                }

                ActionButton {
                    id: openButton
                    objectName: "openOnlineButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    text: page.openOnlineText
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 20
                    rightPadding: 20
                    topPadding: 12
                    bottomPadding: 12
                    contentItem: Row {
                        spacing: 8
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "openExternal"; color: Style.onColor; size: 20 }
                        PlainLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: openButton.text
                            color: Style.onColor
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    background: FocusFrame {
                        radius: 10
                        color: openButton.down ? Style.brandDark : Style.brand
                        framed: openButton.visualFocus
                        frameWidth: 3
                        frameColor: Style.brandFocus
                    }
                    onClicked: page.controller.openOnline()
                }
            }
        }
    }

    Component {
        id: headingBlock
        PlainLabel {
            property var block
            text: block ? block.heading : ""
            color: Style.brand
            font.pixelSize: 19
            font.bold: true
            wrapMode: Text.Wrap
            topPadding: 10
            Accessible.role: Accessible.Heading
        }
    }
    Component {
        id: paragraphBlock
        PlainLabel {
            property var block
            text: block ? block.paragraph : ""
            color: Style.text
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: noteBlock
        PlainLabel {
            property var block
            text: block ? block.note : ""
            color: Style.mutedText
            font.pixelSize: 13
            font.italic: true
            wrapMode: Text.Wrap
        }
    }
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    Component {
        id: bulletBlock
        Rectangle {
            property var block
            implicitHeight: bulletColumn.implicitHeight + 24
            radius: 8
            color: Style.bulletBackground
            Column {
                id: bulletColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 6
                Repeater {
                    model: block ? block.bullets : []
                    PlainLabel {
                        required property string modelData
                        width: bulletColumn.width
                        text: modelData
                        color: Style.text
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    Component {
        id: contactBlock
        Rectangle {
            property var block
            objectName: "contactBox"
            implicitHeight: contactColumn.implicitHeight + 32
            radius: 10
            color: Style.contactBackground
            Column {
                id: contactColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 6
                Repeater {
                    model: [
                        { label: "Owner", value: page.controller.ownerName },
                        { label: "Developer", value: page.controller.developerName },
                        { label: "Telephone", value: page.controller.telephone },
                        { label: "E-mail", value: page.controller.email },
                        { label: "Web site", value: page.controller.website }
                    ]
                    PlainLabel {
                        required property var modelData
                        width: contactColumn.width
                        visible: modelData.value !== ""
                        text: modelData.label + ": " + modelData.value
                        color: Style.text
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
