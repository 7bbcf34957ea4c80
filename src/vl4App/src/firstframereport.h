#pragma once

class QQuickWindow;

// The start-up benchmark's probe: reports the first frame of the main window
// that shows the sign-in page whole. The window tells by its property
// "isSignInPageWhole" (a window without it counts as whole) whether the page
// it is about to draw is complete; its background picture is decoded off the
// GUI thread and may come a frame later than the rest. The state is taken on
// the GUI thread before each synchronisation of the scene graph and carried
// to the render thread with that synchronisation, so the report belongs to
// exactly the frame that showed it.
namespace FirstFrameReport {

// The line printed on standard output.
inline constexpr const char* Line = "VL4APP_FIRST_FRAME";

enum class Then
{
    Quit,     // end the event loop with status 0
    KeepRunning,
};

// Prints Line right after that frame was swapped (from the render thread, so
// that nothing queued on the GUI thread delays it), then does `then`.
void watch(QQuickWindow* window, Then then = Then::Quit);

} // namespace FirstFrameReport
