// The renderer chosen for the machine, and the icon tints drawn as pictures
// for the software renderer.
#include "graphicschoice.h"
#include "tintimageprovider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

namespace {

// Creates an empty file. The assertion inside returns from this helper only: the calling test is
// marked as failed but runs on.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Folders made for the test stand in for the system's device folder, and environments built by
// hand for the process's own, so the result does not depend on the machine. The folder "none" is
// never created.
TEST(RendererChoiceTest, SoftwareOnlyWithoutAUsableGraphicsProcessorAndWithoutTheUsersChoice)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString none = root.filePath(QStringLiteral("none"));
    const QString cardOnly = root.filePath(QStringLiteral("card"));
    const QString withNode = root.filePath(QStringLiteral("render"));
    QDir().mkpath(cardOnly);
    QDir().mkpath(withNode);
    touch(cardOnly + QStringLiteral("/card0"));
    touch(withNode + QStringLiteral("/card0"));
    touch(withNode + QStringLiteral("/renderD128"));

    QProcessEnvironment plain;
    QProcessEnvironment quick;
    quick.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
    QProcessEnvironment rhi;
    rhi.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    QProcessEnvironment software;
    software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // The variable is present but empty, which must count the same as not being set.
    QProcessEnvironment emptyName;
    emptyName.insert(QStringLiteral("QT_QUICK_BACKEND"), QString());

    // The user's choice is decided before the devices: "software" wins although a render node
    // exists, and a named renderer or graphics interface wins although there is none. Only without
    // a choice does the render node decide, and card0 alone is not enough.
    const struct
    {
        const char* what;
        QProcessEnvironment env;
        QString folder;
        bool software;
    } cases[] = {
        {"no device folder", plain, none, true},
        {"a display card without a render node", plain, cardOnly, true},
        {"a render node", plain, withNode, false},
        {"an empty renderer name counts as none", emptyName, none, true},
        {"renderer named by the user, no device", quick, none, false},
        {"graphics interface named by the user, no device", rhi, none, false},
        {"the software renderer named by the user, with a render node", software, withNode, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsChoice::wantsSoftwareRenderer(c.env, c.folder), c.software) << c.what;

    // A node this user may not open is no graphics processor for us (the
    // super-user opens everything, so this holds only for others).
    if (::geteuid() != 0) {
        // The owner may still read the node but no longer write to it, so being readable is not
        // enough to count. This stays after the table, whose render node cases need the node with
        // its full permissions.
        QFile::setPermissions(withNode + QStringLiteral("/renderD128"), QFileDevice::ReadOwner);
        EXPECT_TRUE(GraphicsChoice::wantsSoftwareRenderer(plain, withNode));
    }
}

// What the start asks before it loads the OpenGL driver beside the core: once
// the software renderer is chosen, the windows do not draw through OpenGL,
// although Qt's graphicsApi() still answers OpenGL then.
TEST(RendererChoiceTest, TheSoftwareRendererOnceChosenDrawsWithoutOpenGL)
{
    // The first expectation needs Qt's default choice, which either variable would override.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        GTEST_SKIP() << "the environment names a renderer";
    EXPECT_TRUE(GraphicsChoice::drawsWithOpenGL());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    EXPECT_FALSE(GraphicsChoice::drawsWithOpenGL());
    // The test program's later cases draw as before.
    QQuickWindow::setSceneGraphBackend(QString());
    // The choice holds for the whole process, so it has to be undone here. The check that follows
    // makes sure the reset worked and later tests do not inherit the software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    EXPECT_TRUE(GraphicsChoice::drawsWithOpenGL());
}

// Builds a picture id of the form colour, slash, encoded address. Encoding turns the address's own
// slashes into %2F, so the first slash always ends the colour: "404040" and "qrc:/a.svg" give
// "404040/qrc%3A%2Fa.svg".
QString tintId(const QString& colour, const QString& address)
{
    return colour + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

TEST(TintImageProviderTest, BlendsEveryPixelTowardsTheColourByItsAlphaKeepingTheShape)
{
    // One opaque, one half-covered and one empty pixel (premultiplied).
    QImage picture(3, 1, QImage::Format_ARGB32_Premultiplied);
    picture.setPixel(0, 0, qRgba(200, 100, 50, 255));
    // In this format the channels are stored already multiplied by alpha: 100, 50, 25 at alpha 128
    // is the colour 200, 100, 50 of the first pixel, half covered.
    picture.setPixel(1, 0, qRgba(100, 50, 25, 128));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 0));

    // Each channel is picture * (1 - a) + colour * a * coverage, where a is the colour's alpha.
    // For blue at 128 the opaque pixel's red is 200 * 127/255, about 99, and its blue 50 * 127/255
    // + 128, about 152. For the half pixel the added blue is halved again: 12 + 64 = 76.
    const struct
    {
        const char* what;
        QColor colour;
        QRgb opaque, half;
    } cases[] = {
        {"opaque colour: the shape in the colour", QColor(0x40, 0x40, 0x40), qRgba(0x40, 0x40, 0x40, 255),
         qRgba(0x20, 0x20, 0x20, 128)},
        {"transparent colour: the picture unchanged", QColor(0, 0, 0, 0), qRgba(200, 100, 50, 255),
         qRgba(100, 50, 25, 128)},
        {"half-transparent colour: halfway", QColor(0, 0, 255, 128), qRgba(99, 49, 152, 255), qRgba(49, 24, 76, 128)},
    };
    for (const auto& c : cases) {
        const QImage out = TintImageProvider::tinted(picture, c.colour);
        // The format comes first, because the pixels below are compared as stored, in
        // premultiplied values.
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied) << c.what;
        // Allows a difference of 1 per colour channel for rounding. Alpha must match exactly,
        // since it is the icon's shape and tinting may not alter it.
        const auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 && qAbs(qBlue(a) - qBlue(b)) <= 1 &&
                   qAlpha(a) == qAlpha(b);
        };
        EXPECT_TRUE(near(out.pixel(0, 0), c.opaque)) << c.what << std::hex << " got " << out.pixel(0, 0);
        EXPECT_TRUE(near(out.pixel(1, 0), c.half)) << c.what << std::hex << " got " << out.pixel(1, 0);
        EXPECT_EQ(out.pixel(2, 0), qRgba(0, 0, 0, 0)) << c.what;
    }
}

TEST(TintImageProviderTest, ReadsResourcesOnlyAtTheSizeAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("icon.png"));
    // A real, readable picture on disk, so a refusal of its path cannot come from a missing or
    // broken file.
    QImage local(8, 4, QImage::Format_ARGB32);
    local.fill(Qt::white);
    ASSERT_TRUE(local.save(file));
    // The resource is a red 24x12 rectangle (tests/shell/data/icon.svg).
    TintImageProvider provider;

    // An empty size asked for means the natural size. When one side is 0 it follows from the
    // other: the 24x12 icon asked at width 48 becomes 48x24, at height 6 it becomes 12x6. With
    // both sides given, 48x48 is taken literally and the proportions are dropped. Eight digits of
    // colour carry the alpha first.
    const struct
    {
        const char* what;
        QString id;
        QSize asked;
        QSize expected; // empty: refused
    } cases[] = {
        {"a local file is not read", tintId(QStringLiteral("404040"), QUrl::fromLocalFile(file).toString()), {},
         QSize()},
        {"a plain path is not read", tintId(QStringLiteral("404040"), file), {}, QSize()},
        {"a remote picture is not read", tintId(QStringLiteral("404040"), QStringLiteral("http://127.0.0.1:1/a.png")),
         {}, QSize()},
        {"no colour", QStringLiteral("qrc%3A%2Fx.png"), {}, QSize()},
        {"not a colour", tintId(QStringLiteral("zzzzzz"), QStringLiteral("qrc:/tint-test/icon.svg")), {}, QSize()},
        {"a missing resource", tintId(QStringLiteral("404040"), QStringLiteral("qrc:/tint-test/missing.svg")), {},
         QSize()},
        {"natural size", tintId(QStringLiteral("404040"), QStringLiteral("qrc:/tint-test/icon.svg")), {},
         QSize(24, 12)},
        {"both sides asked", tintId(QStringLiteral("ff404040"), QStringLiteral("qrc:/tint-test/icon.svg")),
         QSize(48, 48), QSize(48, 48)},
        {"width asked keeps the proportions", tintId(QStringLiteral("404040"), QStringLiteral(":/tint-test/icon.svg")),
         QSize(48, 0), QSize(48, 24)},
        {"height asked keeps the proportions", tintId(QStringLiteral("404040"), QStringLiteral("qrc:/tint-test/icon.svg")),
         QSize(0, 6), QSize(12, 6)},
    };
    for (const auto& c : cases) {
        // Starts from a size no picture can have, so the check below fails if the provider does
        // not fill it in.
        QSize size(-1, -1);
        const QImage out = provider.requestImage(c.id, &size, c.asked);
        // For a refused id only the null picture matters; the reported size is left unchecked.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(out.isNull()) << c.what;
            continue;
        }
        ASSERT_FALSE(out.isNull()) << c.what;
        EXPECT_EQ(out.size(), c.expected) << c.what;
        EXPECT_EQ(size, c.expected) << c.what;
        // The icon is a filled rectangle: its middle in the colour, opaque.
        EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), qRgba(0x40, 0x40, 0x40, 255)) << c.what;
    }
}

} // namespace
