#pragma once

#include "admin/console/ConsolePage.h"

class QCheckBox;
class QLineEdit;

namespace tavolin {

class CounterUploader;

// "Configuración ftp" (TabSheet8): the saved-sessions store and the counter upload on the FTP
// server, the FTP account, and the company data the upload carries.
class FtpPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit FtpPage(ConsoleServices &console, QWidget *parent = nullptr);

    QCheckBox *ckGuardaSesionsFTP = nullptr;
    QCheckBox *ckConsultaContadors = nullptr;
    QLineEdit *txtServidorFTP = nullptr;
    QLineEdit *txtUsuariFTP = nullptr;
    QLineEdit *txtContrasenyaFTP = nullptr;
    QLineEdit *txtNomEmpresa = nullptr;
    QLineEdit *txtDireccioEmpresa = nullptr;
    QLineEdit *txtPoblacioEmpresa = nullptr;
    QLineEdit *txtTelefonEmpresa = nullptr;
    QLineEdit *txtNIFEmpresa = nullptr;
    QLineEdit *txtNIFLletra = nullptr;

    // Leaving any of the account fields saves every setting at once.
    void txtFtpExit();
    // The handler both check boxes share: the account and company fields are switched on
    // exactly while either box is ticked.
    void ckFtpClick();

    // The counter upload; its timer TmPujaContadors runs from the console's creation.
    CounterUploader &counterUpload() { return *m_counterUpload; }

    void loaded() override { ckFtpClick(); }

private:
    CounterUploader *m_counterUpload = nullptr;
};

} // namespace tavolin
