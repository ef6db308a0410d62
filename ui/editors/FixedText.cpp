#include "FixedText.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace korven::ui {

namespace {

bool isContinuation(char byte) { return (uint8_t(byte) & 0xC0) == 0x80; }

// The length of a UTF-8 sequence from its lead byte (0 for a continuation
// or an invalid lead byte).
int sequenceLength(char lead) {
    const auto b = uint8_t(lead);
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

// The bytes without a last multi-byte sequence that the field's end cut off.
QByteArray withoutCutTail(const QByteArray& bytes) {
    qsizetype lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 && isContinuation(bytes[lead - 1])) --lead;
    if (lead == 0) return bytes;
    --lead;
    const int length = sequenceLength(bytes[lead]);
    return length > 1 && bytes.size() - lead < length ? bytes.left(lead) : bytes;
}

bool decodesAsUtf8(const QByteArray& bytes, QString& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

QByteArray cutAtCharacter(const QByteArray& utf8, size_t maxBytes) {
    qsizetype n = qsizetype(std::min(maxBytes, size_t(utf8.size())));
    while (n > 0 && n < utf8.size() && isContinuation(utf8[n])) --n;
    return utf8.left(n);
}

} // namespace

QString fixedFieldText(const char* bytes, size_t maxBytes) {
    const QByteArray field(bytes, qsizetype(strnlen(bytes, maxBytes)));
    // Only a full field can have lost the end of a character; elsewhere such
    // a byte is Latin-1 (0xE9, "é", looks like the start of three bytes).
    QString text;
    if (decodesAsUtf8(size_t(field.size()) == maxBytes ? withoutCutTail(field) : field, text)) return text;
    return QString::fromLatin1(field);
}

std::string fixedFieldBytes(const QString& text, size_t maxBytes) {
    return cutAtCharacter(text.toUtf8(), maxBytes).toStdString();
}

std::string fixedPathBytes(const QString& path, size_t maxBytes) {
    return cutAtCharacter(QFile::encodeName(path), maxBytes).toStdString();
}

} // namespace korven::ui
