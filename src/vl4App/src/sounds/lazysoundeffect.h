#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

// A sound effect whose player is made the first time it is asked for, from a
// module of its own (the only part of the program that needs Qt Multimedia and
// the sound server's client libraries). The program thereby starts without
// loading them; they load when a work page first needs its sound.
class LazySoundEffect
{
public:
    // `moduleDirs`: folders in which to look for the player's module, in
    // order (by default the program's own folder).
    explicit LazySoundEffect(QStringList moduleDirs = defaultModuleDirs());
    ~LazySoundEffect();

    LazySoundEffect(const LazySoundEffect&) = delete;
    LazySoundEffect& operator=(const LazySoundEffect&) = delete;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    float volume() const { return m_volume; }
    void setVolume(float volume);

    // Makes the player (loading its module) unless it exists; false when the
    // module cannot be loaded (logged once; the sound then stays silent).
    bool prepare();
    // Plays the sound, making the player first when needed.
    void play();
    bool isPrepared() const { return m_player != nullptr; }
    // The player, once made (a QSoundEffect), else null.
    const QObject* player() const { return m_player.data(); }

    static QStringList defaultModuleDirs();

private:
    QStringList m_moduleDirs;
    QUrl m_source;
    float m_volume = 1.0f;
    QPointer<QObject> m_player;
    bool m_failed = false;
};
