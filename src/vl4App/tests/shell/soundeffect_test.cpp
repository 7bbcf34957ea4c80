// The new-item sound's player, made from its own module only when asked for.
#include "sounds/lazysoundeffect.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QUrl>
#include <QVariant>

namespace {

const QUrl Source(QStringLiteral("qrc:/sounds/new_item_sound.wav"));

} // namespace

// The program's own module makes a QSoundEffect. Only what it keeps as set is
// read back: its volume reads the sound server's output once it has one, and
// whether it has one depends on the machine (no server: "No audio device").
TEST(LazySoundEffectTest, TheProgramsModuleMakesASoundEffectWithTheSource)
{
    LazySoundEffect sound({QStringLiteral(VL_SOUND_MODULE_DIR)});
    sound.setSource(Source);
    EXPECT_FALSE(sound.isPrepared());
    EXPECT_EQ(sound.player(), nullptr);

    ASSERT_TRUE(sound.prepare());
    ASSERT_NE(sound.player(), nullptr);
    EXPECT_STREQ(sound.player()->metaObject()->className(), "QSoundEffect");
    EXPECT_EQ(sound.player()->property("source").toUrl(), Source);
}

// Against a module stand-in whose properties read back as set: the player is
// made once, on first need, and carries the source, the volume and each later
// change, and a play reaches it.
TEST(LazySoundEffectTest, PlayerIsMadeWhenFirstAskedForAndCarriesSourceAndVolume)
{
    LazySoundEffect sound({QStringLiteral("/nonexistent-vl4sound-folder"), QStringLiteral(VL_FAKE_SOUND_MODULE_DIR)});
    sound.setSource(Source);
    sound.setVolume(0.5f);
    EXPECT_FALSE(sound.isPrepared());
    EXPECT_EQ(sound.player(), nullptr);

    ASSERT_TRUE(sound.prepare());
    ASSERT_NE(sound.player(), nullptr);
    EXPECT_EQ(sound.player()->property("source").toUrl(), Source);
    EXPECT_FLOAT_EQ(sound.player()->property("volume").toFloat(), 0.5f);
    EXPECT_EQ(sound.player()->property("plays").toInt(), 0);

    // The same player again; later changes reach it.
    const QObject* player = sound.player();
    EXPECT_TRUE(sound.prepare());
    EXPECT_EQ(sound.player(), player);
    sound.setVolume(1.0f);
    EXPECT_FLOAT_EQ(sound.player()->property("volume").toFloat(), 1.0f);
    const QUrl other(QStringLiteral("qrc:/sounds/other.wav"));
    sound.setSource(other);
    EXPECT_EQ(sound.player()->property("source").toUrl(), other);
    sound.play();
    sound.play();
    EXPECT_EQ(sound.player(), player);
    EXPECT_EQ(sound.player()->property("plays").toInt(), 2);
}

TEST(LazySoundEffectTest, MissingModuleLeavesTheSoundSilentNotBroken)
{
    LazySoundEffect sound({QStringLiteral("/nonexistent-vl4sound-folder")});
    sound.setSource(Source);
    EXPECT_FALSE(sound.prepare());
    sound.play();
    EXPECT_FALSE(sound.isPrepared());
    EXPECT_FALSE(sound.prepare());
    EXPECT_EQ(sound.source(), Source);
}
