// Draws the idle presentation's pictures: eight 1024 x 768 JPEG pictures per language, saying
// what the terminal offers and how it is paid, in that language. tools/make-presentation.py
// runs it and packs the same pictures into each language's slide show.
//
// Usage: tavolin-presentation-art SOURCE_ROOT OUTPUT_ROOT
// Writes OUTPUT_ROOT/dist/presentacio_{esp,ale,ing,fr,por}/imatges1024/image1.jpg ... image8.jpg.
// The drawing uses only the DejaVu fonts and the flags of SOURCE_ROOT/art, so the same fonts
// give the same bytes.

#include <QConicalGradient>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;
// The show puts its price line and flags over the bottom right: text stays above this line.
constexpr int TextBottom = 600;

enum class Icon { Globe, Coins, Price, Mail, Printer, Disc, Hourglass, Flags };

struct Language
{
    const char *code;
    const char *pictureFolder;
    // Per picture: the title, then up to four lines.
    std::array<QStringList, 8> slides;
};

struct Theme
{
    QColor top;
    QColor bottom;
    QColor accent;
    Icon icon;
};

const std::array<Theme, 8> themes{{
    {QColor(0x0b, 0x3d, 0x91), QColor(0x06, 0x1a, 0x40), QColor(0x4f, 0xc3, 0xf7), Icon::Globe},
    {QColor(0x0e, 0x6b, 0x5c), QColor(0x05, 0x2b, 0x25), QColor(0xff, 0xd5, 0x4f), Icon::Coins},
    {QColor(0x7a, 0x1f, 0x6b), QColor(0x2e, 0x0a, 0x29), QColor(0xff, 0xb7, 0x4d), Icon::Price},
    {QColor(0x1e, 0x5a, 0xa8), QColor(0x0a, 0x1f, 0x3d), QColor(0xff, 0xff, 0xff), Icon::Mail},
    {QColor(0x37, 0x47, 0x4f), QColor(0x11, 0x18, 0x1c), QColor(0x80, 0xde, 0xea), Icon::Printer},
    {QColor(0x4a, 0x14, 0x8c), QColor(0x17, 0x06, 0x2e), QColor(0xce, 0x93, 0xd8), Icon::Disc},
    {QColor(0xb2, 0x4a, 0x0c), QColor(0x3e, 0x17, 0x03), QColor(0xff, 0xe0, 0x82), Icon::Hourglass},
    {QColor(0x1b, 0x5e, 0x20), QColor(0x07, 0x22, 0x09), QColor(0xa5, 0xd6, 0xa7), Icon::Flags},
}};

// clang-format off
const std::array<Language, 5> languages{{
    {"esp", "presentacio_esp", {{
        {QStringLiteral("Internet aquí y ahora"), QStringLiteral("Navegue, escriba y consulte su correo"), QStringLiteral("Introduzca una moneda y empiece")},
        {QStringLiteral("Así de fácil"), QStringLiteral("1. Introduzca monedas en el monedero"), QStringLiteral("2. Su tiempo aparece abajo a la derecha"), QStringLiteral("3. Pulse Inicio y elija lo que quiera")},
        {QStringLiteral("Pague solo el tiempo que usa"), QStringLiteral("Cada moneda le da minutos de conexión"), QStringLiteral("Añada más tiempo cuando quiera"), QStringLiteral("El precio por hora figura abajo")},
        {QStringLiteral("Web y correo electrónico"), QStringLiteral("Visite sus páginas favoritas"), QStringLiteral("Envíe correos con archivos adjuntos")},
        {QStringLiteral("Imprima sus documentos"), QStringLiteral("Billetes, reservas, currículos..."), QStringLiteral("Cada página impresa descuenta"), QStringLiteral("unos minutos de su tiempo")},
        {QStringLiteral("Grabe sus archivos en CD"), QStringLiteral("Fotos, música y documentos"), QStringLiteral("Llévese su trabajo a casa")},
        {QStringLiteral("¿Le sobra tiempo? Guárdelo"), QStringLiteral("Guarde el tiempo que no ha usado"), QStringLiteral("con su nombre y una contraseña"), QStringLiteral("y recupérelo otro día")},
        {QStringLiteral("En su idioma"), QStringLiteral("Elija su idioma con las banderas"), QStringLiteral("¿Ve la hora feliz en la barra?"), QStringLiteral("Más minutos por el mismo dinero")},
    }}},
    {"ale", "presentacio_ale", {{
        {QStringLiteral("Internet hier und jetzt"), QStringLiteral("Surfen, schreiben, E-Mails lesen"), QStringLiteral("Münze einwerfen und loslegen")},
        {QStringLiteral("So einfach geht's"), QStringLiteral("1. Münzen in den Münzprüfer werfen"), QStringLiteral("2. Ihre Zeit erscheint unten rechts"), QStringLiteral("3. Auf Start klicken und auswählen")},
        {QStringLiteral("Nur die genutzte Zeit zahlen"), QStringLiteral("Jede Münze bringt Ihnen Minuten"), QStringLiteral("Zahlen Sie jederzeit nach"), QStringLiteral("Den Preis pro Stunde sehen Sie unten")},
        {QStringLiteral("Web und E-Mail"), QStringLiteral("Besuchen Sie Ihre Lieblingsseiten"), QStringLiteral("Senden Sie E-Mails mit Anhängen")},
        {QStringLiteral("Drucken Sie Ihre Dokumente"), QStringLiteral("Tickets, Buchungen, Lebensläufe..."), QStringLiteral("Jede gedruckte Seite kostet"), QStringLiteral("ein paar Minuten Ihrer Zeit")},
        {QStringLiteral("Dateien auf CD brennen"), QStringLiteral("Fotos, Musik und Dokumente"), QStringLiteral("Nehmen Sie Ihre Arbeit mit")},
        {QStringLiteral("Zeit übrig? Speichern Sie sie"), QStringLiteral("Speichern Sie Ihre Restzeit"), QStringLiteral("unter Ihrem Namen mit Passwort"), QStringLiteral("und nutzen Sie sie ein andermal")},
        {QStringLiteral("In Ihrer Sprache"), QStringLiteral("Wählen Sie Ihre Sprache mit den Flaggen"), QStringLiteral("Happy Hour in der Leiste?"), QStringLiteral("Mehr Minuten für dasselbe Geld")},
    }}},
    {"ang", "presentacio_ing", {{
        {QStringLiteral("Internet here and now"), QStringLiteral("Browse, write and read your e-mail"), QStringLiteral("Insert a coin and start")},
        {QStringLiteral("It's this easy"), QStringLiteral("1. Put coins in the coin slot"), QStringLiteral("2. Your time shows at the bottom right"), QStringLiteral("3. Click Start and choose what you need")},
        {QStringLiteral("Pay only for the time you use"), QStringLiteral("Every coin buys you minutes online"), QStringLiteral("Top up whenever you like"), QStringLiteral("The price per hour is shown below")},
        {QStringLiteral("Web and e-mail"), QStringLiteral("Visit your favourite pages"), QStringLiteral("Send e-mail with attachments")},
        {QStringLiteral("Print your documents"), QStringLiteral("Tickets, bookings, CVs..."), QStringLiteral("Each printed page costs"), QStringLiteral("a few minutes of your time")},
        {QStringLiteral("Burn your files to CD"), QStringLiteral("Photos, music and documents"), QStringLiteral("Take your work home with you")},
        {QStringLiteral("Time left over? Save it"), QStringLiteral("Save the time you have not used"), QStringLiteral("under your name and a password"), QStringLiteral("and use it another day")},
        {QStringLiteral("In your language"), QStringLiteral("Choose your language with the flags"), QStringLiteral("See happy hour on the bar?"), QStringLiteral("More minutes for the same money")},
    }}},
    {"fra", "presentacio_fr", {{
        {QStringLiteral("Internet ici et maintenant"), QStringLiteral("Naviguez, écrivez, lisez vos e-mails"), QStringLiteral("Insérez une pièce et commencez")},
        {QStringLiteral("C'est simple"), QStringLiteral("1. Insérez des pièces dans le monnayeur"), QStringLiteral("2. Votre temps s'affiche en bas à droite"), QStringLiteral("3. Cliquez sur Démarrer et choisissez")},
        {QStringLiteral("Payez le temps utilisé"), QStringLiteral("Chaque pièce vous donne des minutes"), QStringLiteral("Rechargez quand vous voulez"), QStringLiteral("Le prix de l'heure est indiqué en bas")},
        {QStringLiteral("Web et courrier électronique"), QStringLiteral("Visitez vos sites préférés"), QStringLiteral("Envoyez des e-mails avec pièces jointes")},
        {QStringLiteral("Imprimez vos documents"), QStringLiteral("Billets, réservations, CV..."), QStringLiteral("Chaque page imprimée coûte"), QStringLiteral("quelques minutes de votre temps")},
        {QStringLiteral("Gravez vos fichiers sur CD"), QStringLiteral("Photos, musique et documents"), QStringLiteral("Emportez votre travail chez vous")},
        {QStringLiteral("Du temps en trop ? Gardez-le"), QStringLiteral("Enregistrez le temps non utilisé"), QStringLiteral("avec votre nom et un mot de passe"), QStringLiteral("et reprenez-le un autre jour")},
        {QStringLiteral("Dans votre langue"), QStringLiteral("Choisissez votre langue avec les drapeaux"), QStringLiteral("Happy hour affiché sur la barre ?"), QStringLiteral("Plus de minutes pour le même prix")},
    }}},
    {"por", "presentacio_por", {{
        {QStringLiteral("Internet aqui e agora"), QStringLiteral("Navegue, escreva e leia o seu e-mail"), QStringLiteral("Introduza uma moeda e comece")},
        {QStringLiteral("É muito fácil"), QStringLiteral("1. Introduza moedas no moedeiro"), QStringLiteral("2. O seu tempo aparece em baixo à direita"), QStringLiteral("3. Clique em Iniciar e escolha")},
        {QStringLiteral("Pague só o tempo que usar"), QStringLiteral("Cada moeda dá-lhe minutos de ligação"), QStringLiteral("Acrescente tempo quando quiser"), QStringLiteral("O preço por hora está indicado em baixo")},
        {QStringLiteral("Web e correio eletrónico"), QStringLiteral("Visite as suas páginas favoritas"), QStringLiteral("Envie e-mails com anexos")},
        {QStringLiteral("Imprima os seus documentos"), QStringLiteral("Bilhetes, reservas, currículos..."), QStringLiteral("Cada página impressa custa"), QStringLiteral("alguns minutos do seu tempo")},
        {QStringLiteral("Grave os seus ficheiros em CD"), QStringLiteral("Fotografias, música e documentos"), QStringLiteral("Leve o seu trabalho para casa")},
        {QStringLiteral("Sobrou tempo? Guarde-o"), QStringLiteral("Guarde o tempo que não usou"), QStringLiteral("com o seu nome e uma palavra-passe"), QStringLiteral("e recupere-o noutro dia")},
        {QStringLiteral("Na sua língua"), QStringLiteral("Escolha a sua língua com as bandeiras"), QStringLiteral("Vê a happy hour na barra?"), QStringLiteral("Mais minutos pelo mesmo dinheiro")},
    }}},
}};
// clang-format on

QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The largest size up to `pixels` at which every line fits `width`.
QFont fitting(const QStringList &lines, int pixels, bool bold, int width)
{
    for (int size = pixels; size > 12; size -= 2) {
        const QFont f = font(size, bold);
        const QFontMetrics metrics(f);
        bool fits = true;
        for (const QString &line : lines) {
            fits = fits && metrics.horizontalAdvance(line) <= width;
        }
        if (fits) {
            return f;
        }
    }
    return font(12, bold);
}

void background(QPainter &p, const Theme &theme, int index)
{
    QLinearGradient sky(0, 0, Width * 0.3, Height);
    sky.setColorAt(0.0, theme.top);
    sky.setColorAt(1.0, theme.bottom);
    p.fillRect(0, 0, Width, Height, sky);
    // Soft rings of light, placed differently on each picture.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const double cx = (index * 173 + i * 251) % Width;
        const double cy = (index * 97 + i * 149) % TextBottom;
        const double r = 120 + (i * 61 + index * 29) % 180;
        QRadialGradient glow(cx, cy, r);
        QColor light = theme.accent;
        light.setAlpha(34);
        glow.setColorAt(0.0, light);
        light.setAlpha(0);
        glow.setColorAt(1.0, light);
        p.setBrush(glow);
        p.drawEllipse(QPointF(cx, cy), r, r);
    }
    // The band under the show's price line and flags.
    QLinearGradient band(0, TextBottom + 20, 0, Height);
    band.setColorAt(0.0, QColor(0, 0, 0, 0));
    band.setColorAt(1.0, QColor(0, 0, 0, 150));
    p.fillRect(0, TextBottom + 20, Width, Height - TextBottom - 20, band);
    // The terminal's name, bottom left.
    p.setPen(QColor(255, 255, 255, 190));
    p.setFont(font(30, true));
    p.drawText(QRect(40, Height - 90, 320, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavolin"));
    p.setPen(QPen(theme.accent, 4));
    p.drawLine(40, Height - 42, 190, Height - 42);
}

void drawIcon(QPainter &p, const Theme &theme, const QRectF &box, const QString &artFolder)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const double r = box.width() / 2.0;
    QPen line(theme.accent, r * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QColor fill = theme.accent;
    fill.setAlpha(60);
    switch (theme.icon) {
    case Icon::Globe: {
        p.setPen(line);
        p.setBrush(fill);
        p.drawEllipse(c, r, r);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.45, r);
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        const double k = r * 0.55;
        const double w = std::sqrt(r * r - k * k);
        p.drawLine(QPointF(c.x() - w, c.y() - k), QPointF(c.x() + w, c.y() - k));
        p.drawLine(QPointF(c.x() - w, c.y() + k), QPointF(c.x() + w, c.y() + k));
        break;
    }
    case Icon::Coins:
    case Icon::Price: {
        // A stack of coins, and for the price a clock face beside it.
        const int coins = theme.icon == Icon::Coins ? 4 : 3;
        for (int i = coins - 1; i >= 0; --i) {
            const QPointF at(c.x() - r * 0.25 + i * r * 0.05, c.y() + r * 0.45 - i * r * 0.28);
            QRadialGradient gold(at, r * 0.6);
            gold.setColorAt(0.0, QColor(0xff, 0xe8, 0x8a));
            gold.setColorAt(1.0, QColor(0xc8, 0x8a, 0x10));
            p.setPen(QPen(QColor(0x7a, 0x4e, 0x00), r * 0.04));
            p.setBrush(gold);
            p.drawEllipse(at, r * 0.6, r * 0.22);
        }
        if (theme.icon == Icon::Price) {
            const QPointF clock(c.x() + r * 0.55, c.y() - r * 0.45);
            p.setPen(line);
            p.setBrush(fill);
            p.drawEllipse(clock, r * 0.45, r * 0.45);
            p.drawLine(clock, clock + QPointF(0, -r * 0.3));
            p.drawLine(clock, clock + QPointF(r * 0.22, r * 0.08));
        }
        break;
    }
    case Icon::Mail: {
        const QRectF env(c.x() - r, c.y() - r * 0.65, 2 * r, 1.3 * r);
        p.setPen(line);
        p.setBrush(fill);
        p.drawRoundedRect(env, r * 0.08, r * 0.08);
        p.drawLine(env.topLeft(), QPointF(c.x(), c.y() + r * 0.1));
        p.drawLine(env.topRight(), QPointF(c.x(), c.y() + r * 0.1));
        // A paper clip: the attachment.
        QPainterPath clip;
        clip.moveTo(env.right() - r * 0.25, env.bottom() + r * 0.05);
        clip.lineTo(env.right() - r * 0.25, env.bottom() - r * 0.55);
        clip.arcTo(QRectF(env.right() - r * 0.25, env.bottom() - r * 0.7, r * 0.2, r * 0.3), 180, -180);
        clip.lineTo(env.right() - r * 0.05, env.bottom() + r * 0.2);
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        break;
    }
    case Icon::Printer: {
        p.setPen(line);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRect(QRectF(c.x() - r * 0.55, c.y() - r, r * 1.1, r * 0.8));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.3, 2 * r, r * 0.9), r * 0.1, r * 0.1);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRect(QRectF(c.x() - r * 0.55, c.y() + r * 0.3, r * 1.1, r * 0.7));
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() + r * (0.48 + i * 0.16);
            p.drawLine(QPointF(c.x() - r * 0.4, y), QPointF(c.x() + r * 0.4, y));
        }
        break;
    }
    case Icon::Disc: {
        QConicalGradient shine(c, 30);
        shine.setColorAt(0.0, QColor(0xe0, 0xe0, 0xe0));
        shine.setColorAt(0.2, QColor(0x9f, 0xd8, 0xff));
        shine.setColorAt(0.4, QColor(0xf8, 0xbb, 0xd0));
        shine.setColorAt(0.6, QColor(0xe0, 0xe0, 0xe0));
        shine.setColorAt(0.8, QColor(0xc5, 0xe1, 0xa5));
        shine.setColorAt(1.0, QColor(0xe0, 0xe0, 0xe0));
        p.setPen(QPen(QColor(80, 80, 80), r * 0.03));
        p.setBrush(shine);
        p.drawEllipse(c, r, r);
        p.setBrush(theme.bottom);
        p.drawEllipse(c, r * 0.18, r * 0.18);
        break;
    }
    case Icon::Hourglass: {
        QPainterPath glass;
        glass.moveTo(c.x() - r * 0.6, c.y() - r);
        glass.lineTo(c.x() + r * 0.6, c.y() - r);
        glass.lineTo(c.x() + r * 0.08, c.y());
        glass.lineTo(c.x() + r * 0.6, c.y() + r);
        glass.lineTo(c.x() - r * 0.6, c.y() + r);
        glass.lineTo(c.x() - r * 0.08, c.y());
        glass.closeSubpath();
        p.setPen(line);
        p.setBrush(fill);
        p.drawPath(glass);
        QPainterPath sand;
        sand.moveTo(c.x() - r * 0.45, c.y() + r * 0.95);
        sand.lineTo(c.x() + r * 0.45, c.y() + r * 0.95);
        sand.lineTo(c.x(), c.y() + r * 0.45);
        sand.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.accent);
        p.drawPath(sand);
        // A padlock: the saved time is kept under a password.
        const QRectF body(c.x() + r * 0.45, c.y() + r * 0.2, r * 0.6, r * 0.5);
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), r * 0.07));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(body.left() + r * 0.1, body.top() - r * 0.3, r * 0.4, r * 0.6), 0, 180 * 16);
        p.setBrush(QColor(0xff, 0xca, 0x28));
        p.drawRoundedRect(body, r * 0.06, r * 0.06);
        break;
    }
    case Icon::Flags: {
        const char *codes[] = {"esp", "ale", "ang", "fra", "por"};
        // Three flags over two, within the icon's box.
        const double gap = r * 0.12;
        const double w = (2 * r - 2 * gap) / 3.0;
        const double h = w * 2.0 / 3.0;
        for (int i = 0; i < 5; ++i) {
            const QImage flag(artFolder + QStringLiteral("/flag_%1_48.png").arg(QLatin1String(codes[i])));
            const int row = i < 3 ? 0 : 1;
            const int column = i < 3 ? i : i - 3;
            const double x = c.x() - r + column * (w + gap) + (row == 1 ? (w + gap) / 2.0 : 0.0);
            const double y = c.y() - h - gap / 2.0 + row * (h + gap);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setPen(QPen(QColor(255, 255, 255, 200), r * 0.03));
            p.drawImage(QRectF(x, y, w, h), flag);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, y, w, h));
        }
        break;
    }
    }
    p.restore();
}

QImage picture(const QStringList &slide, int index, const QString &artFolder)
{
    const Theme &theme = themes[size_t(index)];
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    background(p, theme, index);
    // The icon on the left, the texts on the right.
    drawIcon(p, theme, QRectF(70, 190, 260, 260), artFolder);
    const int textLeft = 380;
    const int textWidth = Width - textLeft - 50;
    const QStringList title{slide.first()};
    p.setFont(fitting(title, 54, true, textWidth));
    p.setPen(Qt::white);
    p.drawText(QRect(textLeft, 120, textWidth, 90), Qt::AlignLeft | Qt::AlignVCenter, slide.first());
    p.setPen(QPen(theme.accent, 5));
    p.drawLine(textLeft, 222, textLeft + 120, 222);
    const QStringList body = slide.mid(1);
    p.setFont(fitting(body, 32, false, textWidth));
    p.setPen(QColor(255, 255, 255, 235));
    int y = 260;
    for (const QString &line : body) {
        p.drawText(QRect(textLeft, y, textWidth, 60), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 70;
    }
    // The picture's number among the eight, as dots.
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == index ? theme.accent : QColor(255, 255, 255, 70));
        p.drawEllipse(QPointF(textLeft + i * 22, 560), 6, 6);
    }
    p.end();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavolin-presentation-art SOURCE_ROOT OUTPUT_ROOT\n");
        return 2;
    }
    const QString artFolder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/art");
    const QString output = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/dist");
    for (const Language &language : languages) {
        const QString folder = output + u'/' + QLatin1String(language.pictureFolder) + QStringLiteral("/imatges1024");
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return 1;
        }
        for (int i = 0; i < 8; ++i) {
            QImageWriter writer(folder + QStringLiteral("/image%1.jpg").arg(i + 1), "jpg");
            writer.setQuality(85);
            writer.setOptimizedWrite(true);
            if (!writer.write(picture(language.slides[size_t(i)], i, artFolder))) {
                std::fprintf(
                    stderr, "cannot write %s: %s\n", qPrintable(writer.fileName()), qPrintable(writer.errorString()));
                return 1;
            }
        }
    }
    return 0;
}
