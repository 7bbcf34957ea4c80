// The new-item sound's player, made from its own module only when asked for.
#include "sounds/lazysoundeffect.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QUrl>
#include <QVariant>

namespace {

const QUrl Source(QStringLiteral("qrc:/sounds/new_item_sound.wav"));

} // namespace

TEST(LazySoundEffectTest, PlayerIsMadeWhenFirstAskedForAndCarriesSourceAndVolume)
{
    LazySoundEffect sound({QStringLiteral(VL_SOUND_MODULE_DIR)});
    sound.setSource(Source);
    sound.setVolume(0.5f);
    EXPECT_FALSE(sound.isPrepared());
    EXPECT_EQ(sound.player(), nullptr);

    ASSERT_TRUE(sound.prepare());
    ASSERT_NE(sound.player(), nullptr);
    EXPECT_STREQ(sound.player()->metaObject()->className(), "QSoundEffect");
    EXPECT_EQ(sound.player()->property("source").toUrl(), Source);
    EXPECT_FLOAT_EQ(sound.player()->property("volume").toFloat(), 0.5f);

    // The same player again; later changes reach it.
    const QObject* player = sound.player();
    EXPECT_TRUE(sound.prepare());
    EXPECT_EQ(sound.player(), player);
    sound.setVolume(1.0f);
    EXPECT_FLOAT_EQ(sound.player()->property("volume").toFloat(), 1.0f);
    sound.play();
    EXPECT_EQ(sound.player(), player);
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
