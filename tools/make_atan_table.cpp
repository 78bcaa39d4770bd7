// Writes core/fast_atan_table.inc, the nodes of accurateAtan (core/fast_atan.cpp), to standard
// output. To regenerate the shipped file from the source root:
//
//   cmake --build --preset dev --target pulmora-make-atan-table
//   build/dev/tools/pulmora-make-atan-table > core/fast_atan_table.inc
//
// The test atan_table_reproduced checks that the output is the shipped file byte for byte.
//
// Each node c gets atan(c) as hi + lo with hi = atan(c) rounded to nearest and lo = (atan(c) -
// hi) rounded to nearest. lo needs atan(c) to well over 113 bits (libquadmath's atanq gets a
// few of the lo values wrong in the last bit), so atan is summed here in binary fixed point
// with 352 fraction bits, integers only. The program stops with an error if its error bound
// leaves any rounding undecided.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A non-negative number below 2^32 in fixed point: limb k holds bits 32 (k - kFractionLimbs)
// and up. Big enough for atan and pi/2; the last place is 2^-352.
constexpr int kFractionLimbs = 11;
constexpr int kFractionBits = 32 * kFractionLimbs;

struct Fixed {
    std::array<std::uint32_t, kFractionLimbs + 1> limb{};

    static Fixed integer(std::uint32_t n) {
        Fixed f;
        f.limb[kFractionLimbs] = n;
        return f;
    }
    // The last place, the unit in which error bounds are counted.
    static Fixed units(std::uint32_t n) {
        Fixed f;
        f.limb[0] = n;
        return f;
    }
    // A non-negative double whose bits all lie at or above the last place.
    static Fixed fromDouble(double v) {
        Fixed f;
        int exponent = 0;
        const double mantissa = std::frexp(v, &exponent);
        auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
        int position = exponent - 53 + kFractionBits; // of the mantissa's lowest bit
        for (; bits != 0; bits >>= 1, ++position) {
            if ((bits & 1) == 0) continue;
            if (position < 0) {
                std::fprintf(stderr, "%a has bits below the last place\n", v);
                std::exit(1);
            }
            f.limb[position / 32] |= std::uint32_t{1} << (position % 32);
        }
        return f;
    }

    bool isZero() const {
        for (const std::uint32_t l : limb)
            if (l != 0) return false;
        return true;
    }
    bool bit(int position) const { return ((limb[position / 32] >> (position % 32)) & 1) != 0; }
    int highestBit() const { // -1 for zero
        for (int k = static_cast<int>(limb.size()) - 1; k >= 0; --k)
            for (int b = 31; b >= 0; --b)
                if (((limb[k] >> b) & 1) != 0) return 32 * k + b;
        return -1;
    }
    bool operator<(const Fixed& o) const {
        for (int k = static_cast<int>(limb.size()) - 1; k >= 0; --k)
            if (limb[k] != o.limb[k]) return limb[k] < o.limb[k];
        return false;
    }

    Fixed& operator+=(const Fixed& o) {
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < limb.size(); ++k) {
            carry += std::uint64_t{limb[k]} + o.limb[k];
            limb[k] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        return *this;
    }
    Fixed& operator-=(const Fixed& o) { // requires *this >= o
        std::int64_t borrow = 0;
        for (std::size_t k = 0; k < limb.size(); ++k) {
            borrow += std::int64_t{limb[k]} - o.limb[k];
            limb[k] = static_cast<std::uint32_t>(borrow);
            borrow = borrow < 0 ? -1 : 0;
        }
        return *this;
    }
    Fixed& operator*=(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb) {
            carry += std::uint64_t{l} * m;
            l = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        return *this;
    }
    // Truncates: the result is at most one last place low.
    Fixed& operator/=(std::uint32_t d) {
        std::uint64_t rest = 0;
        for (int k = static_cast<int>(limb.size()) - 1; k >= 0; --k) {
            rest = (rest << 32) | limb[k];
            limb[k] = static_cast<std::uint32_t>(rest / d);
            rest %= d;
        }
        return *this;
    }
};

Fixed operator+(Fixed a, const Fixed& b) {
    return a += b;
}
Fixed operator-(Fixed a, const Fixed& b) {
    return a -= b;
}

// A value known to lie within error (in last places) of the exact one.
struct Bounded {
    Fixed value;
    std::uint32_t error;
};

// atan(a / b) for 0 < a <= b, by Euler's series
//   atan(x) = sum over k >= 0 of t_k,  t_0 = x / (1 + x^2),
//   t_k = t_(k-1) 2k / (2k + 1) x^2 / (1 + x^2),
// whose terms shrink at least by half each (x <= 1). With x = a / b, x^2 / (1 + x^2) is
// a^2 / (a^2 + b^2). Each step truncates twice and at least halves the error it inherits, so
// every computed term is low by less than three last places; once a term comes out zero, the
// rest of the series is below six.
Bounded atanRatio(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t a2 = a * a;
    const std::uint32_t norm = a2 + b * b; // the operands keep this within 32 bits
    Fixed term = Fixed::integer(a);
    term *= b;
    term /= norm;
    Bounded sum{term, 1};
    for (std::uint32_t k = 1; !term.isZero(); ++k) {
        term *= 2 * k;
        term /= 2 * k + 1;
        term *= a2;
        term /= norm;
        sum.value += term;
        sum.error += 3;
    }
    sum.error += 6;
    return sum;
}

Bounded halfPi() {
    const Bounded quarter = atanRatio(1, 1);
    return {quarter.value + quarter.value, 2 * quarter.error};
}

// The double nearest to v, ties to even.
double nearest(const Fixed& v) {
    const int top = v.highestBit();
    if (top < 0) return 0.0;
    const int low = top - 52; // position of the last mantissa bit
    if (low < 1) {
        std::fprintf(stderr, "value too small for the fixed point\n");
        std::exit(1);
    }
    std::uint64_t mantissa = 0;
    for (int p = top; p >= low; --p) mantissa = (mantissa << 1) | (v.bit(p) ? 1 : 0);
    bool sticky = false;
    for (int p = low - 2; p >= 0 && !sticky; --p) sticky = v.bit(p);
    if (v.bit(low - 1) && (sticky || (mantissa & 1) != 0)) ++mantissa;
    return std::ldexp(static_cast<double>(mantissa), low - kFractionBits);
}

// The double nearest to v, which must be the same for every value within v's error bound.
double certainNearest(const Bounded& v, const char* what) {
    const Fixed error = Fixed::units(v.error);
    const double lowest = nearest(error < v.value ? v.value - error : Fixed{});
    const double highest = nearest(v.value + error);
    if (lowest != highest) {
        std::fprintf(stderr, "%s: rounding not decided at this precision\n", what);
        std::exit(1);
    }
    return lowest;
}

struct Split {
    double hi;
    double lo;
};

// v = hi + lo, each rounded to nearest in turn.
Split split(const Bounded& v, const char* what) {
    const double hi = certainNearest(v, what);
    const Fixed hiFixed = Fixed::fromDouble(hi);
    if (hiFixed < v.value) return {hi, certainNearest({v.value - hiFixed, v.error}, what)};
    return {hi, -certainNearest({hiFixed - v.value, v.error}, what)};
}

// atan(n / 2^s) for n > 0, through pi/2 - atan(2^s / n) above 1.
Bounded atanDyadic(std::uint32_t n, std::uint32_t s) {
    const std::uint32_t b = std::uint32_t{1} << s;
    if (n <= b) return atanRatio(n, b);
    const Bounded half = halfPi();
    const Bounded rest = atanRatio(b, n);
    return {half.value - rest.value, half.error + rest.error};
}

std::string number(double v) {
    if (v == 0.0) return "0.0";
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.13a", v);
    return text.data();
}

void row(double num, double den, Split atanC) {
    std::printf("    {%s, %s, %s, %s},\n", number(num).c_str(), number(den).c_str(),
                number(atanC.hi).c_str(), number(atanC.lo).c_str());
}

} // namespace

int main() {
    // The nodes' layout, as core/fast_atan.cpp reads it.
    constexpr int kLowestBinade = -7;
    constexpr int kHighestBinade = 6;
    constexpr std::uint32_t kSlices = 32;
    constexpr int kSliceBits = 6; // a midpoint is (2 slices + 2j + 1) / 2^6 of its binade

    std::printf(
        "// Generated by tools/make_atan_table.cpp (pulmora-make-atan-table); do not edit.\n"
        "// The nodes of accurateAtan, included by core/fast_atan.cpp: c = num / den and\n"
        "// atan(c) = atanHi + atanLo, each part rounded to nearest in turn.\n"
        "// NOLINTBEGIN(readability-magic-numbers)\n"
        "alignas(64) constexpr Node kNodes[] = {\n");
    row(0.0, 1.0, {0.0, 0.0});
    for (int e = kLowestBinade; e <= kHighestBinade; ++e) {
        for (std::uint32_t j = 0; j < kSlices; ++j) {
            const std::uint32_t n = 2 * kSlices + 2 * j + 1;
            const int shift = kSliceBits - e; // c = n / 2^shift, shift in [0, 13]
            const std::string what = "node " + std::to_string(e) + "/" + std::to_string(j);
            row(std::ldexp(static_cast<double>(n), -shift), 1.0,
                split(atanDyadic(n, static_cast<std::uint32_t>(shift)), what.c_str()));
        }
    }
    row(1.0, 0.0, split(halfPi(), "pi/2"));
    std::printf("};\n"
                "// NOLINTEND(readability-magic-numbers)\n");
    return 0;
}
