/*
 * Holds one sample writer per extension in a fixed table. Each file is written anew when its
 * lambda runs. Sample finds a row by an exact, case-sensitive match and returns an empty array
 * when none matches.
 */
#include "support/picturesamples.h"

#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

// The picture every sample but the icon holds.
QImage SamplePicture() {
    return testing_support::Solid(20, 20, qRgb(40, 90, 200));
}

// The lambdas capture nothing, so each converts to the row's plain function pointer.
const PictureSample kSamples[] = {
    {"ico", [] { return Icon16(); }},
    {"bmp", [] { return testing_support::Encoded(SamplePicture(), "bmp"); }},
    {"jpg", [] { return testing_support::Encoded(SamplePicture(), "jpg"); }},
    {"gif", [] { return GifBytes(SamplePicture()); }},
};

}  // namespace

std::span<const PictureSample> PictureSamples() {
    return kSamples;
}

QByteArray Sample(const QString& extension) {
    for (const PictureSample& sample : kSamples) {
        if (extension == QLatin1String(sample.extension)) return sample.write();
    }
    return {};
}

}  // namespace picture_test
