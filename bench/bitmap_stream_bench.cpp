// A bitmap far beyond the reader's allocation limit: a 12000x12000 24-bit scan (432 MB), read
// in strips. Prints, as "key value" lines, the median time to import it, the median time to
// read the same file from the page cache (the floor: the import cannot do less than read it),
// and the most memory the import took above what the process held before it. Then the same two
// times for an RLE8 bitmap of 2x500,000,000 pixels made of 1 GB of end-of-line codes.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/icoeditor.h"
#include "files/loadimage.h"
#include "picture/import.h"

namespace {

constexpr int kSide = 12000;
constexpr int kRuns = 5;

// A scan's worth of detail, written a row at a time so that the file never exists in memory.
bool WriteScan(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const qint64 stride = (qint64(kSide) * 24 + 31) / 32 * 4;
    QByteArray header(54, '\0');
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(54 + stride * kSide));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    header[26] = 1;
    header[28] = 24;
    if (file.write(header) != header.size()) return false;
    QByteArray row(stride, '\0');
    quint32 seed = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);
            row[3 * x] = char(60 + (x + y) * 120 / (2 * kSide) + n);
            row[3 * x + 1] = char(y * 200 / kSide + n);
            row[3 * x + 2] = char(x * 200 / kSide + n);
        }
        if (file.write(row) != row.size()) return false;
    }
    return true;
}

constexpr qint64 kRleRows = 500'000'000;

// An RLE8 bitmap of two pixels by kRleRows whose codes end every row but the last and then the
// bitmap: 1 GB of end-of-line codes, written a strip at a time.
bool WriteEndsOfLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    constexpr qint64 kPixels = 54 + 2 * 4;
    const qint64 codes = 2 * (kRleRows - 1) + 2;
    QByteArray header(kPixels, '\0');
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(kPixels + codes));
    put32(10, kPixels);
    put32(14, 40);
    put32(18, 2);
    put32(22, quint32(kRleRows));
    header[26] = 1;
    header[28] = 8;
    put32(30, 1);  // BI_RLE8
    put32(34, quint32(codes));
    put32(46, 2);
    put32(54, 0x00ff0000u);  // colour 0 red, colour 1 blue
    put32(58, 0x000000ffu);
    if (file.write(header) != header.size()) return false;
    const QByteArray strip(qint64(1) << 24, '\0');
    for (qint64 left = 2 * (kRleRows - 1); left > 0; left -= strip.size()) {
        const qint64 n = std::min<qint64>(left, strip.size());
        if (file.write(strip.constData(), n) != n) return false;
    }
    return file.write(QByteArray("\0\1", 2)) == 2;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// VmRSS or VmHWM of this process, in KiB.
long StatusKib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// Sets the peak back to what the process holds now, so that the next peak is the import's.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

double ReadWholeFile(const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return Ms(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString name = QStringLiteral("scan.bmp");
    if (!dir.isValid() || !WriteScan(dir.filePath(name))) {
        std::fprintf(stderr, "could not write the scan\n");
        return 1;
    }
    ReadWholeFile(dir.filePath(name));  // into the page cache, for both measures alike

    std::vector<double> read, import;
    long peak = 0;
    bool peakKnown = true;
    for (int run = 0; run < kRuns; ++run) {
        read.push_back(ReadWholeFile(dir.filePath(name)));
        editor::IcoEditor ed;
        peakKnown = ResetPeak() && peakKnown;
        const long idle = StatusKib("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        if (!files::LoadImageFile(ed, dir.path(), name)) {
            std::fprintf(stderr, "the scan did not load\n");
            return 1;
        }
        import.push_back(Ms(std::chrono::steady_clock::now() - start));
        peak = std::max(peak, StatusKib("VmHWM") - idle);
    }
    std::printf("bitmap_side %d\n", kSide);
    std::printf("bitmap_file_mb %.0f\n", double(QFile(dir.filePath(name)).size()) / 1e6);
    std::printf("bitmap_import_ms %.1f\n", Median(import));
    std::printf("bitmap_read_ms %.1f\n", Median(read));
    if (peakKnown) std::printf("bitmap_peak_above_idle_kib %ld\n", peak);
    QFile::remove(dir.filePath(name));

    const QString ends = QStringLiteral("ends.bmp");
    if (!WriteEndsOfLine(dir.filePath(ends))) {
        std::fprintf(stderr, "could not write the RLE bitmap\n");
        return 1;
    }
    ReadWholeFile(dir.filePath(ends));
    read.clear();
    import.clear();
    for (int run = 0; run < kRuns; ++run) {
        read.push_back(ReadWholeFile(dir.filePath(ends)));
        editor::IcoEditor ed;
        const auto start = std::chrono::steady_clock::now();
        if (!files::LoadImageFile(ed, dir.path(), ends)) {
            std::fprintf(stderr, "the RLE bitmap did not load\n");
            return 1;
        }
        import.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::printf("rle_rows %lld\n", static_cast<long long>(kRleRows));
    std::printf("rle_file_mb %.0f\n", double(QFile(dir.filePath(ends)).size()) / 1e6);
    std::printf("rle_import_ms %.1f\n", Median(import));
    std::printf("rle_read_ms %.1f\n", Median(read));
    return 0;
}
