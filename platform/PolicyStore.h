#pragma once

#include "common/Result.h"

#include <QString>

#include <optional>

namespace tavolin {

// A per-user store of keys holding DWORD and string values, in the shape of a registry hive.
// Key paths use '\' as separator and match without regard to case.
class PolicyStore
{
public:
    virtual ~PolicyStore() = default;
    virtual bool keyExists(const QString &key) const = 0;
    virtual Status createKey(const QString &key) = 0;
    // Writing into a key that does not exist fails, as a registry write into a missing key does.
    virtual Status writeDword(const QString &key, const QString &name, quint32 value) = 0;
    virtual Status writeString(const QString &key, const QString &name, const QString &value) = 0;
    virtual std::optional<quint32> readDword(const QString &key, const QString &name) const = 0;
    virtual std::optional<QString> readString(const QString &key, const QString &name) const = 0;
};

} // namespace tavolin
