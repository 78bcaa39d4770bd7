#include "core/fast_atan.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

#if defined(__GNUC__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

// How it works. For a = |x|, atan(a) = atan(c) + atan(t) with t = (a - c) / (1 + a c), where c
// is a node close to a whose atan is tabulated as a sum of two doubles. The nodes are the
// midpoints of the 32 equal slices of each binade from 2^-7 to 2^7, so the slice is read off
// the exponent and the top five mantissa bits without any comparison, and |t| <= 2^-7 for every
// argument. Below 2^-7 the node is 0 (t = a); from 2^7 up it is "infinity", written as the
// fraction 1/0 so that the same formula gives t = -1/a and atan(c) = pi/2.
//
// t is only ever a few hundredths of the result, but its own rounding error would still
// show in the last place, so t is carried as q + tl: the numerator and denominator are
// formed exactly (the nodes have 7 significant bits and a is cut into a 16-bit head and a
// tail, so every product is exact) and tl comes from the exactly computed remainder of the
// division. atan(t) - t is then a short odd series whose rounding no longer matters, and the
// pieces are added from the smallest up, keeping the error of the sum below about 2^-13 of a
// unit in the last place before the final rounding.

namespace pulmora {
namespace {

struct Node {
    double num; // the node c as the fraction num / den
    double den;
    double atanHi; // atan(c) = atanHi + atanLo to about 107 bits
    double atanLo;
};

// Node 0 is c = 0, nodes 1..448 the slice midpoints 2^e (1 + (2j + 1) / 64) for e in [-7, 6],
// j in [0, 31], node 449 is c = 1/0. atanHi is atan(c) rounded to nearest and atanLo the rest
// rounded to nearest. The table is written by tools/make_atan_table.cpp.
#include "core/fast_atan_table.inc"

// A double's bits shifted right by kKeyShift leave its exponent and top five mantissa bits (and
// the sign, which is clear here): the key of its slice.
constexpr int kKeyShift = 52 - 5;
// The key of 2^-7, less one so that its slice is node 1.
constexpr std::uint64_t kKeyBias = ((1023 - 7) << 5) - 1;
// Arguments are clamped to [kBelowNodes, kAboveNodes] to pick their node: anything below 2^-7
// then lands on node 0, anything from 2^7 up on the last one. (NaN picks node 0; the NaN itself
// still flows through the arithmetic.)
constexpr double kBelowNodes = 0x1.fffffffffffffp-8;
constexpr double kAboveNodes = 0x1p7;
static_assert(((std::bit_cast<std::uint64_t>(kAboveNodes) >> kKeyShift) - kKeyBias) + 1 ==
              std::size(kNodes));

constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
constexpr std::uint64_t kHead16 = 0xFFFFFFE000000000ull; // sign, exponent, 15 mantissa bits
constexpr std::uint64_t kHead17 = 0xFFFFFFF000000000ull; // sign, exponent, 16 mantissa bits

// Beyond 2^60, atan rounds to pi/2 whatever the argument; clamping keeps infinity out of the
// arithmetic (infinity * 0 would give NaN).
constexpr double kHuge = 0x1p60;

// atan(t) - t = t^3 (-1/3 + t^2/5 - t^4/7 + t^6/9) with a remainder below 2^-73 |t| for
// |t| <= 2^-7.
constexpr double kC3 = -1.0 / 3.0;
constexpr double kC5 = 1.0 / 5.0;
constexpr double kC7 = -1.0 / 7.0;
constexpr double kC9 = 1.0 / 9.0;

// The node of an argument already clamped to [kBelowNodes, kAboveNodes] (so without any test
// here, which the compiler turns into branches that cost more than the clamp): the binade and
// top five mantissa bits.
inline const Node& nodeFor(std::uint64_t clampedBits) {
    return kNodes[(clampedBits >> kKeyShift) - kKeyBias];
}

// One lane type per way of evaluating: a plain double, or (with GCC and Clang) a pair of
// doubles that the compiler maps to SSE2 registers or to two scalar operations elsewhere.
// Both go through the same kernel, so the operations, and hence the results, are identical.
struct ScalarLanes {
    using F = double;
    using U = std::uint64_t;
    static F splat(double v) { return v; }
    static F belowHuge(F a) { return kHuge < a ? kHuge : a; } // NaN passes through
    static F nodeRange(F a) {
        const F up = kBelowNodes < a ? a : kBelowNodes; // NaN goes to node 0
        return up < kAboveNodes ? up : kAboveNodes;
    }
    static void nodes(U clampedBits, F& num, F& den, F& hi, F& lo) {
        const Node& n = nodeFor(clampedBits);
        num = n.num;
        den = n.den;
        hi = n.atanHi;
        lo = n.atanLo;
    }
};

#if defined(__GNUC__)
#define PULMORA_ATAN_PAIRS 1
typedef double PairF __attribute__((vector_size(16)));
typedef std::uint64_t PairU __attribute__((vector_size(16)));

struct PairLanes {
    using F = PairF;
    using U = PairU;
    static F splat(double v) { return F{v, v}; }
    // x < y ? x : y and x > y ? x : y lane by lane, as single instructions where there are.
    static F less(F x, F y) {
#if defined(__SSE2__)
        return _mm_min_pd(x, y);
#else
        return x < y ? x : y;
#endif
    }
    static F greater(F x, F y) {
#if defined(__SSE2__)
        return _mm_max_pd(x, y);
#else
        return x > y ? x : y;
#endif
    }
    static F belowHuge(F a) {
        return less(splat(kHuge), a);
    }
    static F nodeRange(F a) {
        return less(greater(a, splat(kBelowNodes)), splat(kAboveNodes));
    }
    static void nodes(U clampedBits, F& num, F& den, F& hi, F& lo) {
        const Node& n0 = nodeFor(clampedBits[0]);
        const Node& n1 = nodeFor(clampedBits[1]);
        num = F{n0.num, n1.num};
        den = F{n0.den, n1.den};
        hi = F{n0.atanHi, n1.atanHi};
        lo = F{n0.atanLo, n1.atanLo};
    }
};
#endif

template <class L> inline typename L::F atanKernel(typename L::F x) {
    using F = typename L::F;
    using U = typename L::U;
    const U xBits = std::bit_cast<U>(x);
    const U sign = xBits & kSignBit;
    const U absBits = xBits ^ sign;

    const F aExact = std::bit_cast<F>(absBits);
    F num, den, hi, lo;
    L::nodes(std::bit_cast<U>(L::nodeRange(aExact)), num, den, hi, lo);
    const F a = L::belowHuge(aExact);
    const F aHead = std::bit_cast<F>(std::bit_cast<U>(a) & kHead16);
    const F aTail = a - aHead;

    // t = delta / (d1 + d2) with every piece exact: delta = a - c by Sterbenz (c is within
    // 2^-6 of a), 1 + aHead c fits in 36 bits, aTail c in 44.
    const F delta = a * den - num;
    const F d1 = den + aHead * num;
    const F d2 = aTail * num;
    const F dSum = d1 + d2;
    const F recip = L::splat(1.0) / dSum;
    const F q = delta * recip;

    // Remainder delta - q (d1 + d2): qHead d1 is exact (17 + 36 bits) and cancels delta to
    // 2^-15, so the rounded terms that follow are small enough not to spoil it.
    const F qHead = std::bit_cast<F>(std::bit_cast<U>(q) & kHead17);
    const F qTail = q - qHead;
    const F rest = ((delta - qHead * d1) - qTail * d1) - q * d2;
    const F tLow = rest * recip;

    const F z = q * q;
    const F z2 = z * z;
    const F series = (q * z) * ((L::splat(kC3) + z * kC5) + z2 * (L::splat(kC7) + z * kC9));

    // hi + q exactly as sum + carry (|hi| >= |q| or hi == 0), then the small parts.
    const F sum = hi + q;
    const F carry = q - (sum - hi);
    const F low = ((lo + tLow) + series) + carry;
    const F result = sum + low;
    return std::bit_cast<F>(std::bit_cast<U>(result) ^ sign);
}

} // namespace

double accurateAtan(double x) {
    return atanKernel<ScalarLanes>(x);
}

void accurateAtanBatch(const double* args, double* values, int count) {
    int k = 0;
    // Two pairs per step give the processor two independent chains to interleave around the
    // division.
#ifdef PULMORA_ATAN_PAIRS
    for (; k + 4 <= count; k += 4) {
        const PairF x0{args[k], args[k + 1]};
        const PairF x1{args[k + 2], args[k + 3]};
        const PairF y0 = atanKernel<PairLanes>(x0);
        const PairF y1 = atanKernel<PairLanes>(x1);
        values[k] = y0[0];
        values[k + 1] = y0[1];
        values[k + 2] = y1[0];
        values[k + 3] = y1[1];
    }
    for (; k + 2 <= count; k += 2) {
        const PairF x{args[k], args[k + 1]};
        const PairF y = atanKernel<PairLanes>(x);
        values[k] = y[0];
        values[k + 1] = y[1];
    }
#endif
    for (; k < count; ++k) values[k] = atanKernel<ScalarLanes>(args[k]);
}

} // namespace pulmora
