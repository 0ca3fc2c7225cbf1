// The first screen: the logo picture fades in over a dark gradient.
import QtQuick
import Varnelo

Item {
    id: screen
    required property WelcomeController controller
    // For the login screen that comes next.
    readonly property var picturesToPrecache: ["qrc:/assets/logo varnelo online.jpg",
                                               "qrc:/assets/logo varnelo online-01 (1).png",
                                               "qrc:/assets/Frame 74.png"]

    Rectangle {
        anchors.fill: parent
        color: Style.window
        gradient: Gradient {
            GradientStop { position: 0.0; color: Style.welcomeGradient[0] }
            GradientStop { position: 0.3; color: Style.welcomeGradient[1] }
            GradientStop { position: 0.7; color: Style.welcomeGradient[2] }
            GradientStop { position: 1.0; color: Style.welcomeGradient[3] }
        }
    }

    Image {
        objectName: "welcomeLogo"
        anchors.fill: parent
        source: "qrc:/assets/logo varnelo online.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: screen.controller.fadeStarted ? 1 : 0
        Behavior on opacity {
            // Ease-in-out over 1500 ms.
            NumberAnimation { duration: 1500; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }
        Accessible.role: Accessible.Graphic
        Accessible.name: "varnelo online"
    }
}
