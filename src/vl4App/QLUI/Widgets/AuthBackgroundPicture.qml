import QtQuick

// The kitchen picture behind the sign-in and lock pages, decoded off the GUI
// thread and cropped to fill. The program makes one of these on its own right
// after the core, so that the picture is being decoded while the window is
// still being made; the background's own copy then finds it decoded (pictures
// are shared by their address and their loading options).
Image {
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    source: "qrc:/icons/background.png"
}
