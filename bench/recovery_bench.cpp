// Start-up in a state folder of 1,000 damaged recovery copies left by editors that are gone: what
// the editor does before its window shows (claim the stale copies, read each, delete each that
// cannot be read). Prints, as "key value" lines, the median time of 5 runs.

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "files/recovery.h"

namespace {

constexpr int kCopies = 1000;
constexpr int kRuns = 5;

// Copies whose editors are gone (no lock), each cut off in its picture.
bool LeaveDamagedCopies(const QString& folder) {
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (int i = 0; i < kCopies; ++i) {
        files::RecoveryCopy copy = files::RecoveryCopy::New(folder);
        if (!copy.Write(canvas, qRgb(191, 205, 219), QStringLiteral("/p"), QStringLiteral("a.ico")))
            return false;
        copy.Discard();
        QFile file(copy.FilePath());
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write("tsubu recovery 1\nfolder 2\n/p\nfile 5\na.ico\nicon 4286\n");
    }
    return true;
}

}  // namespace

int main() {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("state/tsubu"));
        if (!dir.isValid() || !LeaveDamagedCopies(folder)) {
            std::fprintf(stderr, "could not leave the copies\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<files::RecoveryCopy> copies = files::ClaimStaleCopies(folder);
        int unreadable = 0;
        for (files::RecoveryCopy& copy : copies) {
            if (copy.Read()) continue;
            copy.Discard();
            ++unreadable;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (unreadable != kCopies) {
            std::fprintf(stderr, "%d of %d copies were found unreadable\n", unreadable, kCopies);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("damaged_copies %d\n", kCopies);
    std::printf("damaged_copies_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
