#pragma once

#include <cstddef>

// Raw 8N1 serial ports as plain descriptors, under the names of wiringPi's serial functions.

// Opens and configures the port (raw, blocking, close-on-exec, DTR and RTS raised).
// Returns the descriptor, -1 when the device cannot be opened, -2 for an unsupported rate.
int serialOpen(const char* device, int baud);
// Discards the bytes received and not read and the bytes written and not yet sent.
void serialFlush(int fd);
void serialClose(int fd);
void serialPutchar(int fd, int c);
void serialPuts(int fd, const char* s);
// At most 1022 characters are sent.
void serialPrintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Bytes waiting to be read, -1 when the query fails.
int serialDataAvail(int fd);
// The next byte as 0 to 255, -1 when the read does not return exactly one byte (after up to
// 10 s with nothing waiting).
int serialGetchar(int fd);

// Writes all bytes, going on after interrupted and short writes. Returns the count written,
// or -1 on failure.
long serialWrite(int fd, const void* data, size_t count);
