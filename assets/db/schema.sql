-- Reference database "data.db": device types with their connectors and pin-outs,
-- the controllers allowed per device type, presets by category, and fault texts.
-- The application reads it only. Column names matter: rows are read under the names
-- declared here (the faults table declares its id as "ID").
-- Built together with seed.sql into assets/config-oskro-jsons/data.db; the build checks
-- every REFERENCES clause.

CREATE TABLE deviceType (
  id                  INTEGER PRIMARY KEY,
  name                TEXT,
  serialNumberPattern TEXT
);

CREATE TABLE connectors (
  id             INTEGER PRIMARY KEY,
  connectorImage TEXT
);

-- One connector of one device type; two types that use the same connector have one row each.
CREATE TABLE device_connectors (
  id        INTEGER PRIMARY KEY,
  device    INTEGER NOT NULL REFERENCES deviceType(id),
  connector INTEGER NOT NULL REFERENCES connectors(id)
);

-- The pins of a connector: number, place and size on the connector picture.
CREATE TABLE connectors_pins (
  id        INTEGER PRIMARY KEY,
  pinNumber TEXT,
  posX      REAL,
  posY      REAL,
  sizeX     REAL,
  sizeY     REAL
);

-- What a pin of a device connector can do: for each I/O function the channel number a
-- configuration uses for the pin in that function, or NULL when it cannot take it.
CREATE TABLE device_pinout (
  id              INTEGER PRIMARY KEY,
  connector       INTEGER NOT NULL REFERENCES device_connectors(id),
  pin             INTEGER NOT NULL REFERENCES connectors_pins(id),
  analogInput     INTEGER,
  frequencyInput  INTEGER,
  digitalInput    INTEGER,
  analogOutput    INTEGER,
  digitalOutput   INTEGER,
  powerOutput     INTEGER,
  canbusL         INTEGER,
  canbusH         INTEGER,
  specialFunction TEXT
);

-- Controller catalogue; file names the controller's JSON description ("data/...").
CREATE TABLE controllers (
  type  INTEGER NOT NULL UNIQUE,
  label TEXT NOT NULL,
  file  TEXT
);

-- Which controllers a device type allows.
CREATE TABLE controlerAfiliation (
  deviceType INTEGER NOT NULL REFERENCES deviceType(id),
  controler  INTEGER NOT NULL REFERENCES controllers(type)
);

-- Preset categories: 4 shifters, 5 ECUs, 7 transmissions.
CREATE TABLE presetCategories (
  id INTEGER PRIMARY KEY
);

-- CAN presets; file names the preset's JSON description ("data/...").
CREATE TABLE presets (
  label    TEXT NOT NULL,
  type     INTEGER NOT NULL,
  category INTEGER NOT NULL REFERENCES presetCategories(id),
  file     TEXT
);

CREATE TABLE faultComponentId (
  id    INTEGER PRIMARY KEY,
  label TEXT NOT NULL
);

CREATE TABLE faults (
  ID          INTEGER PRIMARY KEY,
  description TEXT NOT NULL
);
