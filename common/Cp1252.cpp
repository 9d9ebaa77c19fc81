#include "common/Cp1252.h"

#include <array>

namespace tavolin::cp1252 {

namespace {

// 0x80..0x9F; 0 marks the five undefined bytes.
// clang-format off
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
// clang-format on

} // namespace

QString decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t u = High[b - 0x80];
            text.append(QChar(u ? u : char16_t(b)));
        } else {
            text.append(QChar(char16_t(b)));
        }
    }
    return text;
}

std::optional<QByteArray> encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        // decode() keeps the five undefined bytes as the control characters of the same
        // number; they go back to those bytes, so any file survives a read and a write.
        if (u >= 0x80 && u <= 0x9F && High[u - 0x80] == 0) {
            out.append(static_cast<char>(u));
            continue;
        }
        bool found = false;
        for (size_t i = 0; i < High.size(); ++i) {
            if (High[i] != 0 && High[i] == u) {
                out.append(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return out;
}

bool isValid(const QByteArray &bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F && High[b - 0x80] == 0) {
            return false;
        }
    }
    return true;
}

} // namespace tavolin::cp1252
