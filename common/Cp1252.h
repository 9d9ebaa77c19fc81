#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavolin::cp1252 {

QString decode(const QByteArray &bytes);
// nullopt when a character has no Windows-1252 byte.
std::optional<QByteArray> encode(const QString &text);
// True when every byte is defined in Windows-1252 (five bytes are not).
bool isValid(const QByteArray &bytes);

} // namespace tavolin::cp1252
