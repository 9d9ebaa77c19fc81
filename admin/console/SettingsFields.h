#pragma once

#include "common/Result.h"

#include <functional>

namespace tavolin {

class BonusPage;
class FtpPage;
class GeneralPage;
class MailPage;
class OptionsPage;
class ReportPage;
class SettingsTable;
class Terminal;

// The pages that hold settings fields.
struct SettingsPages
{
    GeneralPage &general;
    OptionsPage &options;
    ReportPage &report;
    FtpPage &ftp;
    BonusPage &bonus;
    MailPage &mail;
};

// Fills `table` with every key the console owns, in the order a save writes them.
// `creditRate` runs between the FTP keys and the bonus keys: it hands the new price to the bar
// and fails when the minutes-per-unit field holds no number, which leaves the bonus keys unsaved.
void addSettingsFields(
    SettingsTable &table, const SettingsPages &pages, Terminal &terminal, std::function<Status()> creditRate);

} // namespace tavolin
