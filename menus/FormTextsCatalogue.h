#pragma once

#include "menus/Localitzacio.h"

#include <span>

namespace tavolin {

// Every form that reads texts from the language files.
enum class FormId {
    MenuPrincipal, // TfrmMenuPrincipal, the kiosk bar
    Menu, // TfrmMenu, the start menu
    MenudeFons, // TfrmMenudeFons, the background link menu
    MenuAplicacions, // TfrmMenuAplicacions
    MenuFavoritos, // TfrmMenuFavoritos
    GrabaCD, // TfrmGrabaCD
    EnviaMails, // TfrmEnviaMails
    GuardarSesion, // TfrmGuardarSesion_
    RecuperarSesion, // TfrmRecuperarSesion
    EditarUsuaris, // TfrmEditarUsuaris
    NovaRestriccio, // TfrmNovaRestriccio
    AfegirCaption, // TfrmAfegirCaption
    AfegirAplicacio, // TfrmAfegirAplicacio
    AfegirFavoritos, // TfrmAfegirFavoritos
    AvisMode, // TfrmAvisMode, the full-screen notice
    RutaBD, // TfrmRutaBD, the database path dialog
    InfoHappyHour, // TfrmInfoHappyHour
    Configuracio, // TfrmConfiguracio, the console
    Video, // TfrmVideo, the idle presentation
    PasswordDlg, // TPasswordDlg, the console's password prompt
    Missatge, // TfrmMissatge, the updater's banner
};

// The declaration of one form's texts: the sections and keys it reads, in reading order.
// Forms localise from these same declarations, so the catalogue cannot disagree with them.
const FormTexts &formTexts(FormId id);

// Every form, in the order of FormId.
std::span<const FormId> allForms();

// Every section the program reads and its keys, merged over all forms in order of first use;
// a key that several forms read appears once.
QList<SectionKeys> keyCatalogue();

} // namespace tavolin
