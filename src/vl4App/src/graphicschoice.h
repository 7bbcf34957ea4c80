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

// Makes the choice for this machine ("/dev/dri") before the first window is
// made, and logs it either way. Returns true when the software renderer was
// chosen.
bool apply();

// True when the windows made from now on draw through OpenGL. Qt's own answer
// (QQuickWindow::graphicsApi()) is OpenGL even once the software renderer has
// been chosen, so the chosen scene graph backend is asked first.
bool drawsWithOpenGL();

} // namespace GraphicsChoice
