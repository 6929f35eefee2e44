#include "picture/kinds.h"

#include <gtest/gtest.h>

#include <utility>

namespace picture {
namespace {

TEST(ImageKind, IsTheLastExtensionInLowerCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", "jpg"},   {"archive.tar.bmp", "bmp"},
        {"bmp", "bmp"},         {"readme", "readme"},
        {"photo.jpeg", "jpeg"}, {"Icon.Ico", "ico"},
        {"README", "readme"},   {"name.", ""},
        {".gif", "gif"},        {"a b.c d.GIF", "gif"},
    };
    for (const auto& [file, kind] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ImageKind(QString::fromUtf8(file)), QString::fromUtf8(kind));
    }
}

}  // namespace
}  // namespace picture
