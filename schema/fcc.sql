-- The license database template (fcc.db1): GMRS (GEN) and amateur (HEN) licensees.
-- The column order is part of the format: the ULS import inserts rows by position. The licence's
-- unique system id is the key, so that an update's "replace into" replaces the licence's row.
CREATE TABLE GEN (
  dbtype varchar(2),
  sysid varchar(9),
  uls varchar(14),
  ebf varchar(30),
  callsign varchar(10) NOT NULL,
  entity_type varchar(2),
  licenseid varchar(9),
  name varchar(200),
  first varchar(20),
  mi varchar(1),
  last varchar(20),
  suffix varchar(3),
  phone varchar(10),
  fax varchar(10),
  email varchar(50),
  address varchar(60),
  city varchar(20),
  state varchar(2),
  zip varchar(9),
  po varchar(20),
  attn varchar(35),
  sgin varchar(3),
  frn varchar(10),
  status varchar(1),
  code varchar(2),
  issued varchar(10),
  expires varchar(10)
);
CREATE INDEX gen_callsign ON GEN(callsign COLLATE NOCASE);
CREATE UNIQUE INDEX gen_sysid ON GEN(sysid);

CREATE TABLE HEN (
  dbtype varchar(2),
  sysid varchar(9),
  uls varchar(14),
  ebf varchar(30),
  callsign varchar(10) NOT NULL,
  entity_type varchar(2),
  licenseid varchar(9),
  name varchar(200),
  first varchar(20),
  mi varchar(1),
  last varchar(20),
  suffix varchar(3),
  phone varchar(10),
  fax varchar(10),
  email varchar(50),
  address varchar(60),
  city varchar(20),
  state varchar(2),
  zip varchar(9),
  po varchar(20),
  attn varchar(35),
  sgin varchar(3),
  frn varchar(10),
  status varchar(1),
  code varchar(2),
  issued varchar(10),
  expires varchar(10)
);
CREATE INDEX hen_callsign ON HEN(callsign COLLATE NOCASE);
CREATE UNIQUE INDEX hen_sysid ON HEN(sysid);
