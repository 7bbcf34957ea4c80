// The sound player's module: the only code of the program that links Qt
// Multimedia. The program opens it when it first needs a sound
// (LazySoundEffect) and keeps it open.
#include <QSoundEffect>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT QObject* vl4_create_sound_effect()
{
    return new QSoundEffect;
}
