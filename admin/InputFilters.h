#pragma once

class QLineEdit;

namespace tavolin {

// Decimal fields: digits, ',' and backspace pass, '.' becomes ',', every other key is dropped.
void installDecimalFilter(QLineEdit *field);
// Tax number: the digits field takes digits only (backspace included, nothing else), upper case,
// at most 12 characters; the letter field takes anything but digits, upper case, one character.
// Pasted text is held to the same rules.
void installTaxNumberFilters(QLineEdit *digits, QLineEdit *letter);

} // namespace tavolin
