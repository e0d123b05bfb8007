-- A small reference database for the tests: every query with its edge cases.

-- Type 1 has two connectors, type 2 shares connector 10 with it and has a connector
-- without pins, type 3 has no connectors at all.
INSERT INTO deviceType (id, name, serialNumberPattern) VALUES
  (1, 'ZOZ TCU', '^ZOZ'),
  (2, 'DAV I/O CAN', '^DAV'),
  (3, 'Bare unit', NULL);

INSERT INTO connectors (id, connectorImage) VALUES
  (10, 'conn_main.png'),
  (11, 'conn_can.png'),
  (12, 'conn_spare.png');

-- Inserted out of order: connectors come in ascending id.
INSERT INTO device_connectors (id, device, connector) VALUES
  (101, 1, 11),
  (100, 1, 10),
  (102, 2, 10),
  (103, 2, 12);

INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES
  (1000, '1', 10.5, 20.25, 4, 4),
  (1001, '2', 30, 20.25, 4.5, 4),
  (1002, 'A3', 50, 60, 3, 3),
  (1003, 17, 70.75, 80, 3, 3);

-- Inserted out of order: pins come in ascending pin reference.
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput,
                           analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES
  (5001, 100, 1001, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (5000, 100, 1000, 3, 1, 7, NULL, NULL, NULL, NULL, NULL, NULL),
  (5002, 101, 1002, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, 'CAN1 termination'),
  (5003, 101, 1003, NULL, NULL, NULL, 2, 4, 6, 0, 0, NULL),
  (5004, 102, 1000, NULL, NULL, NULL, NULL, NULL, 9, NULL, NULL, 'Supply');

INSERT INTO controllers (type, label, file) VALUES
  (1, 'Shift schedule', 'data/controllers/shift.json'),
  (2, 'Line pressure', 'data/controllers/pressure.json'),
  (3, 'Torque converter', 'data/controllers/converter.json');

INSERT INTO controlerAfiliation (deviceType, controler) VALUES
  (1, 2),
  (1, 1),
  (2, 3);

INSERT INTO presetCategories (id) VALUES (4), (5), (7), (9);

INSERT INTO presets (label, type, category, file) VALUES
  ('Gear lever', 41, 4, 'data/presets/lever.json'),
  ('Paddles', 42, 4, 'data/presets/paddles.json'),
  ('Engine ECU', 51, 5, 'data/presets/ecu.json'),
  ('8-speed', 71, 7, 'data/presets/8speed.json'),
  ('Dash', 91, 9, 'data/presets/dash.json');

INSERT INTO faultComponentId (id, label) VALUES
  (2, 'Solenoid B'),
  (1, 'Solenoid A');

INSERT INTO faults (ID, description) VALUES
  (100, 'Clutch slip'),
  (101, 'Line pressure low');
