/*
 * Rewrites and measures SVG bytes as text, with regular expressions, before Qt's reader draws
 * them. Outside href targets become "#", base64 data:image payloads are sized from their headers,
 * and a declared size is fitted within kVectorSide.
 */
#include "picture/vector.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>

namespace picture {

namespace {

// An href attribute of any namespace prefix (href, xlink:href), with its quoted value.
const QRegularExpression& HrefPattern() {
    // The opening quote is captured and must close the value, so double quotes may hold single
    // ones; group 3 is the value.
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bhref\s*=\s*)(["'])(.*?)\2)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

bool IsInside(QStringView target) {
    const QStringView trimmed = target.trimmed();
    return trimmed.startsWith(u'#') || trimmed.startsWith(u"data:", Qt::CaseInsensitive);
}

}  // namespace

bool IsVectorFormat(const QByteArray& format) {
    return format == "svg" || format == "svgz";
}

QSize VectorDrawSize(QSize declared) {
    if (declared.isEmpty()) return {kVectorSide, kVectorSide};
    // 300x100 gives 256x85; 1000x1 scales to a height of 0, lifted to 1.
    const QSize drawn = declared.scaled(kVectorSide, kVectorSide, Qt::KeepAspectRatio);
    return {std::max(drawn.width(), 1), std::max(drawn.height(), 1)};
}

QByteArray WithoutOutsideReferences(const QByteArray& svg) {
    const QString text = QString::fromUtf8(svg);
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = HrefPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A skipped match leaves from unchanged, so its text is copied with the next stretch.
        if (IsInside(m.capturedView(3))) continue;
        kept += QStringView(text).mid(from, m.capturedStart(3) - from);
        kept += u'#';
        from = m.capturedEnd(3);
    }
    // A replaced value starts after its quote, so from is still 0 only when nothing changed, and
    // the input returns untouched.
    if (from == 0) return svg;
    kept += QStringView(text).mid(from);
    return kept.toUtf8();
}

qint64 EmbeddedPictureBytes(const QByteArray& svg) {
    static const QRegularExpression embedded(
        QStringLiteral(R"(data:image/[^;,"']*;base64,([A-Za-z0-9+/=\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    qint64 total = 0;
    QRegularExpressionMatchIterator it = embedded.globalMatch(QString::fromLatin1(svg));
    while (it.hasNext()) {
        QByteArray bytes = QByteArray::fromBase64(it.next().captured(1).toLatin1());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // 1000x500 counts 2,000,000; widened first so the product cannot overflow int.
        if (size.isValid()) total += qint64(size.width()) * size.height() * 4;
    }
    return total;
}

}  // namespace picture
