-- data.mdb as delivered: the operator's configuration lists.
-- The start-up upgrade (CreaCampsiTaules) later adds the table Botons and the columns
-- AplicacionsMenu.inici and AplicacionsMenu.accesdirecte, so they are not created here.
-- Strings are in single quotes: double-quoted strings are turned off on every connection.

-- Programs allowed to run, and the most copies of each. Names are unique without regard to
-- case, so the upgrade's inserts of the same name are refused instead of piling up.
CREATE TABLE Aplicacions (
    Aplicacio TEXT NOT NULL COLLATE NOCASE UNIQUE,
    MaxExe INTEGER
);

-- Window titles closed on sight.
CREATE TABLE Captions (
    caption TEXT
);

-- Entries of the applications menu, keyed by the name shown.
CREATE TABLE AplicacionsMenu (
    NomAplicacio TEXT NOT NULL PRIMARY KEY,
    NomExe TEXT,
    Imatge TEXT
);

-- Entries of the favourites menu, keyed by the name shown.
CREATE TABLE FavoritosMenu (
    NomPagina TEXT NOT NULL PRIMARY KEY,
    Ruta TEXT,
    Imatge TEXT
);

-- What a Linux terminal must keep running. Names carry no ".exe": the process watch compares
-- names in lower case with a trailing ".exe" removed.
-- The kiosk's own programs run once each.
INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES
    ('tavolin', 1),        -- the controller
    ('fetchvane', 1),      -- the updater
    ('controltavolin', 1); -- the watchdog started on protect
-- Programs that the default platform file starts for the customer. A script is named by its
-- script, never by its interpreter: xdg-open, xdg-mime, the chromium launcher and libreoffice are
-- shell scripts, and a row never has to allow a shell.
-- The browser of x-www-browser (Firefox ESR or Chromium) runs one process per tab or site, all
-- under the browser's own name, so its rows set no limit (0).
INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES
    ('x-www-browser', 0),
    ('firefox-esr', 0),
    ('chromium', 0),
    ('chrome_crashpad_handler', 0);
-- The file manager and the editor through xdg-open, with the helpers it runs and the file
-- managers it commonly opens; the volume control; LibreOffice for the slide show (its launcher
-- scripts, its splash process and the office itself). Ten copies leave room for a session.
INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES
    ('xdg-open', 10),
    ('xdg-mime', 10),
    ('gio', 10),
    ('exo-open', 10),
    ('pcmanfm', 10),
    ('thunar', 10),
    ('nautilus', 10),
    ('pavucontrol', 10),
    ('libreoffice', 10),
    ('soffice', 10),
    ('oosplash', 10),
    ('soffice.bin', 10);

-- The applications menu of a fresh terminal: programs of a Debian desktop. A program name may
-- carry its own arguments; with no start folder a program starts in the customer's documents
-- folder, so "xdg-open ." opens that folder in the desktop's file manager. Pictures are found
-- beside the program.
INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge) VALUES
    ('Navegador web', 'x-www-browser', 'botons/botonsAplicacions/Navegador.bmp'),
    ('Mis documentos', 'xdg-open .', 'botons/botonsAplicacions/Documentos.bmp'),
    ('Procesador de textos', 'libreoffice --writer', 'botons/botonsAplicacions/Texto.bmp'),
    ('Hoja de cálculo', 'libreoffice --calc', 'botons/botonsAplicacions/Calculo.bmp');

-- Public-service pages of the favourites menu.
INSERT INTO FavoritosMenu (NomPagina, Ruta, Imatge) VALUES
    ('Wikipedia', 'https://www.wikipedia.org/', 'botons/botonsFavoritos/Enciclopedia.bmp'),
    ('OpenStreetMap', 'https://www.openstreetmap.org/', 'botons/botonsFavoritos/Mapa.bmp'),
    ('Tu Europa', 'https://europa.eu/youreurope/', 'botons/botonsFavoritos/Europa.bmp'),
    ('Traductor DeepL', 'https://www.deepl.com/translator', 'botons/botonsFavoritos/Traductor.bmp'),
    ('El tiempo', 'https://www.meteoblue.com/', NULL);
