// EnumDevices, the same operation for the device and the carrier object.
#pragma once

// opened: the object's flag; deviceName: its open device name.
// index 0, 1, ...: the serial number of the token in that token reader;
// -1: registers the two handles at the start of name; -2: unregisters the
// number written in name; with bit 30: the registered handle numbers.
// Answers 0 with the device name in name (12 bytes), 1 at the end of a list
// (or an entry not in use), 5 for any other failure, 0xFFFF when an
// exception was caught; on 1, 5 and 0xFFFF the buffer is left as the host
// filled it. An opened object answers its own name.
int EnumerateDevices(bool opened, const char* deviceName, int index, char* name);
