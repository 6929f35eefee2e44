// Writes the photo the start-up benchmark opens: the import benchmark's photo-like picture,
// 6000x4000, as a JPEG of quality 90.
#include <QCoreApplication>
#include <cstdio>

#include "support/photo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: photo_file FILE.jpg\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    return testing_support::PhotoLike(6000, 4000).save(QString::fromLocal8Bit(argv[1]), "jpg", 90)
               ? 0
               : 1;
}
