#pragma once

#include "menus/Localitzacio.h"
#include "platform/CdBurner.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <functional>

class QFileSystemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace tavolin {

class CdBurning;
class Terminal;

// The list of what is to be burned: it takes drops from one view only, and nothing else.
class DropList : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DropList(QWidget *parent = nullptr);
    void acceptDropsFrom(QObject *source, std::function<void(QObject *source)> onDrop);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QObject *m_source = nullptr;
    std::function<void(QObject *)> m_onDrop;
};

// The CD burning dialog: files of the working folder are dragged onto the burn list, which
// copies them into the staging folder; the burn then writes that folder and charges its price
// when writing begins. The dialog shows the burn's progress and outcome itself.
//
// A burn outlives the dialog: closing it during a burn leaves the burn running, and the staging
// folder is emptied once the burn has ended.
class TfrmGrabaCD : public QDialog
{
    Q_OBJECT
public:
    TfrmGrabaCD(Terminal &terminal, CdBurning &burning, QWidget *parent = nullptr);
    ~TfrmGrabaCD() override;

    // Controls, named as the system names them.
    QLabel *lblCaption = nullptr;
    QLabel *lblFitxersDisponibles = nullptr;
    QLabel *lblFitxersAGrabar = nullptr;
    QTreeView *LlistaFitxers = nullptr;
    DropList *LlistaAGrabar = nullptr;
    QProgressBar *PrgBarra = nullptr;
    QLabel *lblEstat = nullptr; // the burn's progress and outcome
    QPushButton *btnIniciGrabacio = nullptr;
    QPushButton *btnBorraFitxers = nullptr;
    QPushButton *btnSortir = nullptr;

    // The working folder's list (for tests: its rows load asynchronously).
    QFileSystemModel *fileModel() const { return m_files; }
    QString workingFolder() const { return m_workingFolder; }

    void LlistaAGrabarDragDrop(QObject *source);
    void btnIniciGrabacioClick();
    void btnBorraFitxersClick();
    void btnSortirClick();

    // The message texts of the last localisation.
    QString message(const QString &key) const { return m_messages.value(key); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void enableButtons();
    void setKioskScreensOnTop(bool onTop);
    void burnStarted();
    void burnFinished(const BurnResult &result, bool refunded);
    void targetChecked(const TargetReport &report);
    QString priceText() const;

    Terminal &m_terminal;
    CdBurning &m_burning;
    QFileSystemModel *m_files = nullptr;
    QString m_workingFolder;
    LocalisedTexts m_messages;
    int m_dropTotal = 0; // items of the view at the last drop
    int m_dropSelected = 0; // of which were selected (and are being copied)
    bool m_closed = false;
};

} // namespace tavolin
