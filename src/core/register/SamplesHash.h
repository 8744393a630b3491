#pragma once
// What makes two filings the same test: a recording that starts at the same moment with the
// same samples. The register keeps this hash of each test's recording and refuses a filing
// whose recording a test of the same hydrant already has.

#include "recordings/Storage.h"

#include <string>

// SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);
// The hash of the recording's start and its samples (time, flow and pressure; the samples
// before smoothing when the recording is smoothed, so that the view does not change it).
std::string RecordingSamplesHash(const Storage& recording);
