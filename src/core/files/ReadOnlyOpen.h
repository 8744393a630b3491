#pragma once
// Opening a file for reading by its UTF-8 path without waiting: the open of a FIFO would
// otherwise wait for a writer. On Windows in binary mode (no CR LF translation) and through
// the wide path, and a folder is reported as a folder (Windows says "access denied").

#include <string>

// A file descriptor for read() and fstat(), or -1 with errno set.
int OpenForReading(const std::string& path);
