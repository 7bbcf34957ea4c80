#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which renderer draws the screens. Without a graphics processor, OpenGL is
// itself a software rasteriser that compiles every shader variant with LLVM on
// the first frames; Qt Quick's own software renderer then draws the same
// screens sooner and with less work per frame. The screens' shader effects
// (blur behind dialogs, the combo list's shadow and rounded mask) are left out
// there; icon tints are drawn as tinted pictures instead (TintImageProvider).
namespace GraphicsChoice {

// True when the software renderer is to be used: the user named it
// (QT_QUICK_BACKEND "software" in `env`), or the user named no renderer
// (QT_QUICK_BACKEND or QSG_RHI_BACKEND) and no render node of a graphics
// processor ("renderD*" in `driFolder`) can be opened for reading and writing
// by this user.
bool wantsSoftwareRenderer(const QProcessEnvironment& env, const QString& driFolder);

// Makes the choice for this machine ("/dev/dri") before the application
// object is made (the X11 platform reads part of it then), and logs it either
// way. With the software renderer, no OpenGL integration is loaded at all.
// Returns true when the software renderer was chosen.
bool apply();

// Makes Qt Quick settle its scene graph backend now, on this thread (the
// GUI thread, right after the application object is made): Qt Quick resolves
// the backend once, on the first call that needs it, and that call may come
// from another thread (the image reader asks it for every picture it reads);
// a window made while that thread is midway finds no backend and draws
// through OpenGL, the software renderer's choice notwithstanding.
void settleBackend();

// True when the windows made from now on draw through OpenGL. Qt's own answer
// (QQuickWindow::graphicsApi()) is OpenGL even once the software renderer has
// been chosen, so the chosen scene graph backend is asked first.
bool drawsWithOpenGL();

} // namespace GraphicsChoice
