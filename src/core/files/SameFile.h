#pragma once
// Whether two paths name one file (the same device and inode, through links and other
// spellings of the path): an output written over its own input would destroy what it reads.

#include <string>

// False when either path does not exist.
bool IsSameFile(const std::string& a, const std::string& b);
