#pragma once
// How far two RGBA pictures of one size differ in their colour channels
// (alpha left out): the mean absolute difference and the largest.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

struct PictureDifference {
    double mean = 0.0;
    int largest = 0;
};

inline PictureDifference CompareRgba(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    PictureDifference result;
    const std::size_t size = std::min(a.size(), b.size());
    double sum = 0.0;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 4 == 3) continue;
        const int difference = std::abs(int(a[i]) - int(b[i]));
        sum += difference;
        result.largest = std::max(result.largest, difference);
        ++channels;
    }
    result.mean = channels > 0 ? sum / double(channels) : 0.0;
    return result;
}
