#pragma once

#include "admin/console/ConsolePage.h"

class QLineEdit;
class QPushButton;

namespace tavolin {

// "Versión" (TabSheet9): the installed release and the manual update.
class VersionPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit VersionPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLineEdit *txtVersioActual = nullptr;
    QPushButton *btnDescarga = nullptr;

    // The installed release as "ftp/configftp.ini" holds it, "1" when it does not.
    void refresh() override;
    // The manual update: both version keys become "1", so the updater fetches whatever release
    // the server offers unless it offers "1"; then the updater starts hidden.
    void btnDescargaClick();
};

} // namespace tavolin
