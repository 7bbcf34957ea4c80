// A stand-in for the sound player's module: the same entry point, making an
// object with the player's properties whose values read back exactly as set
// (a real QSoundEffect reports the sound server's volume once it has an
// output, which depends on the machine) and which counts its plays.
#include <QObject>
#include <QUrl>
#include <QtGlobal>

class FakeSoundPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source MEMBER m_source)
    Q_PROPERTY(float volume MEMBER m_volume)
    Q_PROPERTY(int plays MEMBER m_plays)

public:
    Q_INVOKABLE void play() { ++m_plays; }

private:
    QUrl m_source;
    float m_volume = 1.0f;
    int m_plays = 0;
};

extern "C" Q_DECL_EXPORT QObject* vl4_create_sound_effect()
{
    return new FakeSoundPlayer;
}

#include "fakesoundplayer.moc"
