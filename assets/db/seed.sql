-- Contents of the reference database: device types with their connectors and pin-outs,
-- the controller and CAN preset catalogues, and the fault texts. Insert statements only;
-- the tables are created by schema.sql.
--
-- Pin places are in units of the 743 x 375 connector picture (top-left corner of the pin
-- marker, marker diameter). The channel number of a pin function is what a configuration
-- stores as the pin of a device of that function; CAN pins carry their bus number.

-- Device types. The transmission control unit is the type with id 1.
INSERT INTO deviceType (id, name, serialNumberPattern) VALUES (1, 'ZOZ', 'ZOZ.*');
INSERT INTO deviceType (id, name, serialNumberPattern) VALUES (2, 'IO CAN', 'DUV.*');

-- Connector pictures (under config-oskro-jsons/connectors/).
INSERT INTO connectors (id, connectorImage) VALUES (1, 'zoz_main_48.svg');
INSERT INTO connectors (id, connectorImage) VALUES (2, 'iocan_main_26.svg');

INSERT INTO device_connectors (id, device, connector) VALUES (1, 1, 1);
INSERT INTO device_connectors (id, device, connector) VALUES (2, 2, 2);

-- zoz_main_48.svg: pins of the ZOZ connector.
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (1, '1', 89.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (2, '2', 135.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (3, '3', 181.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (4, '4', 227.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (5, '5', 273.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (6, '6', 319.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (7, '7', 389.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (8, '8', 435.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (9, '9', 481.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (10, '10', 527.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (11, '11', 573.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (12, '12', 619.5, 77.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (13, '13', 89.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (14, '14', 135.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (15, '15', 181.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (16, '16', 227.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (17, '17', 273.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (18, '18', 319.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (19, '19', 389.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (20, '20', 435.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (21, '21', 481.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (22, '22', 527.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (23, '23', 573.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (24, '24', 619.5, 139.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (25, '25', 89.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (26, '26', 135.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (27, '27', 181.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (28, '28', 227.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (29, '29', 273.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (30, '30', 319.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (31, '31', 389.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (32, '32', 435.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (33, '33', 481.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (34, '34', 527.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (35, '35', 573.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (36, '36', 619.5, 201.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (37, '37', 89.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (38, '38', 135.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (39, '39', 181.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (40, '40', 227.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (41, '41', 273.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (42, '42', 319.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (43, '43', 389.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (44, '44', 435.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (45, '45', 481.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (46, '46', 527.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (47, '47', 573.5, 263.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (48, '48', 619.5, 263.5, 34.0, 34.0);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (1, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL30 IN');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (2, 1, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL30 IN');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (3, 1, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (4, 1, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (5, 1, 5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL15 IN');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (6, 1, 6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL30B OUT');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (7, 1, 7, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (8, 1, 8, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (9, 1, 9, NULL, NULL, NULL, NULL, 3, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (10, 1, 10, NULL, NULL, NULL, NULL, 4, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (11, 1, 11, NULL, NULL, NULL, NULL, 5, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (12, 1, 12, NULL, NULL, NULL, NULL, 6, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (13, 1, 13, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (14, 1, 14, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (15, 1, 15, NULL, NULL, NULL, NULL, NULL, 3, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (16, 1, 16, NULL, NULL, NULL, NULL, NULL, 4, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (17, 1, 17, NULL, NULL, NULL, NULL, NULL, 5, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (18, 1, 18, NULL, NULL, NULL, NULL, NULL, 6, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (19, 1, 19, NULL, NULL, NULL, NULL, NULL, 7, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (20, 1, 20, NULL, NULL, NULL, NULL, NULL, 8, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (21, 1, 21, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (22, 1, 22, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Sensors 5V');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (23, 1, 23, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31 Sensors');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (24, 1, 24, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (25, 1, 25, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (26, 1, 26, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (27, 1, 27, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (28, 1, 28, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (29, 1, 29, 5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (30, 1, 30, 6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (31, 1, 31, 7, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (32, 1, 32, 8, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (33, 1, 33, 9, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (34, 1, 34, 10, NULL, 2, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (35, 1, 35, 11, NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (36, 1, 36, 12, NULL, 4, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (37, 1, 37, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (38, 1, 38, NULL, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (39, 1, 39, NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (40, 1, 40, NULL, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (41, 1, 41, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (42, 1, 42, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (43, 1, 43, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (44, 1, 44, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (45, 1, 45, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (46, 1, 46, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (47, 1, 47, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (48, 1, 48, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- iocan_main_26.svg: pins of the IO CAN connector.
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (49, '1', 78.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (50, '2', 124.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (51, '3', 170.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (52, '4', 216.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (53, '5', 262.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (54, '6', 308.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (55, '7', 354.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (56, '8', 400.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (57, '9', 446.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (58, '10', 492.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (59, '11', 538.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (60, '12', 584.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (61, '13', 630.5, 140.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (62, '14', 78.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (63, '15', 124.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (64, '16', 170.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (65, '17', 216.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (66, '18', 262.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (67, '19', 308.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (68, '20', 354.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (69, '21', 400.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (70, '22', 446.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (71, '23', 492.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (72, '24', 538.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (73, '25', 584.5, 200.5, 34.0, 34.0);
INSERT INTO connectors_pins (id, pinNumber, posX, posY, sizeX, sizeY) VALUES (74, '26', 630.5, 200.5, 34.0, 34.0);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (49, 2, 49, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL30 IN');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (50, 2, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (51, 2, 51, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL15 IN');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (52, 2, 52, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Sensors 5V');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (53, 2, 53, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31 Sensors');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (54, 2, 54, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (55, 2, 55, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (56, 2, 56, NULL, NULL, NULL, NULL, 3, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (57, 2, 57, NULL, NULL, NULL, NULL, 4, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (58, 2, 58, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (59, 2, 59, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (60, 2, 60, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL30B OUT');
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (61, 2, 61, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (62, 2, 62, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (63, 2, 63, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (64, 2, 64, 3, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (65, 2, 65, 4, NULL, 2, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (66, 2, 66, 5, NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (67, 2, 67, 6, NULL, 4, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (68, 2, 68, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (69, 2, 69, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (70, 2, 70, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (71, 2, 71, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (72, 2, 72, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 3, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (73, 2, 73, NULL, NULL, NULL, NULL, NULL, NULL, 3, NULL, NULL);
INSERT INTO device_pinout (id, connector, pin, analogInput, frequencyInput, digitalInput, analogOutput, digitalOutput, powerOutput, canbusL, canbusH, specialFunction) VALUES (74, 2, 74, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'KL31');

-- Controllers and the device types that allow them. Labels of controllers for the
-- I/O CAN unit never contain "zoz": the configuration screen filters on it.
INSERT INTO controllers (type, label, file) VALUES (1, 'ZOZ 8-speed automatic', 'data/controllers/zoz_8speed_automatic.json');
INSERT INTO controllers (type, label, file) VALUES (2, 'Transmission gateway', 'data/controllers/iocan_transmission_gateway.json');
INSERT INTO controlerAfiliation (deviceType, controler) VALUES (1, 1);
INSERT INTO controlerAfiliation (deviceType, controler) VALUES (2, 2);

-- CAN presets: 4 shifters, 5 cars and engine ECUs, 7 transmissions.
INSERT INTO presetCategories (id) VALUES (4);
INSERT INTO presetCategories (id) VALUES (5);
INSERT INTO presetCategories (id) VALUES (7);
INSERT INTO presets (label, type, category, file) VALUES ('Shift-by-wire selector lever', 40, 4, 'data/presets/shifter_selector_lever.json');
INSERT INTO presets (label, type, category, file) VALUES ('Steering wheel paddles', 41, 4, 'data/presets/shifter_paddles.json');
INSERT INTO presets (label, type, category, file) VALUES ('Engine ECU broadcast (11-bit)', 50, 5, 'data/presets/ecu_engine_broadcast.json');
INSERT INTO presets (label, type, category, file) VALUES ('Standalone ECU data stream', 51, 5, 'data/presets/ecu_standalone_stream.json');
INSERT INTO presets (label, type, category, file) VALUES ('8-speed automatic on CAN', 70, 7, 'data/presets/transmission_8speed_can.json');
INSERT INTO presets (label, type, category, file) VALUES ('6-speed automatic on CAN', 71, 7, 'data/presets/transmission_6speed_can.json');

-- Fault texts: the components a fault names, and the kind of each fault.
INSERT INTO faultComponentId (id, label) VALUES (1, 'Pressure regulator A');
INSERT INTO faultComponentId (id, label) VALUES (2, 'Pressure regulator B');
INSERT INTO faultComponentId (id, label) VALUES (3, 'Pressure regulator C');
INSERT INTO faultComponentId (id, label) VALUES (4, 'Pressure regulator D');
INSERT INTO faultComponentId (id, label) VALUES (5, 'Pressure regulator E');
INSERT INTO faultComponentId (id, label) VALUES (6, 'Converter clutch regulator');
INSERT INTO faultComponentId (id, label) VALUES (7, 'System pressure regulator');
INSERT INTO faultComponentId (id, label) VALUES (8, 'Park lock valve');
INSERT INTO faultComponentId (id, label) VALUES (9, 'Turbine speed sensor');
INSERT INTO faultComponentId (id, label) VALUES (10, 'Output shaft speed sensor');
INSERT INTO faultComponentId (id, label) VALUES (11, 'Transmission temperature sensor');
INSERT INTO faultComponentId (id, label) VALUES (12, 'Selector lever');
INSERT INTO faultComponentId (id, label) VALUES (13, 'Engine ECU');
INSERT INTO faultComponentId (id, label) VALUES (14, 'CAN 1');
INSERT INTO faultComponentId (id, label) VALUES (15, 'CAN 2');
INSERT INTO faultComponentId (id, label) VALUES (16, 'CAN 3');
INSERT INTO faultComponentId (id, label) VALUES (17, 'Battery supply');
INSERT INTO faultComponentId (id, label) VALUES (18, 'Sensor supply 5V');
INSERT INTO faultComponentId (id, label) VALUES (19, 'Configuration');
INSERT INTO faultComponentId (id, label) VALUES (20, 'Adaptation data');
INSERT INTO faultComponentId (id, label) VALUES (21, 'Control unit');
INSERT INTO faults (ID, description) VALUES (1, 'Open circuit');
INSERT INTO faults (ID, description) VALUES (2, 'Short circuit to ground');
INSERT INTO faults (ID, description) VALUES (3, 'Short circuit to battery');
INSERT INTO faults (ID, description) VALUES (4, 'Overcurrent');
INSERT INTO faults (ID, description) VALUES (5, 'Signal above range');
INSERT INTO faults (ID, description) VALUES (6, 'Signal below range');
INSERT INTO faults (ID, description) VALUES (7, 'Implausible signal');
INSERT INTO faults (ID, description) VALUES (8, 'No signal');
INSERT INTO faults (ID, description) VALUES (9, 'CAN message timeout');
INSERT INTO faults (ID, description) VALUES (10, 'CAN message invalid');
INSERT INTO faults (ID, description) VALUES (11, 'Supply voltage too low');
INSERT INTO faults (ID, description) VALUES (12, 'Supply voltage too high');
INSERT INTO faults (ID, description) VALUES (13, 'Over temperature');
INSERT INTO faults (ID, description) VALUES (14, 'Invalid configuration');
INSERT INTO faults (ID, description) VALUES (15, 'Checksum error');
INSERT INTO faults (ID, description) VALUES (16, 'Value out of range');
INSERT INTO faults (ID, description) VALUES (17, 'Internal error');
