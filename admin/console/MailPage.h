#pragma once

#include "admin/console/ConsolePage.h"

class QLineEdit;

namespace tavolin {

// "Aplicacion Mails" (TabSheet12): the mail account the counters report and the customers'
// mail are sent through.
class MailPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit MailPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLineEdit *txtMailServerAddr = nullptr;
    QLineEdit *txtMailUserName = nullptr;
    QLineEdit *txtMailPassword = nullptr;
    QLineEdit *txtMailRemitente = nullptr;
};

} // namespace tavolin
