#pragma once

#include "common/IniFile.h"
#include "common/Regional.h"
#include "common/Result.h"

#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QTimeEdit;
class QWidget;

namespace tavolin {

// How a settings field shows its key's value and writes it back.
enum class FieldKind {
    Text, // a line edit's text, as it stands
    Choice, // a combo box's current text; a stored value not in the list is added to it
    Bool, // a check box, written "1" or "0"; a value that is no integer reads as the default
    Time, // a time edit, in the regional time format
    Number, // a spin box, in the regional number format
    Custom, // a value the page works out itself (the password, a remembered folder)
    Step, // no key: a step of the save that runs at its place in the order and may stop it
};

// One row of the table: a key and the control that holds its live value.
struct SettingField
{
    QString section;
    QString key;
    QWidget *widget = nullptr;
    FieldKind kind = FieldKind::Text;
    // Shows the stored text, or nullopt when the key is missing.
    std::function<void(const std::optional<QString> &stored)> load;
    // The text to write; nullopt leaves the key as it is; a failure stops the save.
    std::function<Result<std::optional<QString>>()> save;
    // Kind Step only.
    std::function<Status()> step;
};

// The console's settings fields, in the order their keys are saved. Both directions read the
// same rows, so a key is loaded and saved in one place.
class SettingsTable
{
public:
    explicit SettingsTable(const Regional &regional)
        : m_regional(regional)
    { }

    // `shown` turns the stored text (or the fallback) into the text the field shows.
    void text(const QString &section, const QString &key, QLineEdit *field, const QString &fallback = {},
        std::function<QString(const QString &)> shown = {});
    void choice(const QString &section, const QString &key, QComboBox *field, const QString &fallback);
    void boolean(const QString &section, const QString &key, QCheckBox *field, bool fallback);
    // A missing or unreadable time shows the fallback's time.
    void time(const QString &section, const QString &key, QTimeEdit *field, std::function<QTime()> fallback);
    // A missing or unreadable number shows 0.
    void number(const QString &section, const QString &key, QDoubleSpinBox *field);
    void custom(const QString &section, const QString &key, QWidget *field,
        std::function<void(const std::optional<QString> &)> load, std::function<Result<std::optional<QString>>()> save);
    void step(std::function<Status()> step);

    // Fills every field from one reading of the file.
    void load(const IniDocument &document) const;
    // Writes the rows in order. A write or a step that fails stops the save there: the keys
    // before it are written, the ones after it are not.
    Status save(IniFile &file) const;

    const QList<SettingField> &fields() const { return m_fields; }

private:
    const Regional &m_regional;
    QList<SettingField> m_fields;
};

} // namespace tavolin
