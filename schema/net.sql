-- The log database template (net.db1).
-- Boolean columns hold 0 or 1; date-time columns hold local time "YYYY-MM-DD HH:MM:SS.zzz".
CREATE TABLE members (
  callsign varchar(15) NOT NULL,
  Name     varchar(50),
  location varchar(50),
  current  varchar(5),
  phone    varchar(12),
  handle   varchar(50),
  mod      datetime,
  arrl     varchar(4),
  id       bigint,
  Type     varchar(6)
);
CREATE INDEX members_callsign ON members(callsign);

CREATE TABLE nets (
  name       varchar(100) NOT NULL,
  Sced       varchar(255) NOT NULL,
  purp       varchar(1000) NOT NULL,
  script     text,
  controller varchar(60),
  servtyp    varchar(5)
);

CREATE TABLE sessions (
  session varchar(20) NOT NULL,
  date    varchar(10),
  stime   varchar(8),
  etime   varchar(8),
  control varchar(50),
  netname varchar(100),
  mod     datetime,
  servtyp varchar(5)
);
CREATE INDEX sessions_mod ON sessions(mod);

CREATE TABLE checkin (
  callsign varchar(15) NOT NULL,
  name     varchar(50),
  location varchar(50),
  date     varchar(10) NOT NULL,
  member   boolean,
  session  varchar(20) NOT NULL,
  chkonly  boolean,
  traffic  boolean,
  seq      datetime NOT NULL,
  type     varchar(6)
);
CREATE INDEX checkin_session_date ON checkin(session, date);

-- The schema version: the number of upgrade steps of the data module that this schema includes.
PRAGMA user_version = 1;
