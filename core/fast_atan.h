#pragma once
// Arctangent for the lobe airflow solver, which spends most of its time in atan while it
// searches for the flow that balances each lobe's pressure drop. The results are those of a
// correctly rounded atan except where atan(x) lies within about 2^-13 of a unit in the last
// place of halfway between two doubles, and then they can be one unit in the last place off.
// Measured against libquadmath's atanq, that happened for 1 of 224 million arguments spread evenly
// over [2^-7, 2^7] and for none of the 857,294 arguments of the test, which adds the ranges below
// and above, the break points and the special values. (std::atan of glibc is not correctly rounded
// and differs from these results for about one argument in 1,900 of [-20, 20].)

namespace pulmora {

// atan(x) in (-pi/2, pi/2); keeps the sign of zero, gives +-pi/2 for +-infinity, NaN for NaN.
double accurateAtan(double x);

// values[k] = accurateAtan(args[k]) for k in [0, count), bit for bit. The arrays must not
// overlap. Several arguments are evaluated side by side, which is where the speed comes from.
void accurateAtanBatch(const double* args, double* values, int count);

} // namespace pulmora
