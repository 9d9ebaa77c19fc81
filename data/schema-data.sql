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
-- Programs that the default platform file starts for the customer: the browser (through the
-- x-www-browser alternative, which is Firefox ESR or Chromium), xdg-open for folders and
-- documents, the volume control and LibreOffice for the slide show. Browsers and LibreOffice
-- run one process per window or tab, so one copy per program would close the customer's
-- second window; 10 leaves room for a normal session.
INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES
    ('x-www-browser', 10),
    ('firefox-esr', 10),
    ('chromium', 10),
    ('xdg-open', 10),
    ('pavucontrol', 10),
    ('soffice.bin', 10),
    ('oosplash', 10);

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
