// The course list, the home screen after login. For now it shows its loading view while the
// student's record is prepared.
import QtQuick
import QtQuick.Controls
import "../shell"

FocusScope {
    id: screen
    property QtObject controller
    property string loadingMessage: "กำลังโหลด..."

    Rectangle {
        anchors.fill: parent
        color: Style.background
    }

    Column {
        objectName: "loadingView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 24

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 44
            Accessible.role: Accessible.Indicator
            Accessible.name: screen.loadingMessage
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
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.loadingMessage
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

    Component.onCompleted: diagnosticLog.line("[CourseListScreen] 🚀 Starting Bootstrap initialization...")
}
