/*
 * Keeps an ordered list of settings rows, each pairing a section and key with closures that load a
 * stored string into a control and read the control back for saving. The typed helpers build those
 * closures for line edits, combo boxes, check boxes, time edits and spin boxes; custom() takes the
 * page's own pair, and step() adds a keyless action. load() passes each row the document's value
 * for its key. save() walks the same rows in order and stops at the first failure. The time and
 * number closures hold a reference to the Regional given at construction, so it must outlive the
 * table.
 */
#include "admin/console/SettingsTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTimeEdit>

namespace tavolin {

void SettingsTable::text(const QString &section, const QString &key, QLineEdit *field, const QString &fallback,
    std::function<QString(const QString &)> shown)
{
    m_fields.append({section, key, field, FieldKind::Text,
        [field, fallback, shown](const std::optional<QString> &stored) {
            // A missing key uses the fallback, and `shown`, when given, decides the text the field
            // shows.
            const QString value = stored.value_or(fallback);
            field->setText(shown ? shown(value) : value);
        },
        [field]() -> std::optional<QString> {
            return field->text();
        },
        {}});
}

void SettingsTable::choice(const QString &section, const QString &key, QComboBox *field, const QString &fallback)
{
    m_fields.append({section, key, field, FieldKind::Choice,
        [field, fallback](const std::optional<QString> &stored) {
            const QString value = stored.value_or(fallback);
            // The value is added first so setCurrentText can select it even when the list did not
            // hold it.
            if (field->findText(value) < 0) {
                field->addItem(value);
            }
            field->setCurrentText(value);
        },
        [field]() -> std::optional<QString> {
            return field->currentText();
        },
        {}});
}

void SettingsTable::boolean(const QString &section, const QString &key, QCheckBox *field, bool fallback)
{
    m_fields.append({section, key, field, FieldKind::Bool,
        [field, fallback](const std::optional<QString> &stored) {
            bool ok = false;
            // For example " 1 " checks the box and "0" clears it, while "yes", an empty string or
            // a missing key gives ok false and uses the fallback.
            const int value = stored.value_or(QString()).trimmed().toInt(&ok);
            field->setChecked(ok ? value != 0 : fallback);
        },
        [field]() -> std::optional<QString> {
            return field->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        },
        {}});
}

void SettingsTable::time(const QString &section, const QString &key, QTimeEdit *field, std::function<QTime()> fallback)
{
    const Regional &regional = m_regional;
    m_fields.append({section, key, field, FieldKind::Time,
        [field, fallback, &regional](const std::optional<QString> &stored) {
            const auto msecs = stored ? regional.parseTime(*stored) : std::nullopt;
            // Only 0 to 86,399,999 ms is a time of day; a value of 86,400,000 or more, a negative
            // one or an unreadable one shows fallback().
            field->setTime(msecs && *msecs >= 0 && *msecs < 86'400'000
                    ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(*msecs))
                    : fallback());
        },
        [field, &regional]() -> std::optional<QString> {
            return regional.formatTime(field->time().msecsSinceStartOfDay());
        },
        {}});
}

void SettingsTable::number(const QString &section, const QString &key, QDoubleSpinBox *field)
{
    const Regional &regional = m_regional;
    m_fields.append({section, key, field, FieldKind::Number,
        [field, &regional](const std::optional<QString> &stored) {
            // A missing or unparsable value shows 0.0.
            field->setValue(stored ? regional.parseFloat(*stored).value_or(0.0) : 0.0);
        },
        [field, &regional]() -> std::optional<QString> {
            return regional.formatFloat(field->value());
        },
        {}});
}

void SettingsTable::custom(const QString &section, const QString &key, QWidget *field,
    std::function<void(const std::optional<QString> &)> load, std::function<Result<std::optional<QString>>()> save)
{
    m_fields.append({section, key, field, FieldKind::Custom, std::move(load), std::move(save), {}});
}

void SettingsTable::step(std::function<Status()> step)
{
    // A step row has no key, widget or load function, so load() skips it and save() runs it in its
    // place.
    m_fields.append({{}, {}, nullptr, FieldKind::Step, {}, {}, std::move(step)});
}

void SettingsTable::load(const IniDocument &document) const
{
    for (const SettingField &field : m_fields) {
        // Rows without a load function, such as steps, are passed over.
        if (field.load) {
            field.load(document.value(field.section, field.key));
        }
    }
}

Status SettingsTable::save(IniFile &file) const
{
    for (const SettingField &field : m_fields) {
        if (field.kind == FieldKind::Step) {
            if (const Status done = field.step(); !done) {
                return done;
            }
            continue;
        }
        const Result<std::optional<QString>> value = field.save();
        if (!value) {
            // The failing key is named in the message, so the caller can tell which write stopped
            // the save.
            return Status::failure(field.key + QStringLiteral(" not saved: ") + value.error());
        }
        // Nullopt means the page chose to leave this key as it is in the file.
        if (!value.value()) {
            continue;
        }
        if (const Status written = file.writeString(field.section, field.key, *value.value()); !written) {
            return Status::failure(field.key + QStringLiteral(" not saved: ") + written.error());
        }
    }
    return {};
}

} // namespace tavolin
