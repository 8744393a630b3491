#pragma once
// The logger keeps one sample rate word for its whole memory: the recordings it holds are
// decoded with whatever rate it holds when they are downloaded. A new rate written over
// recordings re-times them (1 s -> 3 s makes 06:00 read as 18:00 and triples the volume).

#include <cstdint>

inline bool RateChangeRetimesRecordings(int heldRecordings, uint16_t heldRateWord,
                                        uint16_t newRateWord) {
    return heldRecordings > 0 && newRateWord != heldRateWord;
}
