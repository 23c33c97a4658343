// Turning the suffix array into the suffix ranks in the same memory, so the
// packer never holds both.
#pragma once

#include <cstdint>
#include <functional>

// Replaces the permutation a[0, n) of 0..n-1 by its inverse: afterwards
// a[old a[i]] == i. Tells `progress` now and then the share done, 0 to 1
// (1 once, at the end).
void InvertInPlace(std::int32_t* a, std::int32_t n, const std::function<void(double)>& progress = {});
