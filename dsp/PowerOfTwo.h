#pragma once

// Power-of-two sizes: partitions, FFT lengths, rings that wrap with a mask, Hadamard
// blocks. Pure arithmetic. [any thread]

// The largest power of two not above n (1 below 2).
inline int PowerOfTwoAtMost(int n) {
  int p = 1;
  while (p <= n / 2) p <<= 1;
  return p;
}

// The smallest power of two not below n (1 below 2): ring sizes that wrap with a mask.
template <class Int>
constexpr Int PowerOfTwoAtLeast(Int n) {
  Int p = 1;
  while (p < n) p <<= 1;
  return p;
}
