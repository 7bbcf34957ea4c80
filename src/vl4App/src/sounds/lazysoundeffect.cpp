/*
 * Makes a sound player from a separately loaded module when it is first needed. The setters store
 * the source and volume and pass them on if a player exists; prepare() applies the stored values
 * to a new player, so either may come first. A failed attempt is remembered and not repeated.
 */
#include "sounds/lazysoundeffect.h"

#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QVariant>

namespace {

// The module's base name and its one entry: it makes a QSoundEffect (a QObject
// with the properties "source" and "volume" and the slot play()).
constexpr const char* ModuleName = "vl4sound";
constexpr const char* FactoryName = "vl4_create_sound_effect";

using Factory = QObject* (*)();

} // namespace

LazySoundEffect::LazySoundEffect(QStringList moduleDirs) : m_moduleDirs(std::move(moduleDirs)) {}

LazySoundEffect::~LazySoundEffect()
{
    delete m_player.data();
}

QStringList LazySoundEffect::defaultModuleDirs()
{
    QStringList dirs;
    // The program's folder is only known once the application object exists; before that the list
    // is empty.
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    return dirs;
}

void LazySoundEffect::setSource(const QUrl& source)
{
    m_source = source;
    if (m_player)
        m_player->setProperty("source", m_source);
}

void LazySoundEffect::setVolume(float volume)
{
    m_volume = volume;
    if (m_player)
        m_player->setProperty("volume", m_volume);
}

bool LazySoundEffect::prepare()
{
    if (m_player)
        return true;
    if (m_failed)
        return false;
    QStringList tried;
    for (const QString& dir : std::as_const(m_moduleDirs)) {
        // QLibrary adds the platform's file suffix, and its destructor does not unload the module,
        // so the player's code outlives this local object.
        QLibrary module(QDir(dir).filePath(QLatin1String(ModuleName)));
        const auto factory = reinterpret_cast<Factory>(module.resolve(FactoryName));
        if (!factory) {
            tried << module.errorString();
            continue;
        }
        m_player = factory();
        // A module that loads but makes no player ends the search.
        if (!m_player)
            break;
        m_player->setProperty("source", m_source);
        m_player->setProperty("volume", m_volume);
        return true;
    }
    m_failed = true;
    VL_LOG_WARNING("[SOUND] op=load status=error msg=", tried.join(QStringLiteral("; ")));
    return false;
}

void LazySoundEffect::play()
{
    // The player is known here only as a QObject, so play() is called by name.
    if (prepare())
        QMetaObject::invokeMethod(m_player.data(), "play");
}
