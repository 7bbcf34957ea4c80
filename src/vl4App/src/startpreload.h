#pragma once

#include <thread>

// Work of the program's start that needs nothing of the core, done on threads
// of its own while the core is built and the QML is read:
// - the TLS library (the environment asks for its version while the core is
//   built; the cloud link uses it right after),
// - the image format plugins (the first picture of the sign-in page loads
//   them all to learn the formats),
// - the platform's OpenGL driver, when the windows draw with OpenGL (with a
//   software rasteriser behind it, that is tens of milliseconds of loading
//   and linking libraries).
// Each is work the start did on the GUI thread before, now done beside it.
class StartPreload
{
public:
    // Starts the work; the application object must exist.
    StartPreload();
    // Waits for all of it.
    ~StartPreload();

    StartPreload(const StartPreload&) = delete;
    StartPreload& operator=(const StartPreload&) = delete;

    // Waits until the OpenGL driver is loaded. Called before the first window
    // is made: the window's scene graph and the loading thread must not set up
    // the platform's OpenGL support at the same time.
    void waitForGraphics();

private:
    std::thread m_libraries;
    std::thread m_graphics;
};
