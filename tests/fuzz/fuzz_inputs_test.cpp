// Every input kept from fuzzing (the seeds and each input that once found a fault) runs through
// the same paths as the fuzz targets, with the same expectations, in every test run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "editor/icoeditor.h"
#include "files/loadimage.h"
#include "picture/ico.h"
#include "picture/import.h"
#include "picture/kinds.h"
#include "settings/ini.h"

namespace {

// Collects every file in the seeds folder, then every file in the regressions folder, for one fuzz
// target. A missing folder adds no entries, so each test asserts the list is not empty.
QStringList Inputs(const QString& target) {
    QStringList files;
    for (const char* kind : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(TSUBU_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), target));
        for (const QString& name : dir.entryList(QDir::Files)) files << dir.filePath(name);
    }
    return files;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    // A failed open is reported but does not stop the test, and readAll then gives an empty array
    // that the test treats like any other input.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

TEST(FuzzInputs, IconReaderRefusesOrDecodesWithinBounds) {
    const QStringList inputs = Inputs(QStringLiteral("ico"));
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& path : inputs) {
        const auto image = picture::ReadIcon(Read(path));
        // A refusal passes. A decoded icon must be between 1 and 256 pixels wide and at most 256
        // high.
        if (image) {
            EXPECT_GE(image->width(), 1) << path.toStdString();
            EXPECT_LE(image->width(), 256) << path.toStdString();
            EXPECT_LE(image->height(), 256) << path.toStdString();
        }
    }
}

TEST(FuzzInputs, IniTextKeepsAWrittenValueReadable) {
    const QStringList inputs = Inputs(QStringLiteral("ini"));
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& path : inputs) {
        const auto updated =
            settings::IniWithValue(Read(path), QStringLiteral("Windows"), QStringLiteral("Main"),
                                   QStringLiteral("1,2,3,4"));
        // Any input text must accept the update, and the written value must read back unchanged.
        ASSERT_TRUE(updated) << path.toStdString();
        EXPECT_EQ(settings::IniValue(*updated, QStringLiteral("Windows"), QStringLiteral("Main")),
                  QStringLiteral("1,2,3,4"))
            << path.toStdString();
    }
}

TEST(FuzzInputs, ImportLoadsOrLeavesTheCanvasAlone) {
    const QStringList inputs = Inputs(QStringLiteral("import"));
    ASSERT_FALSE(inputs.isEmpty());
    const auto kinds = picture::PictureKinds();
    QTemporaryDir dir;
    for (const QString& path : inputs) {
        const QByteArray bytes = Read(path);
        // The first byte chooses the file kind, so an empty input has nothing to pick from and is
        // skipped.
        if (bytes.isEmpty()) continue;
        // The first byte modulo the kind count picks the extension; for example, byte 7 with 5
        // kinds picks index 2. The remaining bytes become the file's contents.
        const QString name = QStringLiteral("f.") +
                             QLatin1String(kinds[std::uint8_t(bytes[0]) % kinds.size()].extension);
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.mid(1));
        // Closing first puts the written bytes on disk before the loader opens the file.
        out.close();
        // A fresh editor for each input keeps one input's canvas out of the next comparison.
        editor::IcoEditor ed;
        const QImage before = ed.picTarget.Image();
        // A successful load may change the canvas freely; only a refused load must leave it as it
        // was.
        if (!files::LoadImageFile(ed, dir.path(), name)) {
            EXPECT_EQ(ed.picTarget.Image(), before) << path.toStdString();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the application starts without a display, while a
    // platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before RUN_ALL_TESTS so every test runs with a QGuiApplication in place.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
