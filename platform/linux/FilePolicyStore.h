#pragma once

#include "platform/PolicyStore.h"

namespace tavolin {

// The policy store as a hive file of its own: an INI text with one section per key path and
// one line per value, "name=dword:0000000c" or "name=sz:text". Every call reads the file afresh;
// every write replaces it durably, readable by the owner alone.
//
// A key exists when it has a section, or when a key below it has one (as a registry key exists
// once a subkey was created under it). Key paths and value names match without regard to case.
// Names that would break the file's lines are refused: a key path with an empty component or
// '[', ']' or control characters; a value name that is empty, starts with ';', has blanks around
// it, or holds '=', '[', ']' or control characters; a string value with control characters other
// than a tab.
class FilePolicyStore final : public PolicyStore
{
public:
    explicit FilePolicyStore(QString hivePath);

    const QString &path() const { return m_path; }

    bool keyExists(const QString &key) const override;
    Status createKey(const QString &key) override;
    Status writeDword(const QString &key, const QString &name, quint32 value) override;
    Status writeString(const QString &key, const QString &name, const QString &value) override;
    std::optional<quint32> readDword(const QString &key, const QString &name) const override;
    std::optional<QString> readString(const QString &key, const QString &name) const override;

    static bool isValidKeyPath(const QString &key);
    static bool isValidValueName(const QString &name);

private:
    Status write(const QString &key, const QString &name, const QString &stored);
    std::optional<QString> read(const QString &key, const QString &name) const;

    QString m_path;
};

} // namespace tavolin
