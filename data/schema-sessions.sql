-- dataSesions.mdb as delivered: the saved customer sessions. Several terminals may share this
-- file over a network drive; the start-up never alters it.
--
-- Storage forms (see data/Storage.h):
--   temps    the saved remaining time of day as 'HH:mm:ss' text, e.g. '01:25:00';
--   dataMax  the last day on which the session may be recovered, as 'yyyy-MM-dd' text;
--            '1899-12-31' means the session never expires.
-- ISO text sorts in time order, so `dataMax < ?` with a bound date compares correctly.
CREATE TABLE Usuaris (
    USR TEXT NOT NULL PRIMARY KEY, -- user name; a second save under the same name is refused
    PSW TEXT,                      -- salted hash of the password, never the password itself
    temps TEXT,                    -- HH:mm:ss
    dataMax TEXT                   -- yyyy-MM-dd; 1899-12-31 = never expires
);
