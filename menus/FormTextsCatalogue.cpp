#include "menus/FormTextsCatalogue.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tavolin {

namespace {

using K = TextKey;

// prefix + first .. prefix + last, as captions of the like-named controls.
QList<TextKey> numbered(const QString &prefix, int first, int last)
{
    QList<TextKey> keys;
    for (int i = first; i <= last; ++i) {
        keys.append(K::caption(prefix + QString::number(i)));
    }
    return keys;
}

QList<TextKey> captions(const QStringList &names)
{
    QList<TextKey> keys;
    for (const QString &name : names) {
        keys.append(K::caption(name));
    }
    return keys;
}

FormTexts menuPrincipal()
{
    return {u"TfrmMenuPrincipal"_s,
        {
            {u"menuprincipal"_s, {K::caption(u"btnInici"_s)}},
            messageSection(u"MsgBox_MenuPrincipal"_s,
                {u"mp_5"_s, u"mp_8"_s, u"mp_9_1"_s, u"mp_9_2"_s,
                    // The pages and total minutes of the job asked about.
                    u"mp_9_3"_s, u"mp_10_1"_s, u"mp_10_2"_s, u"mp_11"_s, u"mp_13"_s,
                    // Refusal of a database file in the old format.
                    u"mp_14"_s}),
            // The buttons of the kiosk's message balloons.
            messageSection(u"asistent"_s, {u"btnOk"_s, u"btnYes"_s, u"btnNo"_s}),
        }};
}

FormTexts passwordDlg()
{
    return {u"TPasswordDlg"_s, {{u"password"_s, captions({u"lblPassword"_s, u"OKBtn"_s, u"CancelBtn"_s})}}};
}

FormTexts menu()
{
    return {u"TfrmMenu"_s,
        {
            {u"menu"_s,
                captions({u"btnGuardaSesio"_s, u"btnRecuperaSesio"_s, u"btnTancaSesio"_s, u"BtnAplicacions"_s,
                    u"btnFavoritos"_s})},
            messageSection(u"MsgBox_Menu"_s, {u"me_1_1"_s, u"me_1_2"_s, u"me_2"_s}),
        }};
}

// The price per hour is also the idle presentation's only text.
SectionKeys pricePerHour()
{
    return {u"preuperhora"_s, {K::text(u"lblPreuPerHora"_s)}};
}

FormTexts menudeFons()
{
    SectionKeys prices = pricePerHour();
    prices.keys.append({K::text(u"lblPreuPerCD"_s), K::text(u"lblPreuPerImpresio"_s)});
    return {u"TfrmMenudeFons"_s,
        {
            prices,
            {u"fons"_s, numbered(u"lblLinia"_s, 1, 5)},
            messageSection(u"MsgBox_MenuAplicacions"_s, {u"ma_2"_s}),
        }};
}

SectionKeys burnMessages(bool withClearQuestion)
{
    QStringList keys{u"gcd_2_1"_s, u"gcd_2_2"_s, u"ma_3_1"_s, u"ma_3_2"_s};
    if (withClearQuestion) {
        keys.prepend(u"gcd_1"_s);
    }
    return messageSection(u"MsgBox_GrabarCD"_s, keys);
}

FormTexts menuAplicacions()
{
    return {u"TfrmMenuAplicacions"_s,
        {
            {u"menuAplicacions"_s, {K::caption(u"btnGrabaCD"_s, u"BtnGrabaCD"_s), K::caption(u"btnCorreo"_s)}},
            messageSection(u"MsgBox_MenuAplicacions"_s, {u"ma_2"_s}),
            burnMessages(false),
        }};
}

FormTexts menuFavoritos()
{
    return {u"TfrmMenuFavoritos"_s, {messageSection(u"MsgBox_MenuFavoritos"_s, {u"mf_2"_s})}};
}

FormTexts grabaCD()
{
    SectionKeys messages = burnMessages(true);
    // What the dialog says of the burn itself: no recorder, no blank disc, too large, failed,
    // given back, nothing charged, burning, burned.
    messages.keys.append(messageSection(messages.section,
        {u"gcd_3"_s, u"gcd_4"_s, u"gcd_5"_s, u"gcd_6"_s, u"gcd_7"_s, u"gcd_8"_s, u"gcd_9"_s, u"gcd_10"_s})
                             .keys);
    return {u"TfrmGrabaCD"_s,
        {
            {u"grabaCD"_s,
                QList<TextKey>{K::formTitle(u"frmGrabaCD"_s)} +
                    captions({u"lblFitxersDisponibles"_s, u"lblFitxersAGrabar"_s, u"btnSortir"_s, u"btnIniciGrabacio"_s,
                        u"btnBorraFitxers"_s})},
            messages,
        }};
}

FormTexts enviaMails()
{
    return {u"TfrmEnviaMails"_s,
        {
            {u"enviamails"_s,
                QList<TextKey>{K::formTitle(u"frmEnviaMails"_s)} +
                    captions({u"btnEnviar"_s, u"btnSortir"_s, u"btnAdjuntar"_s, u"btnBorrar"_s, u"lblDestinatari"_s,
                        u"lblDestinatari2"_s, u"lblDestinatari3"_s, u"lblDestinatari4"_s, u"lblFitAdjunts"_s,
                        u"lblAdjuntar"_s, u"lblRemitent"_s, u"lblAsumpte"_s, u"lblTexte"_s, u"lblNomRemitent"_s})},
            // rs_3 and rs_4 refuse an attachment that is too large or no longer there.
            messageSection(u"MsgBox_enviamails"_s, {u"rs_1"_s, u"rs_2"_s, u"rs_3"_s, u"rs_4"_s}),
        }};
}

FormTexts guardarSesion()
{
    // "btnAcceptar" with two c is this dialog's own spelling.
    return {u"TfrmGuardarSesion_"_s,
        {
            {u"guardasesio"_s,
                QList<TextKey>{K::formTitle(u"frmGuardarSesion"_s)} +
                    captions({u"btnAcceptar"_s, u"btnSortir"_s, u"lblUsuari"_s, u"lblObs"_s, u"lblPsw"_s,
                        u"lblConfirmaPsw"_s})},
            messageSection(u"MsgBox_GuardaSesio"_s,
                {u"gs_2"_s, u"gs_2_2"_s, u"gs_3_1"_s, u"gs_3_3"_s, u"gs_4_1"_s, u"gs_4_2"_s, u"gs_4_3"_s, u"gs_5"_s,
                    u"gs_6"_s, u"gs_8"_s, u"gs_9"_s}),
        }};
}

FormTexts recuperarSesion()
{
    // The message section's name is spelled "Recueprar" in every language file.
    return {u"TfrmRecuperarSesion"_s,
        {
            {u"recuperasesio"_s,
                QList<TextKey>{K::formTitle(u"frmRecuperarSesion"_s)} +
                    captions({u"btnAceptar"_s, u"btnSortir"_s, u"lblUsuari"_s, u"lblPsw"_s, u"lblObs"_s})},
            messageSection(u"MsgBox_RecueprarSesion"_s, {u"rs_1"_s, u"rs_2"_s, u"rs_3"_s, u"rs_4"_s, u"rs_6"_s}),
        }};
}

FormTexts editarUsuaris()
{
    return {u"TfrmEditarUsuaris"_s,
        {
            {u"editarusuaris"_s,
                {K::caption(u"lblTempsRestant"_s), K::caption(u"lblNomUsuari"_s),
                    K::caption(u"lbldataMax"_s, u"lblDataMax"_s), K::caption(u"btnAceptar"_s),
                    K::caption(u"btnSortir"_s), K::formTitle(u"frmEditarUsuaris"_s)}},
        }};
}

FormTexts novaRestriccio()
{
    return {u"TfrmNovaRestriccio"_s,
        {
            {u"novarestriccio"_s,
                QList<TextKey>{K::formTitle(u"frmNovaRestriccio"_s)} +
                    captions({u"btnAceptar"_s, u"btnSortir"_s, u"lblNomAplicacio"_s, u"lblMaxExecucions"_s})},
        }};
}

FormTexts afegirCaption()
{
    // Here "lblCaption" is the prompt label, not a title label: the dialog keeps its frame.
    return {u"TfrmAfegirCaption"_s,
        {
            {u"afegircaptions"_s,
                captions({u"lblCaption"_s, u"btnAceptar"_s, u"btnSortir"_s}) +
                    QList<TextKey>{K::formTitle(u"frmAfegirCaption"_s)}},
        }};
}

FormTexts afegirAplicacio()
{
    return {u"TfrmAfegirAplicacio"_s,
        {
            {u"afegiraplicacions"_s,
                captions({u"lblNomAplicacio"_s, u"lblNomExecutable"_s, u"lblRuta"_s, u"lblInici"_s, u"btnAceptar"_s,
                    u"btnSortir"_s}) +
                    QList<TextKey>{K::formTitle(u"frmAfegirAplicacio"_s), K::caption(u"ckAccesDirecte"_s)}},
        }};
}

FormTexts afegirFavoritos()
{
    return {u"TfrmAfegirFavoritos"_s,
        {
            {u"afegirfavoritos"_s,
                captions({u"lblNomFavorito"_s, u"lblDireccioFavorito"_s, u"lblRutaImatge"_s, u"btnAceptar"_s,
                    u"btnSortir"_s}) +
                    QList<TextKey>{K::formTitle(u"frmAfegirFavoritos"_s)}},
        }};
}

FormTexts avisMode()
{
    return {u"TfrmAvisMode"_s, {{u"avismode"_s, {K::text(u"memoAvis"_s, u"MemAvis"_s)}}}};
}

FormTexts rutaBD()
{
    return {u"TfrmRutaBD"_s, {messageSection(u"MsgBox_RutaBD"_s, {u"rb_1"_s, u"rb_2"_s, u"rb_3"_s})}};
}

// The bonus tables' labels, shared by the console and the happy-hour screen; only the group
// titles go to differently named controls there.
QList<TextKey> bonusKeys(const QString &hourTitle, const QString &coinTitle)
{
    return QList<TextKey>{K::caption(u"GbBonificacioHora"_s, hourTitle)} + numbered(u"lblHoraInici"_s, 1, 4) +
        numbered(u"lblHoraFinal"_s, 1, 4) + numbered(u"lblBonHora"_s, 1, 4) +
        QList<TextKey>{K::caption(u"GbBonificacioMoneda"_s, coinTitle)} + numbered(u"lblMonedaInici"_s, 1, 4) +
        numbered(u"lblMonedaFinal"_s, 1, 4) + numbered(u"lblBonMon"_s, 1, 4);
}

FormTexts infoHappyHour()
{
    return {u"TfrmInfoHappyHour"_s, {{u"configuracio"_s, bonusKeys(u"lblBonHores"_s, u"lblBonMonedes"_s)}}};
}

FormTexts configuracio()
{
    QList<TextKey> keys =
        captions({u"lblMailRemitente"_s, u"lblMailServerAddr"_s, u"lblMailUserName"_s, u"lblMailPassword"_s});
    keys += {
        K::sharedCaption(u"ckReinicia"_s, {u"ckReinicia"_s, u"ckReinicia1"_s}),
        K::caption(u"btnOpcionsInternet"_s, u"BtnOpcionsInternet"_s),
        K::caption(u"ckMostralblImp"_s, u"ckMostraLblImpresio"_s), K::caption(u"ckMostralblCd"_s, u"ckMostraLblCD"_s),
        K::caption(u"lblRutaLogotipo"_s), K::caption(u"lblFons"_s), K::caption(u"ckDeepBurner"_s),
        K::caption(u"ckPresentacioPW"_s), K::caption(u"ckMostrar"_s, u"CkMostrarGuardarSesion"_s),
        K::caption(u"lblMoneda"_s), K::caption(u"lblConversion"_s), K::caption(u"lblPsw"_s),
        K::caption(u"lblConfirmarPswCon"_s, u"lblConfirmarPsw"_s), K::caption(u"lblRutaBD"_s),
        K::text(u"lblDuracio"_s), // followed by the currency symbol
    };
    keys += captions({u"lblSesionsTotals"_s, u"lblSesionsGuardades"_s, u"lblPortCom"_s, u"lblRutaTreball"_s,
        u"lblValitMaxim"_s, u"lblMinimGuardar"_s, u"lblParcial"_s, u"lblTotal"_s, u"lblusuari"_s, u"lblDireccio"_s});
    keys += numbered(u"lblCopia"_s, 1, 4);
    keys += captions({u"lbldataUltimEnviament"_s, u"lblferEnviament"_s, u"lblSeguentenviament"_s,
        u"lblDescontarImpresio"_s, u"lblDescontarCD"_s, u"lblUnitatXarxa"_s, u"lblVersionActual"_s, u"lblServidorFTP"_s,
        u"lblUsuariFTP"_s, u"lblContrasenyaFTP"_s, u"ckGuardaSesionsFTP"_s, u"ckConsultaContadors"_s});
    keys += captions({u"lblGrup"_s, u"lblIdioma"_s});
    for (int i = 1; i <= 4; ++i) {
        keys += captions({u"lbltextBoto"_s + QString::number(i), u"lbllinkBoto"_s + QString::number(i)});
    }
    keys += K::caption(u"lblIdiomaGrups"_s);
    keys += numbered(u"lblGrup"_s, 1, 5);
    keys += captions({u"lblNomEmpresa"_s, u"lblDireccioEmpresa"_s, u"lblPoblacioEmpresa"_s, u"lblTelefonEmpresa"_s,
        u"lblNIFEmpresa"_s});
    keys += bonusKeys({}, {});
    keys += captions({u"btnDescarga"_s, u"btnAfegirAplicacions"_s, u"btnEditarAplicacions"_s,
        u"btnEliminaAplicacions"_s, u"btnEditar"_s, u"btnAfegir"_s, u"btnTreure"_s, u"btnAfegirFavoritos"_s,
        u"btnEditarFavoritos"_s, u"btnEliminarFavoritos"_s, u"btnEditarUsuaris"_s, u"btnEliminaUsuaris"_s,
        u"btnEditarArchivo"_s, u"btnSubirArchivo"_s, u"btnEsborrarTotal"_s, u"btnEsborraGuardades"_s,
        u"btnBorraImpParcial"_s, u"btnBorraImpTotal"_s, u"btnProteger"_s, u"btnDesproteger"_s, u"btnAfegirCaption"_s,
        u"btnEliminarCaption"_s, u"btnEditarCaption"_s});
    const std::array<std::pair<QString, int>, 5> grids{{
        {u"DBGREstriccioAplicacions"_s, 2},
        {u"DBGMenuAplicacions"_s, 4},
        {u"DBGMenuFavoritos"_s, 3},
        {u"DBGAdministraSesion"_s, 3},
        {u"DBGCaptions"_s, 1},
    }};
    for (const auto &[grid, columns] : grids) {
        for (int c = 0; c < columns; ++c) {
            keys += K::gridColumn(grid + u".Columns["_s + QString::number(c) + u"].Title.caption"_s);
        }
    }
    // The fifteenth item ("Versión ...") has no key and reads the same in every language.
    for (int i = 0; i <= 13; ++i) {
        keys += K::treeItem(u"ArbreMenu.Items["_s + QString::number(i) + u"].Text"_s);
    }
    for (int i = 1; i <= 4; ++i) {
        keys += K::text(u"cbenviament"_s + QString::number(i), u"cbEnviament"_s);
    }
    keys += captions({u"lblTancaAplicacio"_s, u"lblApagaMakina"_s});
    // The sessions grid's expiry of a session that never expires.
    keys += K::text(u"indefinido"_s, u"DBGAdministraSesion"_s);
    // Controls of this build's console: the password reset, and the note that every page still to
    // come shows.
    keys += {K::caption(u"ckEsborraPassword"_s), K::text(u"lblPaginaPendent"_s)};
    // Captions of the console that no older language file names.
    keys += captions({u"GbMonedero"_s, u"rbBonificacioHoras"_s, u"rbBonificacioMonedes"_s, u"lblAsumpte"_s});

    QStringList messages;
    for (int i = 2; i <= 23; ++i) {
        messages += u"c_"_s + QString::number(i);
    }
    messages += {u"c_26"_s, u"c_28"_s};
    // Saving with a minutes-per-unit field that holds no number.
    messages += u"c_dura"_s;
    // A save whose settings file cannot be written.
    messages += u"c_noguardat"_s;
    // A lock-down whose policy store could not be written, told at the next opening.
    messages += u"c_proteccio"_s;
    // A hand-edited sessions list whose original on the FTP server changed since it was fetched.
    messages += u"c_llistacanviada"_s;
    return {u"TfrmConfiguracio"_s,
        {
            {u"configuracio"_s, keys},
            messageSection(u"MsgBox_MenuConfiguracio"_s, messages),
        }};
}

FormTexts missatge()
{
    return {u"TfrmMissatge"_s, {{u"missatge"_s, {K::caption(u"lblTexte"_s)}}}};
}

FormTexts video()
{
    return {u"TfrmVideo"_s, {pricePerHour()}};
}

constexpr std::array<FormId, 21> forms{
    FormId::MenuPrincipal,
    FormId::Menu,
    FormId::MenudeFons,
    FormId::MenuAplicacions,
    FormId::MenuFavoritos,
    FormId::GrabaCD,
    FormId::EnviaMails,
    FormId::GuardarSesion,
    FormId::RecuperarSesion,
    FormId::EditarUsuaris,
    FormId::NovaRestriccio,
    FormId::AfegirCaption,
    FormId::AfegirAplicacio,
    FormId::AfegirFavoritos,
    FormId::AvisMode,
    FormId::RutaBD,
    FormId::InfoHappyHour,
    FormId::Configuracio,
    FormId::Video,
    FormId::PasswordDlg,
    FormId::Missatge,
};

static_assert(static_cast<size_t>(FormId::Missatge) + 1 == forms.size(), "every form once, in the order of FormId");

FormTexts build(FormId id)
{
    switch (id) {
    case FormId::MenuPrincipal:
        return menuPrincipal();
    case FormId::Menu:
        return menu();
    case FormId::MenudeFons:
        return menudeFons();
    case FormId::MenuAplicacions:
        return menuAplicacions();
    case FormId::MenuFavoritos:
        return menuFavoritos();
    case FormId::GrabaCD:
        return grabaCD();
    case FormId::EnviaMails:
        return enviaMails();
    case FormId::GuardarSesion:
        return guardarSesion();
    case FormId::RecuperarSesion:
        return recuperarSesion();
    case FormId::EditarUsuaris:
        return editarUsuaris();
    case FormId::NovaRestriccio:
        return novaRestriccio();
    case FormId::AfegirCaption:
        return afegirCaption();
    case FormId::AfegirAplicacio:
        return afegirAplicacio();
    case FormId::AfegirFavoritos:
        return afegirFavoritos();
    case FormId::AvisMode:
        return avisMode();
    case FormId::RutaBD:
        return rutaBD();
    case FormId::InfoHappyHour:
        return infoHappyHour();
    case FormId::Configuracio:
        return configuracio();
    case FormId::Video:
        return video();
    case FormId::PasswordDlg:
        return passwordDlg();
    case FormId::Missatge:
        return missatge();
    }
    return {};
}

} // namespace

const FormTexts &formTexts(FormId id)
{
    // Built once, never changed afterwards.
    static const auto all = [] {
        std::array<FormTexts, forms.size()> result;
        for (FormId f : forms) {
            result[static_cast<size_t>(f)] = build(f);
        }
        return result;
    }();
    return all[static_cast<size_t>(id)];
}

std::span<const FormId> allForms()
{
    return forms;
}

QList<SectionKeys> keyCatalogue()
{
    QList<SectionKeys> result;
    for (FormId f : forms) {
        for (const SectionKeys &section : formTexts(f).sections) {
            auto it = std::find_if(result.begin(), result.end(), [&](const SectionKeys &s) {
                return s.section == section.section;
            });
            if (it == result.end()) {
                result.append({section.section, {}});
                it = std::prev(result.end());
            }
            for (const TextKey &k : section.keys) {
                const bool known = std::any_of(it->keys.cbegin(), it->keys.cend(), [&](const TextKey &have) {
                    return have.key == k.key;
                });
                if (!known) {
                    it->keys.append(k);
                }
            }
        }
    }
    return result;
}

} // namespace tavolin
